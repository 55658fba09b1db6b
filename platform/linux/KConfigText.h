#pragma once

#include <QString>
#include <QStringList>

// A KDE configuration file (kdeglobals, kcminputrc) as text, edited line by line so that
// everything we do not set — comments, other groups, localised and immutable keys, the order —
// stays exactly as it was. Groups are addressed by their header line, nested groups as
// "[Outer][Inner]".
class KConfigText
{
public:
    explicit KConfigText(const QString &text = QString());

    QStringList groupHeaders() const;
    bool hasKey(const QString &header, const QString &key) const;
    // Replaces the key's value in the group, or adds the key at the group's end, or the group
    // at the file's end.
    void set(const QString &header, const QString &key, const QString &value);
    QString text() const;

    // Reads path; a missing file is empty. False when it exists but cannot be read.
    static bool read(const QString &path, KConfigText *config);
    // Replaces path (through a link, its target) by a complete new file: written beside it,
    // flushed to disk, then renamed over it, so a failure leaves the old file untouched.
    bool write(const QString &path) const;

private:
    int headerLine(const QString &header) const;  // -1 when missing
    int groupEnd(int header) const;               // line after the group's last line
    QStringList lines;
};
