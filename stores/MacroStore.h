#pragma once
#include "StoreFiles.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class IniFile;

// One INI file per macro: <modulesDir>/macro/<name>.bin with the keys config/index,
// config/total, config/repeat, config/did and macro/0 ... macro/<total-1> (event strings such
// as "1,A" or "0,50"). Every call opens the file, works and closes it; nothing is cached.
//
// Macro names become file names, so every operation refuses a name that is empty, "." or
// "..", or contains '/', '\', NUL or another control character: it returns false (or an
// empty list), writes nothing and renames nothing. Any other name is used as given
// (case-sensitive, not trimmed).
//
// The methods carry the names and argument types of the controller's slots so that the
// slots delegate one-to-one; variants are taken in their text form where a name is meant.
class MacroStore
{
public:
    explicit MacroStore(const QString &modulesDir = StoreFiles::defaultModulesDir());

    // The largest macro file an import or copy takes: far above any macro the mouse can hold
    // (a 128-byte image, a file of a few kilobytes).
    static constexpr qint64 maxFileBytes = 1024 * 1024;

    static bool isValidMacroName(const QString &name);
    // <modulesDir>/macro/<name>.bin (no check of the name).
    QString macroFilePath(const QString &name) const;

    // Import: copies the chosen exchange file to the file of `macroFileName`. An existing
    // macro file is kept as it is and the result is still true. False for a refused name, an
    // empty `chosenPath` (the dialog was cancelled) or a failed or refused copy (no file is left
    // behind; *error says why).
    bool loadMacroFile(const QVariant &macroFileName, const QString &chosenPath, QString *error = nullptr) const;

    // Export: replaces `chosenPath` by a byte copy of the macro file (temporary file +
    // rename, so a failed copy leaves an existing file at `chosenPath` untouched). Empty
    // `chosenPath` (cancel), a refused name or a missing macro file: false, nothing written.
    // The slot has no result; the value is for callers that want to know.
    bool saveMacroFile(const QVariant &macroFileName, const QString &chosenPath) const;

    // Opens (creating if needed) the file of `name` and sets config/index = macroIndex as
    // unsigned, total = 0, repeat = 1, did = -1; existing macro/ entries stay in place.
    // True when the file was written; false for a refused name or a write failure.
    bool createMacroIni(const QVariant &name, const QVariant &macroIndex) const;

    // Rename with binding update. False (and nothing changed anywhere) for a refused old or
    // new name, a missing old file, a file of `newname` that exists already, or a failed
    // write. Every mouseMacroKey/<slot> of profiles[0] ... profiles[5] (the first six entries;
    // null entries skipped) whose text equals `oldname` exactly is set to `newname`.
    // The steps are ordered so that an interruption at any point leaves no binding without
    // its file: the macro first gets its new name beside the old one, then the profiles are
    // rebound one by one, and only then the old name goes. A failed rebind is undone; if a
    // profile cannot be put back, the new file stays (that profile is bound to it).
    bool modifyMacroNameUpdateProfile(const QVariant &oldname, const QVariant &newname,
                                      const QList<IniFile *> &profiles) const;

    // Unbinds a deleted macro: for profiles[0] ... profiles[5] and buttons k = 0 ... 15, an
    // entry mouseKeyMatrix/<k> whose first number is 4 and whose mouseMacroKey/<third number>
    // equals `macroName` exactly is replaced by the same key of `defaults` (removed when
    // `defaults` lacks it). Entries that are not lists or are shorter than three numbers are
    // not bound. mouseMacroKey entries stay; the macro file is not touched. A refused name
    // changes nothing. Changed profiles are synced.
    void deleteMacroUpdateProfile(const QVariant &macroName, const QList<IniFile *> &profiles,
                                  IniFile *defaults) const;

    // Unbinds, as deleteMacroUpdateProfile does, every button of profiles[0] ... profiles[5]
    // whose macro has no file (an interruption between deleting a macro and unbinding it
    // leaves such a binding). One debug line per button reset; returns how many.
    int repairBindings(const QList<IniFile *> &profiles, IniFile *defaults) const;

    // The rename and the delete of the macro editor, each as one operation over the name list
    // (type 0 of <modulesDir>/setting/name.bin), every binding in profiles[0] ... profiles[5]
    // and the macro files. The files are changed in an order that keeps, after an
    // interruption at any point, every button bound to a macro bound to a listed macro that
    // has its file; an intent record (<modulesDir>/macro/.pending) lets the next start
    // finish what was interrupted (finishInterrupted).
    //
    // Rename: false (nothing changed) for a refused name, a missing old file, a new name that
    // has a file or is listed, or a failure that could be undone. The new name takes the old
    // one's place in the list; every mouseMacroKey/<slot> equal to `oldname` becomes `newname`.
    // A failure whose undo fails too keeps both names listed and both files, so that every
    // binding still has its macro.
    bool renameMacro(const QVariant &oldname, const QVariant &newname, const QList<IniFile *> &profiles) const;
    // Delete: unbinds the macro (as deleteMacroUpdateProfile), removes it from the list, then
    // deletes its file. False for a refused name or a failed write (the bindings are then put
    // back where that is possible; the macro stays listed with its file).
    bool deleteMacro(const QVariant &macroName, const QList<IniFile *> &profiles, IniFile *defaults) const;
    // Completes a rename or delete that a previous run left half-way. Run at start, before
    // anything reads the bindings. Returns whether there was one. A rename record is followed
    // only while it matches a rename of ours left half-way: the new name is the old file's own
    // hard link (or not there yet) and listed only where the rename lists it. Otherwise (and
    // for a record of no known operation) every macro, the list and the bindings stay as they
    // are and the record is set aside as .pending.damaged, with a warning line. (Where the file
    // system has no hard links the second name is a copy: such a record is set aside too.)
    bool finishInterrupted(const QList<IniFile *> &profiles, IniFile *defaults) const;
    QString intentPath() const;

    // Deletes the macro file. True when it existed and was removed.
    bool deleteMacroIni(const QVariant &name) const;

    // Replaces the events of an existing macro: removes group macro, writes config/total =
    // macros.size(), config/repeat = `repeat` as passed, macro/<i> = macros[i]; config/index
    // and config/did keep their values. False (nothing created) when the file does not exist,
    // the name is refused or the write fails.
    bool saveMacroIni(const QVariant &name, const QStringList &macros, const QVariant &repeat) const;

    // The events macro/0 ... macro/<total-1> (a missing one reads "0") followed by
    // config/repeat as text (missing: "0"). Empty list when the file does not exist or the
    // name is refused.
    QStringList loadMacroIni(const QVariant &name) const;

private:
    bool renameForward(const QString &oldName, const QString &newName, const QList<IniFile *> &profiles,
                       QList<QPair<IniFile *, QStringList>> *rebound) const;
    bool deleteForward(const QString &name, const QList<IniFile *> &profiles, IniFile *defaults,
                       QList<QPair<IniFile *, QMap<QString, QVariant>>> *unbound) const;
    bool writeIntent(const QString &op, const QString &a, const QString &b) const;
    QString renameRecordProblem(const QString &oldName, const QString &newName, const QList<IniFile *> &profiles) const;
    void setRecordAside(const QString &problem) const;
    void clearIntent() const;

    QString m_dir;
};
