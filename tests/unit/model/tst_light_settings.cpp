/*
 * Checks LightSettings against a RecordingBackend whose globals hold the mouse model flags and
 * whose profile and defaults hold the lighting lists, with every store and send logged as text.
 * The tests cover what load stores and sends and in which order, and how needsSave tracks the
 * profile across edits. They also cover what save and defaults do, how bad stored values are
 * clamped or replaced, and the static mapping between a place on the hue bar and a colour.
 */
#include "LightSettings.h"
#include "RecordingBackend.h"

#include <QSignalSpy>
#include <QTest>

// The lighting model against a recording controller: what it reads from the profile, what it
// stores and sends (in order, with the bytes the mouse gets), and when it has something to save.
class TestLightSettings : public QObject
{
    Q_OBJECT

    static QVariantList numbers(std::initializer_list<int> values)
    {
        QVariantList out;
        for (int v : values)
            out << v;
        return out;
    }
    // Colour lists hold three values per colour, so 36 values make 12 colours and colour i reads
    // entries 3i to 3i+2. colourList(100) therefore makes colour 0 #646566 and colour 7 #797a7b.
    static QVariantList colourList(int first)
    {
        QVariantList out;
        for (int i = 0; i < 36; ++i)
            out << first + i;
        return out;
    }
    static QString json(const QVariantList &list) { return RecordingBackend::text(list); }

    // A mouse model (flags as the program's settings hold them) with a stored profile.
    static void setUp(RecordingBackend &b, const QString &flags, const QVariantList &lightValue)
    {
        // The three flags are written in different text forms, and LightSettings has to read each
        // form as on or off.
        b.globals.insert(QStringLiteral("mouse/isColorful"), flags.contains(u'c') ? "true" : "false");
        b.globals.insert(QStringLiteral("mouse/is55328"), flags.contains(u'5') ? "1" : "0");
        b.globals.insert(QStringLiteral("mouse/is571"), flags.contains(u'7') ? "true" : "");
        // lightValue holds effect, speed and brightness in that order, as effect(), speed() and
        // brightness() read back in later tests.
        b.profile.insert(QStringLiteral("mouse/lightValue"), lightValue);
        b.profile.insert(QStringLiteral("mouse/colorValue"), colourList(100));
        b.profile.insert(QStringLiteral("mouse/fixColor"), numbers({1, 2, 3}));
    }

private slots:
    // load(true) stores what it read, then sends effect, colours (type 0 for a colourful LED,
    // 1 otherwise) and, on 571 models, the fixed colour. 55328 models get the eighth colour
    // only with entry 4.
    void loadAndSendOrder_data()
    {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<int>("effect");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("fix");
        QTest::addColumn<bool>("eighthZeroed");
        QTest::newRow("single colour") << "" << 2 << 1 << false << false;
        QTest::newRow("colourful") << "c" << 9 << 0 << false << false;
        QTest::newRow("571") << "c7" << 20 << 0 << true << false;
        QTest::newRow("55328 Static") << "5" << 0 << 1 << false << true;
        QTest::newRow("55328 Streamer") << "5" << 4 << 1 << false << false;
    }
    void loadAndSendOrder()
    {
        QFETCH(QString, flags);
        QFETCH(int, effect);
        QFETCH(int, type);
        QFETCH(bool, fix);
        QFETCH(bool, eighthZeroed);
        RecordingBackend b;
        setUp(b, flags, numbers({effect, 3, 1}));
        LightSettings light(&b);
        light.load(true);
        QVariantList colours = colourList(100);
        if (eighthZeroed)
            colours[21] = colours[22] = colours[23] = 0;
        const QString values = json(numbers({effect, 3, 1}));
        // fixColor is stored on every model, even on those that never send it. The effect send
        // carries the three lightValue numbers unchanged.
        QStringList expected{"setDataList mouse/lightValue " + values,
                             "setDataList mouse/colorValue " + json(colours),
                             "setDataList mouse/fixColor [1,2,3]",
                             QStringLiteral("mouseSetRGBEffect %1 3 1").arg(effect),
                             QStringLiteral("mouseSetRGBColor %1 ").arg(type) + json(colours)};
        if (fix)
            expected << "mouseSetFixColor [1,2,3]";
        QCOMPARE(b.calls, expected);
        QVERIFY(!light.needsSave());
        // The colour itself is kept: only what is stored and sent leaves it out.
        QCOMPARE(light.colors().at(7), QStringLiteral("#797a7b"));

        b.calls.clear();
        // load(false) reads again without storing or sending anything.
        light.load(false);
        QCOMPARE(b.calls, QStringList{});
    }

