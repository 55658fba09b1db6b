#pragma once
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

// One INI-format settings file (the program's ".bin" files), read once and parsed from those
// bytes to the values QSettings reads from them, and written by us, in the text QSettings reads
// back identically. (QSettings itself would read the file a second time, by name: a file
// replaced in between would be compared with the wrong bytes and taken for damaged.)
//
// Why not QSettings for writing: it commits through a save-file that, in Qt 6.4, renames an
// empty file over the user's file when the final flush fails on a full disk, and keeps
// unsaved values in its process-wide cache when a save fails. Here every change is written
// at once through AtomicFile (complete old or complete new file, whatever fails), a failed
// write is reported and dropped from memory so that reads show what is on disk.
//
// Writing edits the file's text: only the lines of the keys that changed are replaced,
// removed or added (a new key goes to the end of its group, a new group to the end of the
// file), so every byte of the other keys - comments, hand-written forms, line breaks (CR, LF,
// CR LF, mixed, as the reader ends lines), text that is not valid UTF-8 - stays as it was.
// A changed line keeps its line break; an added line takes the one of the line before it.
//
// A damaged file - one that QSettings cannot read completely: a quote never closed, a NUL
// byte, a line that is neither a group nor a key, bytes that are not UTF-8 - is first kept
// aside as "<name>.damaged" (or .damaged-2, -3 ...; a copy already kept is not made again),
// with one debug line. The program goes on from what could be read, with keys the reader
// lost taken from the factory copy when there is one. Until that copy exists (a full disk,
// say) every write of the file is refused, and the copy is tried again at the next write.
// A file whose structure is damaged is written whole, in QSettings' own layout, on the next
// change; one that only has bad bytes keeps them in the lines that are not changed.
class IniFile
{
public:
    explicit IniFile(const QString &path, const QString &factoryPath = QString());

    QString fileName() const { return path; }

    // Keys are group/key as QSettings addresses them (slashes normalised the same way).
    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const;
    bool contains(const QString &key) const;
    QStringList allKeys() const { return values.keys(); }
    QStringList childKeys(const QString &group) const;   // keys directly in the group

    // Changes are kept in memory until sync(); every user of this class syncs after the
    // changes that belong together.
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);  // the key and every key of the group of that name

    // Writes the pending changes. False (file untouched, pending changes dropped, reads show
    // the file again) when the file could not be replaced; errorString() says why.
    bool sync();
    QString errorString() const { return error; }

    // Set when the file was found damaged at its last read.
    bool wasDamaged() const { return damage != Damage::None; }

    // The text QSettings writes for `value` (without key and '='), and for a whole map.
    static QByteArray valueText(const QVariant &value);
    static QByteArray keyText(const QString &key);
    static QByteArray wholeFileText(const QMap<QString, QVariant> &map);
    static QString normalisedKey(const QString &key);

private:
    enum class Damage { None, Bytes, Structure };

    void load();
    QByteArray editedText() const;
    QList<QByteArray> evidence() const;  // what a copy of a damaged file must hold

    QString path;
    QString factory;
    QByteArray text;                 // the file's bytes as last read or written
    QMap<QString, QVariant> disk;    // what QSettings reads from `text`, parsed from it
    QMap<QString, QVariant> values;  // `disk` with the pending changes
    QSet<QString> touched;           // keys changed since the last write
    Damage damage = Damage::None;
    bool keptAside = false;          // a damaged file's copy exists; until then it is not written
    bool unreadable = false;         // the file exists but cannot be read: never written over
    QString error;
};
