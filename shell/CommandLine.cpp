/*
 * Builds the help and version texts from the option and command tables, and finds --help or
 * --version anywhere in argv. row lays out one table row in two columns. helpText joins the
 * options, the commands and the list of exit codes into one text.
 */
#include "CommandLine.h"

#include <QStringList>

#include <cstring>

namespace CommandLine {

namespace {
// Two columns, descriptions wrapped at 79 characters; a long name puts its description on the
// next line.
QString row(const QString &left, const char *description)
{
    const int column = 22, width = 79;
    const QString indent(column, QLatin1Char(' '));
    QString text;
    QString line = QStringLiteral("  ") + left;
    // A name of up to 20 characters, indent included, is padded to the 22nd column, leaving at
    // least one space; a longer one gets a line of its own. Example: "  --trace FILE" has 14
    // characters and gets 8 spaces of padding.
    if (line.size() < column - 1) {
        line += QString(column - line.size(), QLatin1Char(' '));
    } else {
        text += line + QLatin1Char('\n');
        line = indent;
    }
    bool first = true;
    for (const QString &word : QString::fromUtf8(description).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The first word of a line is always added, even when it is wider than the line, so a
        // single long word still moves the loop on.
        if (!first && line.size() + 1 + word.size() > width) {
            text += line + QLatin1Char('\n');
            line = indent;
            first = true;
        }
        // Words are joined by single spaces, because the split dropped the empty parts left by
        // repeated spaces.
        line += (first ? QString() : QStringLiteral(" ")) + word;
        first = false;
    }
    return text + line + QLatin1Char('\n');
}
} // namespace

QString helpText()
{
    QString text = QStringLiteral(
        "Usage: quillon [OPTION]...\n"
        "  or:  quillon COMMAND [ARGUMENT] [--json]\n"
        "Configures the ORVANE QUILLON MOUSE Q88 gaming mouse from the notification area.\n"
        "A command talks to the running program over its D-Bus interface on the session bus\n"
        "(io.github.quillon) and never starts a window.\n"
        "\n"
        "Options:\n");
    for (const Option &option : options) {
        QString left = QLatin1String(option.name);
        if (option.argument)
            left += QLatin1Char(' ') + QLatin1String(option.argument);
        text += row(left, option.description);
    }
    text += QStringLiteral("\nCommands:\n");
    for (const Command &command : commands) {
        QString left = QLatin1String(command.name);
        if (command.argument)
            left += QLatin1Char(' ') + QLatin1String(command.argument);
        text += row(left, command.description);
    }
    text += QStringLiteral(
        "\nExit status of a command:\n"
        "  0  done\n"
        "  1  the program refused or could not complete the change (busy, mouse error)\n"
        "  2  unknown command or option, bad argument, no such profile\n"
        "  3  the program is not running\n"
        "  4  no mouse is connected\n"
        "Errors are one line on standard error.\n");
    return text;
}

QString versionText()
{
    // QUILLON_VERSION must expand to a string literal, which is joined to the text by
    // adjacent-literal concatenation.
    return QStringLiteral("quillon " QUILLON_VERSION "\n");
}

std::optional<QString> informationRequested(int argc, const char *const *argv)
{
    // Every argument is scanned, so --help after other words or options still counts; whichever of
    // the two comes first decides.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0)
            return helpText();
        if (std::strcmp(argv[i], "--version") == 0)
            return versionText();
    }
    return std::nullopt;
}

} // namespace CommandLine