    // needsSave: true exactly when what is held differs from the profile once an edit is
    // complete. Taking an edit back, or confirming the number shown, leaves nothing to save.
    void needsSaveFollowsTheProfile()
    {
        RecordingBackend b;
        setUp(b, QStringLiteral("c"), numbers({1, 2, 4}));
        LightSettings light(&b);
        light.load(false);
        // The spy counts only flips of needsSave. The steps below turn it from false to true or
        // back six times, and repeated values emit nothing.
        QSignalSpy changes(&light, &LightSettings::needsSaveChanged);
        struct Step
        {
            const char *what;
            std::function<void()> edit;
            bool needsSave;
        };
        // Each step runs on the state the previous ones left. "100", "101", "102" equal colour 0,
        // so confirming them changes nothing, and the int overload reads the same way. Static
        // keeps brightness 4, but effect 0 differs from the stored 1. Breath's speed 0 differs
        // from the stored 2 until setSpeed(2) restores the profile. Brightness 9 clamps to the 4
        // already held. pickHue changes nothing until editDone.
        const Step steps[] = {
            {"same RGB confirmed", [&] { light.setRgb("100", "101", "102"); }, false},
            {"other RGB", [&] { light.setRgb("100", "9", "102"); }, true},
            {"RGB taken back", [&] { light.setRgb(100, 101, 102); }, false},
            {"Static: brightness 4 as stored", [&] { light.chooseEffect(0); }, true},
            {"Breath: speed 0, stored 2", [&] { light.chooseEffect(1); }, true},
            {"speed 2", [&] { light.setSpeed(2); }, false},
            {"brightness past the end", [&] { light.setBrightness(9); }, false},
            {"a handle dragged: not until it is let go", [&] { light.pickHue(0, 200); }, false},
            {"let go", [&] { light.editDone(); }, true},
            {"another block selected", [&] { light.select(3); }, true},
            {"reverted", [&] { light.revert(); }, false},
        };
        for (const Step &s : steps) {
            s.edit();
            QVERIFY2(light.needsSave() == s.needsSave, s.what);
        }
        QCOMPARE(changes.count(), 6);
        QCOMPARE(light.colors().at(0), QStringLiteral("#646566"));
        QCOMPARE(light.brightness(), 4);
        // None of the edits stored or sent anything.
        QCOMPARE(b.callsOf(QStringLiteral("set")), QStringList{});
        QCOMPARE(b.callsOf(QStringLiteral("mouse")), QStringList{});
    }

    // Save stores once and sends once; what it stored is then the profile.
    void saveWritesOnceAndLeavesNothingUnsaved()
    {
        RecordingBackend b;
        setUp(b, QStringLiteral("c7"), numbers({2, 0, 4}));
        LightSettings light(&b);
        light.load(false);
        light.select(light.fixedIndex());
        // Channels are clamped to 0..255, so "300" becomes 255 and "-4" becomes 0, giving the
        // fixed colour [255,255,0].
        light.setRgb("255", "300", "-4");
        QVERIFY(light.needsSave());
        // save(false) stores all three lists and sends nothing.
        light.save(false);
        QCOMPARE(b.calls, (QStringList{"setDataList mouse/lightValue [2,0,4]",
                                       "setDataList mouse/colorValue " + json(colourList(100)),
                                       "setDataList mouse/fixColor [255,255,0]"}));
        QVERIFY(!light.needsSave());
        light.editDone();
        QVERIFY(!light.needsSave());
        b.calls.clear();
        light.save(true);
        // save(true) sends the effect, the colours as type 0 for this colourful model and, for the
        // 571 flag, the fixed colour. It also stores the three lists again.
        QCOMPARE(b.callsOf(QStringLiteral("mouse")),
                 (QStringList{"mouseSetRGBEffect 2 0 4", "mouseSetRGBColor 0 " + json(colourList(100)),
                              "mouseSetFixColor [255,255,0]"}));
        QCOMPARE(b.callsOf(QStringLiteral("setDataList")).size(), 3);
    }

