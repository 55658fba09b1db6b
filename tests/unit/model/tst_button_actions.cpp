#include "ButtonActions.h"
#include "MacroLibrary.h"
#include "RecordingBackend.h"

#include <QSignalSpy>
#include <QTest>

using Codes = ButtonTable::Codes;
Q_DECLARE_METATYPE(Codes)

namespace {
QVariantList entry(int a, int b, int c, int d)
{
    return {a, b, c, d};
}
QVariantList codesOf(const ButtonTable &t, int k)
{
    const Codes c = t.codes(k);
    return {c[0], c[1], c[2], c[3]};
}
// The matrix of 64 codes as the recording shows it.
QString matrixText(const std::array<Codes, 16> &table)
{
    QVariantList list;
    for (const Codes &c : table)
        for (int b : c)
            list << b;
    return RecordingBackend::text(list);
}
}  // namespace

// The buttons of the current profile: what they read, show, store and send, in order.
class TestButtonActions : public QObject
{
    Q_OBJECT
private slots:
    void storedValues_data()
    {
        const QVariantList factory = entry(3, 0, 0xB5, 0);
        QTest::addColumn<QVariantList>("stored");
        QTest::addColumn<QVariantList>("shown");
        QTest::newRow("numbers") << entry(4, 0, 5, 0) << entry(4, 0, 5, 0);
        QTest::newRow("decimal text") << QVariantList{"5", " 0", "3 ", "255"} << entry(5, 0, 3, 255);
        QTest::newRow("three codes") << entry(0, 0, 0xF0, 0).mid(0, 3) << factory;
        QTest::newRow("five codes") << QVariantList{0, 0, 0xF0, 0, 0} << factory;
        QTest::newRow("over a byte") << entry(0, 0, 256, 0) << factory;
        QTest::newRow("negative") << entry(0, -1, 0, 0) << factory;
        QTest::newRow("fraction") << QVariantList{0, 0, 1.5, 0} << factory;
        QTest::newRow("hex text") << QVariantList{"0", "0", "0xF0", "0"} << factory;
        QTest::newRow("flag") << QVariantList{0, 0, true, 0} << factory;
        QTest::newRow("nothing") << QVariantList{} << factory;
    }
    // A hand-edited or damaged stored entry is never shown or sent half-read: the button takes
    // its factory entry, and a damaged factory entry the built-in one.
    void storedValues()
    {
        QFETCH(QVariantList, stored);
        QFETCH(QVariantList, shown);
        RecordingBackend backend;
        backend.keyDefines.insert(3, stored);
        backend.keyDefines.insert(4, stored);
        backend.factoryKeyDefines.insert(3, entry(3, 0, 0xB5, 0));
        backend.factoryKeyDefines.insert(4, entry(1, 2, 300, 0));
        ButtonActions buttons(&backend);
        buttons.load(false);
        QCOMPARE(codesOf(buttons, 3), shown);
        QCOMPARE(codesOf(*buttons.factory(), 4), entry(0, 0, 0xF3, 0));
        QCOMPARE(codesOf(buttons, 4), shown == entry(3, 0, 0xB5, 0) ? entry(0, 0, 0xF3, 0) : shown);
        QVERIFY(backend.calls.isEmpty());
    }

