#pragma once
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// Automatic profiles: which profile (0 ... 5) the mouse takes while an application has the
// focus. One INI file beside the other settings ("setting/autoProfiles.bin"):
//
//   [autoProfiles]
//   enabled=true
//   default=-1            profile for applications without a rule; -1 leaves the profile as it is
//   [rules]
//   1\application=Firefox
//   1\profile=2
//   size=1
//
// Every change is written at once and whole (through IniFile: the complete old or the complete
// new file); a failed write is reported and leaves the rules as the file has them. A damaged
// file is kept aside by IniFile and the rules that could be read stay in force.
//
// The rules are bounded: at most maxRules, each application name at most
// maxApplicationLength characters, the file at most maxFileBytes. A file beyond these is read
// up to them (the first maxRules rules, no rule with a longer name, the first maxFileBytes),
// kept aside as "<name>.damaged" like a damaged one, and written anew with what was read.
class ProfileRules
{
public:
    struct Rule
    {
        QString application;  // as the user gave it; matched case-insensitively
        int profile = 0;
        bool operator==(const Rule &) const = default;
    };

    static constexpr int leaveAsIs = -1;
    static constexpr int profileCount = 6;
    static constexpr int maxRules = 1000;
    static constexpr int maxApplicationLength = 255;
    // Far above what maxRules rules of maxApplicationLength characters take, even escaped.
    static constexpr qint64 maxFileBytes = 4 * 1024 * 1024;

    // "<modules>/setting/autoProfiles.bin" under the stores' default folder.
    static QString defaultPath();

    explicit ProfileRules(const QString &path = defaultPath());

    QString fileName() const { return path; }
    bool enabled() const { return on; }
    int defaultProfile() const { return fallback; }
    QList<Rule> rules() const { return list; }
    bool wasDamaged() const { return damaged; }
    QString errorString() const { return error; }

    // Reads the file again (another process, or the command line, may have changed it).
    void reload();

    // Each writes the whole file; false (rules unchanged, errorString() set) when the write
    // fails or the argument is out of range.
    bool setEnabled(bool enabled);
    bool setDefaultProfile(int profile);  // leaveAsIs or 0 ... 5
    // Adds a rule, or gives an existing rule for the same application (any case) the profile.
    // Refused for a name longer than maxApplicationLength, and for a new rule beyond maxRules.
    bool setRule(const QString &application, int profile);
    bool hasRule(const QString &application) const;
    // False when there is no rule for the application (nothing written).
    bool removeRule(const QString &application);

    // A profile was deleted: rules naming a profile not in `existing` go (one debug line each),
    // and a default naming one falls back to leaving the profile as it is. True when nothing
    // needed to change or the file was written.
    bool keepOnly(const QSet<int> &existing);

    // The profile for a focused application known by these names (its application id, its
    // class, its executable's name ...): the first rule matching any of them, else the default.
    int profileFor(const QStringList &names) const;

    // How names are compared: trimmed, case-folded, without a ".desktop" ending and without a
    // path (an executable may be given as /usr/bin/foo).
    static QString matchKey(const QString &name);

    // How an application name appears in a message: cut after a few dozen characters.
    static QString shown(const QString &application);

private:
    bool write(bool enabled, int fallback, const QList<Rule> &rules);
    // A file beyond the bounds: its bytes go aside, the file is written anew from what was read.
    void repairOverLimit();

    QString path;
    bool on = false;
    int fallback = leaveAsIs;
    QList<Rule> list;
    bool damaged = false;
    QString error;
};
