#pragma once

#include <QObject>
#include <QString>

class SettingsBackend;

// The desktop pointer settings of the current profile: pointer speed and double-click speed as
// slider positions (3 ... 337 on the 352 px sliders) and the wheel lines (1 ... 100, or one screen
// per notch). Every change is stored and applied at once; there is nothing to save later.
class ProfilePointer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int speedPosition READ speedPosition NOTIFY valuesChanged)
    Q_PROPERTY(int doublePosition READ doublePosition NOTIFY valuesChanged)
    // The lines field: kept while one screen per notch is chosen.
    Q_PROPERTY(int lines READ lines NOTIFY valuesChanged)
    Q_PROPERTY(bool screen READ screen NOTIFY valuesChanged)
public:
    static constexpr int minPosition = 3;
    static constexpr int maxPosition = 337;
    static constexpr int screenLines = 1000;

    explicit ProfilePointer(SettingsBackend *backend, QObject *parent = nullptr);

    int speedPosition() const { return speed; }
    int doublePosition() const { return doubleClick; }
    int lines() const { return fieldLines; }
    bool screen() const { return oneScreen; }

    // Speed 0 ... 10 the system gets for a slider position.
    Q_INVOKABLE static int speedIndex(int position);
    // The lines field's text once input ends: empty or below 1 reads "1", above 100 "100".
    Q_INVOKABLE static QString linesText(const QString &text);

    // Reads the current profile (an unusable value: the factory profile's, then the built-in
    // one); when send, stores all three and applies them.
    Q_INVOKABLE void load(bool send);
    // The factory profile's values, stored and applied.
    Q_INVOKABLE void defaults();
    Q_INVOKABLE void setSpeedPosition(int position);
    Q_INVOKABLE void setDoublePosition(int position);
    Q_INVOKABLE void chooseLines(bool screen);
    // Input in the lines field ended with this text.
    Q_INVOKABLE void setLinesText(const QString &text);

signals:
    // Also after every load, so a slider being dragged goes back to what is stored.
    void valuesChanged();

private:
    enum class Apply { All, Speed, DoubleClick, Lines };
    void read(bool isRecovery);
    void save(Apply what);

    SettingsBackend *store;
    int speed = 170;
    int doubleClick = 170;
    int fieldLines = 1;
    bool oneScreen = false;
};
