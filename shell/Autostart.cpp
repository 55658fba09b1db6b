/*
 * Builds, reads and removes the user's login autostart desktop entry. entryPath picks the file
 * under the XDG config directory, and programForEntry chooses what Exec should name. entryText
 * turns that choice into the entry's bytes, with the quoting the desktop-entry format needs, and
 * setEnabled writes those bytes through AtomicFile::replace or deletes the file. enabled reads an
 * existing entry back and counts it as on unless its [Desktop Entry] group hides or disables it.
 */
#include "Autostart.h"

#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace Autostart {

QString entryPath()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored as the XDG base directory rules require, so a value
    // such as "cfg" falls back to .config in the home directory instead of a path under the
    // working directory.
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/quillon.desktop");
}

namespace {
// A desktop entry's Exec argument: quoted when it holds anything the format reserves.
QString execArgument(const QString &program)
{
    // Characters that force quotes: whitespace, quotes, backslash and the shell's special
    // characters. A path such as /usr/bin/app passes unchanged, while /opt/my app/app is quoted.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=%");
    if (std::none_of(program.cbegin(), program.cend(), [](QChar c) { return reserved.contains(c); }))
        return program;
    QString quoted = program;
    // Backslashes are doubled first, so the single backslashes added before quote, backtick and
    // dollar below stay single. Example: /a$b becomes "/a\$b".
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    for (const char *c : {"\"", "`", "$"})
        quoted.replace(QLatin1String(c), QLatin1String("\\") + QLatin1String(c));
    // A percent sign starts a field code in Exec, so a literal one must be written twice even
    // inside the quotes.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A value of a desktop entry: backslash, newline and tab escaped.
QString entryValue(QString value)
{
    // Backslash goes first for the same reason as in execArgument: the escapes added after it must
    // not be doubled again. This form is used for the TryExec value.
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    value.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    value.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return value;
}
} // namespace

QByteArray entryText(const QString &program)
{
    // An Exec argument cannot carry a control character (a newline would end the line): such
    // a path is not written at all, and the entry starts the program from the PATH instead.
    const bool quotable = std::none_of(program.cbegin(), program.cend(), [](QChar c) {
        // Other_Control covers the C0 and C1 controls. The two Unicode separators are refused in
        // the same way.
        return c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
    if (!quotable)
        return entryText(QStringLiteral("quillon"));
    QString exec = execArgument(program);
    // Exec is itself a string value, so the quoting backslashes get a second level: /a$b becomes
    // "/a\$b" from execArgument and "/a\\$b" in the file.
    exec.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));  // the entry escapes its backslashes too
    return QStringLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Quillon\n"
               "Comment=Keeps the ORVANE QUILLON MOUSE Q88 utility in the tray\n"
               "Exec=%1 --tray\n"
               "TryExec=%2\n"
               "Icon=quillon\n"
               "Terminal=false\n"
               "NoDisplay=true\n"
               "X-GNOME-Autostart-enabled=true\n")
        .arg(exec, entryValue(program))
        .toUtf8();
}

QString programForEntry(const QString &executable)
{
    // Canonical paths resolve symbolic links, so a PATH entry that links to this executable also
    // counts as this executable. When nothing is found on PATH, the isEmpty test returns early.
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("quillon"));
    if (!onPath.isEmpty()
        && QFileInfo(onPath).canonicalFilePath() == QFileInfo(executable).canonicalFilePath())
        return QStringLiteral("quillon");
    // The path is made absolute but not canonical: a start as ./app becomes a full path, and
    // symbolic links are kept as given.
    return QFileInfo(executable).absoluteFilePath();
}

bool enabled(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file counts as disabled.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool inEntry = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith('[')) {
            // Only keys in the [Desktop Entry] group count; a Hidden key in any other group is
            // skipped.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry)
            continue;
        const int eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        // Values are lower-cased, so Hidden=True disables the entry too. Keys stay case-sensitive.
        const QByteArray value = line.mid(eq + 1).trimmed().toLower();
        if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return false;
    }
    // An entry with neither key, or with Hidden=false, counts as enabled.
    return true;
}

bool setEnabled(bool on, const QString &program, QString *error, const QString &path)
{
    if (on) {
        // mkpath also succeeds when the autostart directory already exists.
        if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
            if (error)
                *error = QStringLiteral("cannot make %1").arg(QFileInfo(path).absolutePath());
            return false;
        }
        return AtomicFile::replace(path, entryText(program), error);
    }
    QFile file(path);
    // When there is nothing to remove, the call succeeds. exists() follows links, so a dangling
    // symbolic link reads as absent; the isSymLink test lets it still be removed.
    if (!file.exists() && !QFileInfo(path).isSymLink())
        return true;
    if (!file.remove()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace Autostart
