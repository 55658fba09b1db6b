#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <array>

class ButtonActions;
class SettingsBackend;

// The recoil settings of the six guns (rows 0 ... 5, each stored as a record of the gun data
// file) and the gun each of the mouse's three gun slots uses (mouse/selectGun). Every edit is
// stored at once; the mouse gets the slots' values, and the key matrix that carries the slot
// guns' fire periods, when the editor is closed after a change.
class GunSlots : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QVariantList slotRows READ slotRows NOTIFY slotRowsChanged)
    // Something changed since the mouse was last sent the slots.
    Q_PROPERTY(bool needsSave READ needsSave NOTIFY needsSaveChanged)
public:
    static constexpr int gunCount = 6;
    static constexpr int slotCount = 3;
    enum Role { NameRole = Qt::UserRole + 1, ImageRole, KeyRole, PeriodRole, XRole, YRole, TimesRole };

    // buttons: their stored matrix is sent with the guns (it carries the fire periods).
    GunSlots(SettingsBackend *backend, ButtonActions *buttons, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariantList slotRows() const;
    bool needsSave() const { return unsaved; }

    // A gun's roles by name (gunName, gunImage, gunKey, gunPeriod, gunX, gunY, gunTimes). These
    // read the stores first if nothing has yet.
    Q_INVOKABLE QVariantMap get(int row);
    Q_INVOKABLE int slotRow(int slot);
    // The gun of slot k (0 ... 2).
    Q_INVOKABLE QVariantMap slotGun(int slot) { return get(slotRow(slot)); }

    // Fire periods of the guns in slots 1, 2, 3.
    Q_INVOKABLE QVariantList periods();

    // Reads the records and the slots' choice; damaged values keep their factory ones.
    Q_INVOKABLE void load();
    // Gun row goes into slot k (stored at once).
    Q_INVOKABLE void chooseGun(int slot, int row);
    // One value of a gun, written through to its record; an unchanged value writes nothing.
    Q_INVOKABLE void edit(int row, const QString &role, const QString &value);
    // After a change: the slots' values and the stored key matrix to the mouse. False when
    // nothing changed (nothing is sent).
    Q_INVOKABLE bool sendChanges();
    // Factory reset: slots on the first three guns, whose Y and period go back to their presets,
    // stored and sent.
    Q_INVOKABLE void reset();

    // The rows of the three slots from a stored choice (a list or "a, b, c").
    static std::array<int, slotCount> slotRowsOf(const QVariant &value);
    // A gun's roles from a stored record [name, trigger, period, X, Y, shots].
    static QVariantMap rowFromRecord(int row, const QVariant &record);

signals:
    void slotRowsChanged();
    void needsSaveChanged();
    // reset() ran: the editor shows the first slot again.
    void wasReset();

private:
    struct Gun
    {
        QString name, image, key, period, x, y, times;
    };
    void ensureLoaded();
    void setSlots(const std::array<int, slotCount> &rows);
    void setNeedsSave(bool value);
    void storeGun(int row);
    void sendSlots();
    QString &field(Gun &gun, const QString &role) const;

    SettingsBackend *store;
    ButtonActions *buttons;
    bool loaded = false;
    std::array<Gun, gunCount> guns{};
    std::array<int, slotCount> chosen{0, 1, 2};
    bool unsaved = false;
};
