#pragma once
#include <QObject>
#include <QString>
#include <QVariantList>
#include <array>

class SettingsBackend;
class DeviceSession;

// The DPI stages of the current profile: how many stages the profile offers and how many are
// active, the sensor's DPI range and step, and the eight stage values with the knob position
// each is shown at. A value loaded from the profile keeps its own DPI (rounded down to the
// step): where one knob step spans more than one DPI step the knob's DPI differs, and a save
// would otherwise change stages nobody touched. A knob moved by the user gives its position's DPI.
class DpiStages : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int dpiCount READ dpiCount NOTIFY dpiCountChanged)
    Q_PROPERTY(int currentDpiCount READ currentDpiCount NOTIFY currentDpiCountChanged)
    Q_PROPERTY(int minDPI READ minDPI NOTIFY rangeChanged)
    Q_PROPERTY(int maxDPI READ maxDPI NOTIFY rangeChanged)
    Q_PROPERTY(int dpiBase READ dpiBase NOTIFY rangeChanged)
    Q_PROPERTY(QString sensorType READ sensorType NOTIFY rangeChanged)
    Q_PROPERTY(QVariantList values READ values NOTIFY valuesChanged)
    Q_PROPERTY(QVariantList positions READ positions NOTIFY positionsChanged)
    Q_PROPERTY(bool needsSave READ needsSave NOTIFY needsSaveChanged)
    Q_PROPERTY(int minPos MEMBER minPosition CONSTANT)
    Q_PROPERTY(int maxPos MEMBER maxPosition CONSTANT)
public:
    static constexpr int stages = 8;
    // Knob positions of the 176 px slider with its 12 px knob: 158 steps.
    static constexpr int minPosition = 3;
    static constexpr int maxPosition = 161;

    struct Range
    {
        int minDPI;
        int maxDPI;
        int dpiBase;
    };
    static constexpr Range factoryRange{200, 6000, 50};
    static constexpr int factoryCount = 4;
    static constexpr std::array<int, stages> factoryValues{500, 1000, 1500, 2000, 3000, 4000, 5000, 6000};
    static inline const QString factorySensor = QStringLiteral("3360");

    // The rules, on their own for the tests.
    // An empty or reversed range, or a step that is not positive, takes the factory one.
    static Range rangeOf(const QVariant &minDPI, const QVariant &maxDPI, const QVariant &dpiBase);
    // DPI shown for a knob position: rounded down to the step.
    static int posToDpi(int pos, const Range &range);
    // Knob position for a DPI value; one past the first so the position's DPI is the value's.
    static int dpiToPos(double value, const Range &range);
    // DPI shown for a loaded value: rounded down to the step, within the range.
    static int loadedDpi(double value, const Range &range);
    // Eight stage values from a stored list: missing or non-numeric entries take their stage's
    // factory value, negative ones 0.
    static std::array<double, stages> stageValues(const QVariantList &stored);

    // session: where the stage the mouse is on is kept (may be null: then no stage is kept).
    DpiStages(SettingsBackend *backend, DeviceSession *session, QObject *parent = nullptr);

    int dpiCount() const { return offered; }
    int currentDpiCount() const { return active; }
    int minDPI() const { return range.minDPI; }
    int maxDPI() const { return range.maxDPI; }
    int dpiBase() const { return range.dpiBase; }
    QString sensorType() const { return sensor; }
    QVariantList values() const;
    QVariantList positions() const;
    bool needsSave() const { return unsaved; }

    // Reads the current profile (counts, range and sensor, the values) and sends it when asked.
    // A profile offering more than eight stages leaves the stages as they are and sends nothing.
    Q_INVOKABLE void load(bool send);
    // Stores the values and the active count, then sends them and keeps the mouse on a stage it has.
    Q_INVOKABLE void save(bool send);
    // Back to what the profile holds.
    Q_INVOKABLE void revert();
    // The factory profile's values; the counts stay.
    Q_INVOKABLE void defaults();
    // The active stages (1 ... 8).
    Q_INVOKABLE void setStageCount(int count);
    // A knob (stage 0 ... 7) moving: its value follows; what is unsaved is judged on release.
    Q_INVOKABLE void dragStage(int stage, int pos);
    // A knob left at pos.
    Q_INVOKABLE void setStagePosition(int stage, int pos);
    // The mouse on a stage the profile does not have (fewer stages than before, or a profile from
    // elsewhere) goes to the last active stage: a stage beyond the count has no DPI.
    Q_INVOKABLE void keepStageActive();

signals:
    void dpiCountChanged();
    void currentDpiCountChanged();
    void rangeChanged();
    void valuesChanged();
    void positionsChanged();
    void needsSaveChanged();

private:
    void readCounts();
    void loadValues(const QVariantList &stored);
    void place(int stage, int pos);
    bool differsFromProfile() const;
    void setNeedsSave(bool value);

    SettingsBackend *store;
    DeviceSession *session;
    int offered = factoryCount;
    int active = factoryCount;
    Range range = factoryRange;
    QString sensor = factorySensor;
    std::array<int, stages> dpi = factoryValues;
    std::array<int, stages> knob{};
    bool unsaved = false;
};
