#pragma once
#include <QObject>
#include <QStringList>
#include <QVariantList>

class SettingsBackend;

// The report rate of the current profile. The profile keeps the chosen index (0 ... 3); the mouse
// is sent the milliseconds between reports.
class ReportRate : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList rates READ rates CONSTANT)
    Q_PROPERTY(QVariantList milliseconds READ milliseconds CONSTANT)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
public:
    static constexpr int count = 4;
    static constexpr int defaultIndex = 3;  // 1000 Hz

    explicit ReportRate(SettingsBackend *backend, QObject *parent = nullptr);

    QStringList rates() const;
    QVariantList milliseconds() const;
    int currentIndex() const { return index; }

    // A whole number 0 ... 3 as stored (number or text), or fallback.
    static int rateIndex(const QVariant &value, int fallback);

    // Reads the current profile's rate (an unusable one falls back to the factory profile's, then
    // to 1000 Hz) and sends it when asked.
    Q_INVOKABLE void load(bool send);
    // Stores the rate and sends it; an index outside 0 ... 3 changes nothing.
    Q_INVOKABLE void choose(int index);

signals:
    void currentIndexChanged();

private:
    void show(int value);

    SettingsBackend *store;
    int index = defaultIndex;
};