    void labels_data()
    {
        QTest::addColumn<Codes>("codes");
        QTest::addColumn<QString>("label");
        QTest::newRow("left") << Codes{0, 0, 0xF0, 0} << "Left";
        QTest::newRow("middle") << Codes{0, 0, 0xF2, 0} << "Middle";
        QTest::newRow("right") << Codes{0, 0, 0xF1, 0} << "Right";
        QTest::newRow("double click") << Codes{0, 0xF0, 0x1E, 2} << "Double";
        QTest::newRow("fire on key B") << Codes{1, 0x05, 3, 10} << "B";
        QTest::newRow("ctrl+shift+a+c") << Codes{2, 0x03, 0x04, 0x06} << "LCtrl+LShift+A+C";
        QTest::newRow("combo without keys") << Codes{2, 0, 0, 0} << "";
        QTest::newRow("media: next") << Codes{3, 0, 0xB5, 0} << "Next";
        QTest::newRow("media: unknown") << Codes{3, 0, 0xB5, 1} << "";
        QTest::newRow("macro of slot 5") << Codes{4, 0, 5, 0} << "Sprint";
        QTest::newRow("macro of an unbound slot") << Codes{4, 0, 6, 0} << "";
        QTest::newRow("dpi loop") << Codes{5, 0, 4, 7} << "DPI Loop";
        QTest::newRow("windows: copy") << Codes{6, 0x04, 0x2C, 0x1B} << "Copy";
        QTest::newRow("shortcut: calculator") << Codes{7, 0, 0xE0, 0x04} << "Calc";
        QTest::newRow("gun 2") << Codes{8, 0, 2, 0} << "Gun 2";
        QTest::newRow("disabled") << Codes{0xFF, 0, 1, 0} << "";
    }
    // The label of a row is what the key-assignment dialog calls the function; a text the
    // language table lacks is empty.
    void labels()
    {
        QFETCH(Codes, codes);
        QFETCH(QString, label);
        RecordingBackend backend;
        backend.profile.insert("mouseMacroKey/5", "Sprint");
        ButtonActions buttons(&backend);
        QStringList texts(56);
        texts[1] = "Left", texts[2] = "Middle", texts[3] = "Right", texts[6] = "Double";
        texts[32] = "Next", texts[30] = "DPI Loop", texts[42] = "Copy", texts[55] = "Calc", texts[28] = "Gun 2";
        QStringList names;
        for (int code : ButtonActions::keyCodes())
            names << (code == 0x04 ? "A" : code == 0x05 ? "B" : code == 0x06 ? "C" : code == 0xE0 ? "LCtrl"
                                                                    : code == 0xE1 ? "LShift" : "?");
        buttons.setTexts(texts, names);
        QVariantList list{codes[0], codes[1], codes[2], codes[3]};
        QCOMPARE(buttons.labelOf(QVariant(list)), label);
        buttons.setTexts(QVariant(), QVariant());
        if (codes[0] != ButtonActions::TypeMacro && codes[0] != ButtonActions::TypeCombo)
            QCOMPARE(buttons.labelOf(QVariant(list)), QString());
    }

    // Loading with send puts the bound macros in their slots, then sends the matrix once, with
    // the fire periods asked for at that moment; loading alone sends nothing.
    void loadSendsMacrosThenMatrix()
    {
        RecordingBackend backend;
        backend.keyDefines.insert(5, entry(4, 0, 5, 0));
        backend.keyDefines.insert(9, entry(4, 0, 9, 0));
        backend.profile.insert("mouseMacroKey/5", "Sprint");
        backend.profile.insert("mouseMacroKey/9", "Reload");
        MacroLibrary library(&backend);
        ButtonActions buttons(&backend);
        buttons.setMacroLibrary(&library);
        backend.macros.insert("Sprint", {"2"});
        backend.macros.insert("Reload", {"3"});
        int asked = 0;
        buttons.setPeriodFunction([&] { return QVariantList{++asked, 20, 30}; });

        buttons.load(false);
        QVERIFY(backend.calls.isEmpty());
        QCOMPARE(buttons.text(5), QString("Sprint"));

        buttons.load(true);
        std::array<Codes, 16> expected = ButtonActions::builtInTable;
        expected[5] = {4, 0, 5, 0};
        expected[9] = {4, 0, 9, 0};
        QCOMPARE(backend.calls, (QStringList{"mouseSendMacroData [0,2] 5", "mouseSendMacroData [0,3] 9",
                                             "mouseSetKeyMatrix " + matrixText(expected) + " true [1,20,30]"}));
        QVERIFY(!buttons.needsSave());
    }

