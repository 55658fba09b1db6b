#include "CommandLine.h"

#include <cstring>

namespace CommandLine {

QString helpText()
{
    QString text = QStringLiteral(
        "Usage: quillon [OPTION]...\n"
        "Configures the ORVANE QUILLON MOUSE Q88 gaming mouse from the notification area.\n"
        "\n"
        "Options:\n");
    for (const Option &option : options) {
        QString left = QLatin1String(option.name);
        if (option.argument)
            left += QLatin1Char(' ') + QLatin1String(option.argument);
        // Two columns; a long name gets its description on the next line.
        const int column = 22;
        QString line = QStringLiteral("  ") + left;
        line += line.size() < column - 1 ? QString(column - line.size(), QLatin1Char(' '))
                                         : QStringLiteral("\n") + QString(column, QLatin1Char(' '));
        text += line + QLatin1String(option.description) + QLatin1Char('\n');
    }
    return text;
}

QString versionText()
{
    return QStringLiteral("quillon " QUILLON_VERSION "\n");
}

std::optional<QString> informationRequested(int argc, const char *const *argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0)
            return helpText();
        if (std::strcmp(argv[i], "--version") == 0)
            return versionText();
    }
    return std::nullopt;
}

} // namespace CommandLine
