#pragma once
#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <vector>

class SettingsBackend;

// The named profiles, one row each: the shown name and the number of the profile file it
// opens (0 ... 5). The standard profile (number 0) is always the first row. After a middle row
// was deleted positions and numbers differ, so everything that touches a file goes by number.
// Stored as the name list "profiles": each entry is the name immediately followed by the
// number as one digit ("Team73" is "Team7", profile 3).
class ProfileList : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Counts every change of the rows: a binding that asks rowOfProfile() depends on it.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
public:
    static constexpr int maxRows = 6;
    enum Role { TextRole = Qt::UserRole + 1, NumberRole, ProfileNoRole };

    struct Row
    {
        QString name;
        int number = 0;
        bool operator==(const Row &) const = default;
    };

    explicit ProfileList(SettingsBackend *backend, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(list.size()); }
    int revision() const { return changes; }
    const std::vector<Row> &rows() const { return list; }

    // The rows of a stored list: entries that cannot be given a profile file of their own (no
    // number, a number out of range, one already taken) are left out, so no row ever opens or
    // overwrites another row's file; the standard profile comes first and is called standardName.
    static std::vector<Row> parse(const QVariantList &stored, const QString &standardName);
    static QStringList entries(const std::vector<Row> &rows);
    // "profile_" + the smallest n no row is called; the smallest number no row uses (-1: none).
    static QString freeName(const std::vector<Row> &rows);
    static int freeNumber(const std::vector<Row> &rows);

    // Reads the stored list (and writes it back in its checked form).
    Q_INVOKABLE void load(const QString &standardName);
    // As a list model of the page: the row as {textValue, profileNumber, profileNo}.
    Q_INVOKABLE QVariantMap get(int row) const;
    Q_INVOKABLE int rowOfProfile(int number) const;
    Q_INVOKABLE int numberOfRow(int row) const;
    Q_INVOKABLE QString nameOfProfile(int number) const;
    Q_INVOKABLE bool hasName(const QString &name) const;
    // A new row with a free name and number, stored; its number, or -1 when all six are used.
    Q_INVOKABLE int addRow();
    // Row `row` goes unless it is the standard profile's or the active one's (activeNumber).
    Q_INVOKABLE bool removeRow(int row, int activeNumber);
    // Takes the name unless it is empty or another row's name already.
    Q_INVOKABLE bool renameRow(int row, const QString &name);

signals:
    void countChanged();
    void revisionChanged();

private:
    void store();
    void replace(std::vector<Row> rows);

    SettingsBackend *backend;
    std::vector<Row> list;
    int changes = 0;
};
