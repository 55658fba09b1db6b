#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <array>

class SettingsBackend;

// The mouse's lighting as the current profile holds it: effect, speed, brightness (0 ... 4), the
// twelve block colours and the fixed colour, and which controls the chosen effect offers on this
// model of mouse (colourful, 55328, 571: the program's settings name it). Edits change the values
// held here; save() stores them in the profile and sends them, load() reads the profile again.
class LightSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int effect READ effect NOTIFY effectChanged)
    Q_PROPERTY(int speed READ speed NOTIFY speedChanged)
    Q_PROPERTY(int brightness READ brightness NOTIFY brightnessChanged)
    // "#rrggbb" of blocks 1 ... 12, then the fixed colour (index fixedIndex).
    Q_PROPERTY(QStringList colors READ colors NOTIFY colorsChanged)
    // The colour the hue bar and the R, G, B fields edit: a block (0 ... 11) or the fixed colour.
    Q_PROPERTY(int selected READ selected NOTIFY selectedChanged)
    Q_PROPERTY(int fixedIndex READ fixedIndex CONSTANT)

    // The model of mouse, from the program's settings.
    Q_PROPERTY(bool colorful READ colorful NOTIFY modelChanged)
    Q_PROPERTY(bool is55328 READ is55328 NOTIFY modelChanged)
    Q_PROPERTY(bool is571 READ is571 NOTIFY modelChanged)
    // The texts of the panel in the chosen language; the effect names are taken from them.
    Q_PROPERTY(QStringList texts READ texts WRITE setTexts NOTIFY textsChanged)
    Q_PROPERTY(QStringList effectNames READ effectNames NOTIFY effectNamesChanged)
    // DPI stages in use: without a colourful LED, one block per stage.
    Q_PROPERTY(int dpiCount READ dpiCount WRITE setDpiCount NOTIFY dpiCountChanged)

    // What the chosen effect offers: the two sliders, the colours (false: they do not count),
    // on 571 models the twelve blocks (true) or the fixed colour (false), and which of the
    // thirteen colours are offered (blocks 1 ... 12, fixed colour).
    Q_PROPERTY(bool speedShown READ speedShown NOTIFY controlsChanged)
    Q_PROPERTY(bool brightnessShown READ brightnessShown NOTIFY controlsChanged)
    Q_PROPERTY(bool colorsShown READ colorsShown NOTIFY controlsChanged)
    Q_PROPERTY(bool blocksShown READ blocksShown NOTIFY controlsChanged)
    Q_PROPERTY(QVariantList shownColors READ shownColors NOTIFY shownColorsChanged)

    // What is held differs from the current profile (set when an edit is complete).
    Q_PROPERTY(bool needsSave READ needsSave NOTIFY needsSaveChanged)

public:
    static constexpr int blockCount = 12;
    static constexpr int colorCount = blockCount + 1;

    explicit LightSettings(SettingsBackend *backend, QObject *parent = nullptr);

    int effect() const { return effectIndex; }
    int speed() const { return speedValue; }
    int brightness() const { return brightnessValue; }
    QStringList colors() const;
    int selected() const { return selectedIndex; }
    int fixedIndex() const { return blockCount; }
    bool colorful() const { return isColorful; }
    bool is55328() const { return model55328; }
    bool is571() const { return model571; }
    QStringList texts() const { return langTexts; }
    void setTexts(const QStringList &texts);
    QStringList effectNames() const { return names; }
    int dpiCount() const { return stages; }
    void setDpiCount(int count);
    bool speedShown() const { return speedRow; }
    bool brightnessShown() const { return brightnessRow; }
    bool colorsShown() const { return colorArea; }
    bool blocksShown() const { return colorBlocks; }
    QVariantList shownColors() const;
    bool needsSave() const { return unsaved; }

    // Reads the current profile (or the factory profile: defaults()), and when send is true
    // stores and sends it as save(true) does.
    Q_INVOKABLE void load(bool send);
    // Stores effect values, colours and fixed colour in the profile; send: then to the mouse.
    Q_INVOKABLE void save(bool send);
    Q_INVOKABLE void revert();
    // The factory profile's lighting, unsaved where it differs from the current profile.
    Q_INVOKABLE void defaults();

    // Edits. Each complete one sets needsSave to whether the profile differs.
    Q_INVOKABLE void chooseEffect(int index);
    Q_INVOKABLE void setSpeed(int value);
    Q_INVOKABLE void setBrightness(int value);
    Q_INVOKABLE void select(int index);
    // R, G, B as typed: the selected colour takes exactly these (out of range clamps).
    Q_INVOKABLE void setRgb(const QVariant &red, const QVariant &green, const QVariant &blue);
    // A handle dragged to place on a hue bar barWidth wide: the selected colour becomes the hue
    // there. The drag is complete with editDone().
    Q_INVOKABLE void pickHue(int place, int barWidth);
    Q_INVOKABLE void editDone();

    // R, G, B of colour index; the place of its hue on a bar barWidth wide (colours off the
    // hue circle at the left end, white at the right end).
    Q_INVOKABLE QVariantList rgb(int index) const;
    Q_INVOKABLE int huePlace(int index, int barWidth) const;

    // The hue-bar arithmetic (place counted from the bar's left edge + 1).
    static QString colorAt(int place, int barWidth);
    static int placeOf(const QString &color, int barWidth);
    // The effect list of a model of mouse, from the panel's texts.
    static QStringList effectNamesOf(const QStringList &texts, bool colorful, bool is55328, bool is571);

signals:
    void effectChanged();
    void speedChanged();
    void brightnessChanged();
    void colorsChanged();
    void selectedChanged();
    void modelChanged();
    void textsChanged();
    void effectNamesChanged();
    void dpiCountChanged();
    void controlsChanged();
    void shownColorsChanged();
    void needsSaveChanged();
    // Colour index was set or selected other than by a handle: a view puts its handle at the
    // colour's place and shows its numbers.
    void colorShown(int index);

private:
    struct Stored
    {
        QVariantList values;  // effect, speed, brightness
        QVariantList list;    // the twelve colours, R, G, B each
        QVariantList fix;
    };
    void read(bool isRecovery);
    void readModel();
    void applyState(int entry, bool onSelection);
    Stored storedForm() const;
    bool differsFromProfile() const;
    void setEffectValue(int value);
    void setSpeedValue(int value);
    void setBrightnessValue(int value);
    void setColor(int index, const QString &color);
    void setSelected(int index);
    void setUnsaved(bool value);
    void updateNames();
    void updateShown();

    SettingsBackend *store;
    int effectIndex = 1;
    int speedValue = 0;
    int brightnessValue = 4;
    std::array<QString, colorCount> colorValues;
    int selectedIndex = 0;
    bool isColorful = false;
    bool model55328 = false;
    bool model571 = false;
    QStringList langTexts;
    QStringList names;
    int stages = 0;
    bool speedRow = true;
    bool brightnessRow = true;
    bool colorArea = true;
    bool colorBlocks = false;
    QVariantList shown;
    bool unsaved = false;
};