    // needsSave is exactly "differs from the stored entries": an edit back, or one that changes
    // nothing, leaves nothing to save; Save stores and sends once; revert and defaults.
    void editSaveRevert()
    {
        RecordingBackend backend;
        for (int k = 0; k < 16; ++k)
            backend.keyDefines.insert(k, codesOf(ButtonActions(&backend), k));
        backend.factoryKeyDefines.insert(2, entry(4, 0, 2, 0));
        backend.profile.insert("mouseMacroKey/2", "Burst");
        ButtonActions buttons(&backend);
        QSignalSpy changed(&buttons, &ButtonActions::needsSaveChanged);
        buttons.load(false);
        QVERIFY(!buttons.needsSave());

        buttons.setEntry(1, entry(0, 0, 0xF1, 0), "Right");  // what it holds already
        QVERIFY(!buttons.needsSave());
        buttons.setEntry(1, entry(3, 0, 0xB5, 0), "Next");
        QVERIFY(buttons.needsSave());
        QCOMPARE(changed.count(), 1);
        buttons.setEntry(1, entry(0, 0, 0xF1, 0), "Right");  // back to the stored entry
        QVERIFY(!buttons.needsSave());

        buttons.setEntry(1, entry(3, 0, 0xB5, 0), "Next");
        buttons.revert();
        QVERIFY(!buttons.needsSave());
        QCOMPARE(codesOf(buttons, 1), entry(0, 0, 0xF1, 0));
        QCOMPARE(buttons.text(1), QString());  // no texts were handed in
        QVERIFY(backend.calls.isEmpty());

        buttons.setEntry(6, entry(4, 0, 6, 0), "Dash");
        QCOMPARE(backend.calls, QStringList{"setData mouseMacroKey/6 Dash"});
        backend.calls.clear();
        buttons.sendStored();  // the profile's matrix, not the edit
        QCOMPARE(backend.calls, QStringList{"mouseSetKeyMatrix " + matrixText(ButtonActions::builtInTable)
                                            + " true [10,10,10]"});
        QVERIFY(buttons.needsSave());
        backend.calls.clear();
        buttons.save(true);
        std::array<Codes, 16> saved = ButtonActions::builtInTable;
        saved[6] = {4, 0, 6, 0};
        QCOMPARE(backend.calls, QStringList{"mouseSetKeyMatrix " + matrixText(saved) + " true [10,10,10]"});
        QVERIFY(!buttons.needsSave());
        QCOMPARE(backend.keyDefines.value(6), entry(4, 0, 6, 0));

        // Defaults: the factory entries, a factory macro bound to its slot; not sent.
        backend.calls.clear();
        buttons.defaults();
        QCOMPARE(codesOf(buttons, 2), entry(4, 0, 2, 0));
        QCOMPARE(buttons.text(2), QString("Burst"));
        QCOMPARE(codesOf(buttons, 6), entry(5, 0, 2, 0));
        QCOMPARE(backend.calls, QStringList{"setData mouseMacroKey/2 Burst"});
        QVERIFY(buttons.needsSave());
    }