    // The factory profile's lighting: shown, not stored or sent, unsaved where it differs.
    void defaultsReadTheFactoryProfile()
    {
        RecordingBackend b;
        setUp(b, QStringLiteral("c"), numbers({0, 1, 1}));
        b.defaults.insert(QStringLiteral("mouse/lightValue"), numbers({5, 3, 2}));
        // The factory colour list holds only one colour's three values; colours past it take their
        // factory colour, as colour 1 shows.
        b.defaults.insert(QStringLiteral("mouse/colorValue"), numbers({0, 0, 255}));
        LightSettings light(&b);
        light.setTexts({"Light", "Static", "Breath", "Neon", "OFF", "", "", "", "Twinkling", "Wave"});
        light.load(false);
        // defaults() changes only what is held: nothing is stored or sent, but needsSave compares
        // the result with the profile.
        light.defaults();
        QCOMPARE((QList<int>{light.effect(), light.speed(), light.brightness()}), (QList<int>{5, 3, 2}));
        // Effect 5 is named by the tenth text, so effectNames does not index the texts given to
        // setTexts directly.
        QCOMPARE(light.effectNames().at(light.effect()), QStringLiteral("Wave"));
        QCOMPARE(light.colors().at(0), QStringLiteral("#0000ff"));
        QCOMPARE(light.colors().at(1), QStringLiteral("#00ff00"));  // not in the file: factory colour
        QVERIFY(light.needsSave());
        QCOMPARE(b.calls, QStringList{});

        // The factory profile equal to the current one: nothing to save.
        b.defaults = b.profile;
        light.defaults();
        QVERIFY(!light.needsSave());
    }

    // Hand-edited or imported profiles: values clamp or take the factory value, nothing else.
    void badStoredValues_data()
    {
        QTest::addColumn<QVariantList>("lightValue");
        QTest::addColumn<QVariantList>("colorValue");
        QTest::addColumn<QVariantList>("fixColor");
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<QStringList>("colours");  // block 1, block 2, fixed colour
        // Unreadable words give 1, 0 and 4. A colour whose first entry is a word comes out
        // #ff0000, while colour 1, built from 1, 2, 3, is still read.
        QTest::newRow("words") << QVariantList{"x", "fast", ""} << QVariantList{"red", 0, 0, 1, 2, 3}
                               << QVariantList{"blue"} << QList<int>{1, 0, 4}
                               << QStringList{"#ff0000", "#010203", "#ff0000"};
        // Each value clamps to its range: effect 99 becomes 26, speed 9 becomes 4 and brightness
        // -3 becomes 0. Channel 300 becomes 255, -1 becomes 0 and 12.7 is cut to 12, giving
        // #ff000c.
        QTest::newRow("out of range") << QVariantList{99, 9, -3} << QVariantList{300, -1, 12.7}
                                      << QVariantList{1, 2, 999} << QList<int>{26, 4, 0}
                                      << QStringList{"#ff000c", "#00ff00", "#0102ff"};
        // A short lightValue keeps its first number and fills the rest with 0 and 4. An incomplete
        // colour takes its factory colour, and so does an empty fixed colour.
        QTest::newRow("short lists") << QVariantList{2} << QVariantList{1, 2} << QVariantList{}
                                     << QList<int>{2, 0, 4} << QStringList{"#ff0000", "#00ff00", "#ff0000"};
        // Numeric text may carry spaces, a hex prefix or an exponent, so " 3 ", "0x2" and "1e0"
        // give 3, 2 and 1. A fixed colour holding "1e999" falls back whole to #ff0000, not only
        // its first channel.
        QTest::newRow("text as a script reads it") << QVariantList{" 3 ", "0x2", "1e0"}
                                                   << QVariantList{"16.9", "  ", true, "0b1", "Infinity", "7"}
                                                   << QVariantList{"1e999", 1, 2}
                                                   << QList<int>{3, 2, 1}
                                                   << QStringList{"#ff0000", "#00ff00", "#ff0000"};
    }
    void badStoredValues()
    {
        QFETCH(QVariantList, lightValue);
        QFETCH(QVariantList, colorValue);
        QFETCH(QVariantList, fixColor);
        QFETCH(QList<int>, values);
        QFETCH(QStringList, colours);
        RecordingBackend b;
        setUp(b, QStringLiteral("c7"), lightValue);
        b.profile.insert(QStringLiteral("mouse/colorValue"), colorValue);
        b.profile.insert(QStringLiteral("mouse/fixColor"), fixColor);
        LightSettings light(&b);
        light.load(false);
        QCOMPARE((QList<int>{light.effect(), light.speed(), light.brightness()}), values);
        QCOMPARE((QStringList{light.colors().at(0), light.colors().at(1), light.colors().at(12)}), colours);
    }

