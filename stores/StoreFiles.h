#pragma once
#include <QString>
#include <QVariant>
#include <QVariantList>

class IniFile;

// Helpers shared by the stores (and usable by the profile store of the controller).
namespace StoreFiles {

// The folder every store works in unless told otherwise: the data folder's modules/ as the
// program chose it at start (setModulesDir), or "./modules" where nothing chose one (tests).
QString defaultModulesDir();
void setModulesDir(const QString &folder);
// The program's own settings (apConfig) in that folder.
QString globalConfigPath();

// The most a profile file may hold to be imported or copied: the shipped ones are a few
// kilobytes.
inline constexpr qint64 maxProfileBytes = 1024 * 1024;

// Both copies below take only a regular file (followed through symbolic links) of at most
// maxBytes as `source`: a device, a FIFO or a directory chosen in a dialog, or a file that
// grows while it is read, would otherwise fill the disk or block the window. A refusal says
// why in *error (when given), like any other failure.

// Replaces `target` by a byte copy of `source` without ever leaving `target` missing or
// half-written (AtomicFile). Returns false (and leaves any old target untouched) when the
// source cannot be read or is refused, the temporary file cannot be written or the rename
// fails. `source` equal to `target` is a successful no-op.
bool replaceWithCopy(const QString &source, const QString &target, qint64 maxBytes = maxProfileBytes,
                     QString *error = nullptr);

// Copies `source` to `target` only when `target` does not exist yet: a temporary file beside
// it, synced, then linked under the target's name (which never replaces a file) and the
// folder synced. Returns false when the target already exists or the copy fails or is
// refused; a failed copy leaves no target and no temporary file behind.
bool copyIfAbsent(const QString &source, const QString &target, qint64 maxBytes = maxProfileBytes,
                  QString *error = nullptr);

// The old list conversion the pages rely on: a list value (QVariantList, or QStringList
// whose items become QString variants) converts to its items; anything else - a plain
// string, a number, an invalid variant - converts to an empty list. (Qt 6's own
// QVariant(QString).toList() would split a string into characters.)
QVariantList toList(const QVariant &value);

// A value in its text form. A list value (what the INI reader makes of a text written with
// unquoted commas) is joined with `listSeparator` instead of becoming an empty text; an
// invalid variant gives "".
QString toText(const QVariant &value, const QString &listSeparator = QStringLiteral(", "));

// Writes the file's pending changes; on failure one warning line naming the operation,
// the file and the reason. Returns whether the file was written.
bool syncOrWarn(IniFile &file, const char *operation);

} // namespace StoreFiles