    void dialogChoice_data()
    {
        QTest::addColumn<QVariantList>("chosen");
        QTest::addColumn<QString>("macroName");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("needsSave");
        QTest::newRow("the entry it holds") << entry(4, 0, 3, 0) << "Burst" << QStringList{} << false;
        QTest::newRow("another function") << entry(3, 0, 0xB5, 0) << "" << QStringList{} << true;
        // Same codes, another macro: the slot is rebound (its new macro sent, then its name stored).
        QTest::newRow("another macro, same slot") << entry(4, 0, 3, 0) << "Dash"
            << QStringList{"mouseSendMacroData [0,0] 3", "setData mouseMacroKey/3 Dash"} << false;
        QTest::newRow("other play mode") << entry(4, 2, 3, 0) << "Burst"
            << QStringList{"mouseSendMacroData [0,0] 3", "setData mouseMacroKey/3 Burst"} << true;
        QTest::newRow("not four codes") << entry(3, 0, 0xB5, 0).mid(0, 3) << "" << QStringList{} << false;
    }
    // What the key-assignment dialog chose for button 3 when it closes: taken only when it
    // changes the entry or the macro bound to its slot.
    void dialogChoice()
    {
        QFETCH(QVariantList, chosen);
        QFETCH(QString, macroName);
        QFETCH(QStringList, calls);
        QFETCH(bool, needsSave);
        RecordingBackend backend;
        for (int k = 0; k < 16; ++k)
            backend.keyDefines.insert(k, codesOf(ButtonActions(&backend), k));
        backend.keyDefines.insert(3, entry(4, 0, 3, 0));
        backend.profile.insert("mouseMacroKey/3", "Burst");
        MacroLibrary library(&backend);
        ButtonActions buttons(&backend);
        buttons.setMacroLibrary(&library);
        buttons.load(false);
        QCOMPARE(buttons.boundMacro(3), QString("Burst"));
        const bool taken = calls.size() > 0 || needsSave;
        QCOMPARE(buttons.choose(3, chosen, macroName.isEmpty() ? "Next" : macroName, macroName), taken);
        QCOMPARE(backend.calls, calls);
        QCOMPARE(buttons.needsSave(), needsSave);
        QCOMPARE(codesOf(buttons, 3), taken ? chosen : entry(4, 0, 3, 0));
        QVERIFY(!buttons.choose(-1, chosen, "x", macroName) && !buttons.choose(16, chosen, "x", macroName));
    }

    // Back in the dialog: the factory entry at once, a factory macro bound to its slot; nothing
    // when the button holds it already.
    void toFactory()
    {
        RecordingBackend backend;
        backend.factoryKeyDefines.insert(2, entry(4, 0, 2, 0));
        backend.profile.insert("mouseMacroKey/2", "Burst");
        backend.keyDefines.insert(2, entry(3, 0, 0xB5, 0));
        ButtonActions buttons(&backend);
        buttons.load(false);
        QVERIFY(buttons.toFactory(2));
        QCOMPARE(codesOf(buttons, 2), entry(4, 0, 2, 0));
        QCOMPARE(buttons.text(2), QString("Burst"));
        QCOMPARE(backend.calls, QStringList{"setData mouseMacroKey/2 Burst"});
        QVERIFY(buttons.needsSave());
        backend.calls.clear();
        QVERIFY(!buttons.toFactory(2));
        QVERIFY(!buttons.toFactory(16));
        QVERIFY(backend.calls.isEmpty());
        // Same codes but another label (a renamed macro) is not the factory entry yet.
        buttons.put(2, {4, 0, 2, 0}, "Old");
        QVERIFY(buttons.toFactory(2));
        QCOMPARE(buttons.text(2), QString("Burst"));
    }

    void oneLeftKey_data()
    {
        QTest::addColumn<QList<int>>("leftButtons");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("locked");
        QTest::newRow("the only left key") << QList<int>{0} << 0 << true;
        QTest::newRow("another button") << QList<int>{0} << 1 << false;
        QTest::newRow("two left keys") << QList<int>{0, 3} << 3 << false;
        QTest::newRow("left key moved") << QList<int>{3} << 3 << true;
        QTest::newRow("no left key") << QList<int>{} << 0 << false;
    }
    // The only button that clicks left must not be reassigned (the pointer would be lost).
    void oneLeftKey()
    {
        QFETCH(QList<int>, leftButtons);
        QFETCH(int, selected);
        QFETCH(bool, locked);
        RecordingBackend backend;
        backend.keyDefines.insert(0, entry(0, 0, 0xF1, 0));
        for (int k : leftButtons)
            backend.keyDefines.insert(k, entry(0, 0, 0xF0, 0));
        ButtonActions buttons(&backend);
        buttons.load(false);
        QCOMPARE(buttons.checkOneLeftKey(selected), locked);
    }
};

QTEST_GUILESS_MAIN(TestButtonActions)
#include "tst_button_actions.moc"