    // Whole numbers as text count as stored; anything else differs from what would be stored.
    void storedTextCountsAsTheSameNumbers()
    {
        RecordingBackend b;
        setUp(b, QStringLiteral("c"), QVariantList{"1", " 2", "4.0"});
        b.profile.insert(QStringLiteral("mouse/fixColor"), QVariantList{"255", "0", "0"});
        LightSettings light(&b);
        light.load(false);
        // editDone compares again with whatever the profile holds now, so the profile edits below
        // need no reload. " 2" and "4.0" count as 2 and 4.
        light.editDone();
        QVERIFY(!light.needsSave());
        b.profile.insert(QStringLiteral("mouse/lightValue"), QVariantList{"1", "2", "4.5"});
        light.editDone();
        QVERIFY(light.needsSave());
        b.profile.insert(QStringLiteral("mouse/lightValue"), QVariantList{"1", "2", true});
        light.editDone();
        QVERIFY(light.needsSave());
    }

    // The hue bar, 200 wide: place -> colour, and a colour's place.
    void hueBar_data()
    {
        QTest::addColumn<int>("place");
        QTest::addColumn<QString>("color");
        QTest::addColumn<int>("placeOfColor");
        QTest::newRow("left end") << 0 << "#ff0000" << 0;
        // placeOf does not always return the place a colour came from: place 16 gives #ff7b00,
        // whose place is 15.
        QTest::newRow("sixth 1") << 16 << "#ff7b00" << 15;
        QTest::newRow("sixth 2 start") << 33 << "#ffff00" << 32;
        QTest::newRow("sixth 3") << 70 << "#00ff1e" << 69;
        QTest::newRow("sixth 4 start") << 99 << "#00ffff" << 99;
        QTest::newRow("sixth 5") << 140 << "#3d00ff" << 139;
        QTest::newRow("sixth 6 end") << 197 << "#ff0008" << 196;
        // Places 198 and beyond all give white, and white maps back to 198.
        QTest::newRow("right end") << 198 << "#ffffff" << 198;
        QTest::newRow("past the end") << 400 << "#ffffff" << 198;
    }
    void hueBar()
    {
        QFETCH(int, place);
        QFETCH(QString, color);
        QFETCH(int, placeOfColor);
        QCOMPARE(LightSettings::colorAt(place, 200), color);
        QCOMPARE(LightSettings::placeOf(color, 200), placeOfColor);
    }
    // Each stretch of the circle, and colours off it (left end).
    void placeOfAColour_data()
    {
        QTest::addColumn<QString>("color");
        QTest::addColumn<int>("place");
        QTest::newRow("red, green rising") << "#ff4000" << 8;
        QTest::newRow("green, red falling") << "#40ff00" << 57;
        QTest::newRow("green, blue rising") << "#00ff40" << 74;
        QTest::newRow("blue, green falling") << "#0040ff" << 123;
        QTest::newRow("blue, red rising") << "#4000ff" << 140;
        QTest::newRow("red, blue falling") << "#ff0040" << 189;
        QTest::newRow("grey") << "#808080" << 0;
        QTest::newRow("dark") << "#0a0b0c" << 0;
    }
    void placeOfAColour()
    {
        QFETCH(QString, color);
        QFETCH(int, place);
        QCOMPARE(LightSettings::placeOf(color, 200), place);
    }
};

QTEST_GUILESS_MAIN(TestLightSettings)
#include "tst_light_settings.moc"
