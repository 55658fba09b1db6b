/*
 * Drives ProfilePointer against a RecordingBackend that holds a profile map and a defaults map and
 * logs each call as one line of text. Table rows feed string values through load, checking what is
 * stored back with setData and then applied through the mouseSet calls, in that order. The edit
 * test checks that each setter stores all three keys but applies one value, and that defaults()
 * reads the factory map. The static linesText is checked on its own.
 */
#include "ProfilePointer.h"
#include "RecordingBackend.h"

#include <QTest>

// The pointer settings kept with a profile: what a load reads and applies, and that an edit
// stores all three values but applies only its own.
class TestProfilePointer : public QObject
{
    Q_OBJECT

    static QMap<QString, QVariant> values(const QVariant &speed, const QVariant &doubleClick, const QVariant &lines)
    {
        // Builds the map a backend reads from; an invalid QVariant leaves its key out entirely,
        // which is how a row says a value is absent rather than empty.
        QMap<QString, QVariant> out;
        if (speed.isValid())
            out.insert(QStringLiteral("mouse/mouseRate"), speed);
        if (doubleClick.isValid())
            out.insert(QStringLiteral("mouse/doubleRate"), doubleClick);
        if (lines.isValid())
            out.insert(QStringLiteral("mouse/scrollRate"), lines);
        return out;
    }

private slots:
    void loadReadsStoresAndApplies_data()
    {
        QTest::addColumn<QVariantList>("profile");   // speed, double click, lines (invalid: absent)
        QTest::addColumn<QVariantList>("defaults");
        // stored holds what load writes back per key, applied what reaches the mouseSet calls;
        // e.g. the row "one screen" stores 170, 240, 1000 and applies 5, 8, 1000.
        QTest::addColumn<QList<int>>("stored");
        QTest::addColumn<QList<int>>("applied");
        const QVariant none;
        QTest::newRow("ends of the sliders") << QVariantList{"3", "337", "7"} << QVariantList{none, none, none}
                                             << QList<int>{3, 337, 7} << QList<int>{0, 10, 7};
        QTest::newRow("one screen") << QVariantList{"170", "240", "1000"} << QVariantList{none, none, none}
                                    << QList<int>{170, 240, 1000} << QList<int>{5, 8, 1000};
        // Values past the ends are clamped, not refused: -40 stores 3, 9999 stores 337 and a lines
        // value of 0 stores 1.
        QTest::newRow("out of range") << QVariantList{"-40", "9999", "0"} << QVariantList{none, none, none}
                                      << QList<int>{3, 337, 1} << QList<int>{0, 10, 1};
        QTest::newRow("rounded half up") << QVariantList{" 36.5 ", "+103.4", "2.5"} << QVariantList{none, none, none}
                                         << QList<int>{37, 103, 3} << QList<int>{2, 3, 3};
        // When a profile value is no number the defaults map supplies it; the string list and the
        // empty string fail just as "fast" does.
        QTest::newRow("no numbers: factory values")
            << QVariantList{"fast", "", QStringList{"1", "2"}} << QVariantList{"40", "300", "5"}
            << QList<int>{40, 300, 5} << QList<int>{2, 9, 5};
        QTest::newRow("hex and exponents are no numbers") << QVariantList{"0x20", "1e2", "5"}
                                                          << QVariantList{none, none, none}
                                                          << QList<int>{170, 170, 5} << QList<int>{5, 5, 5};
        // With neither source usable, speed and double click fall to 170 and lines to 3; the
        // default "x" for speed is no number either.
        QTest::newRow("nothing anywhere") << QVariantList{none, none, none} << QVariantList{"x", none, none}
                                          << QList<int>{170, 170, 3} << QList<int>{5, 5, 3};
    }
    void loadReadsStoresAndApplies()
    {
        QFETCH(QVariantList, profile);
        QFETCH(QVariantList, defaults);
        QFETCH(QList<int>, stored);
        QFETCH(QList<int>, applied);
        RecordingBackend store;
        store.profile = values(profile[0], profile[1], profile[2]);
        store.defaults = values(defaults[0], defaults[1], defaults[2]);
        ProfilePointer pointer(&store);

        // load(false) only reads: the backend log must stay empty while the fields already hold
        // the stored values, and screen() is true exactly when the stored lines exceed 100.
        pointer.load(false);
        QCOMPARE(store.calls, QStringList());
        QCOMPARE(pointer.speedPosition(), stored[0]);
        QCOMPARE(pointer.screen(), stored[2] > 100);

        // load(true) writes all three keys back before applying, so a clamped or default value
        // replaces what the profile held.
        pointer.load(true);
        QCOMPARE(store.calls, (QStringList{
            QStringLiteral("setData mouse/mouseRate %1").arg(stored[0]),
            QStringLiteral("setData mouse/doubleRate %1").arg(stored[1]),
            QStringLiteral("setData mouse/scrollRate %1").arg(stored[2]),
            QStringLiteral("mouseSetCursorSpeed %1").arg(applied[0]),
            QStringLiteral("mouseSetDoubleClickSpeed %1").arg(applied[1]),
            QStringLiteral("mouseSetVerticalScrollLines %1").arg(applied[2])}));
    }

    // Each edit stores all three and applies its own; the lines field survives one screen per
    // notch; the reset reads the factory profile only.
    void editsApplyOnlyTheirSetting()
    {
        RecordingBackend store;
        store.profile = values("170", "170", "12");
        store.defaults = values("104", "305", "1000");
        ProfilePointer pointer(&store);
        pointer.load(false);

        // The speed edit also writes the unchanged double click and lines values, but applies only
        // the cursor speed.
        pointer.setSpeedPosition(240);
        QCOMPARE(store.calls, (QStringList{"setData mouse/mouseRate 240", "setData mouse/doubleRate 170",
                                           "setData mouse/scrollRate 12", "mouseSetCursorSpeed 8"}));
        store.calls.clear();
        pointer.setDoublePosition(3);
        // callsOf filters the log by prefix, so only the apply calls are compared here.
        QCOMPARE(store.callsOf("mouseSet"), QStringList{"mouseSetDoubleClickSpeed 0"});
        store.calls.clear();
        pointer.chooseLines(true);
        // mid(2) skips the setData lines for the two other keys; choosing one screen per notch
        // stores and applies 1000.
        QCOMPARE(store.calls.mid(2), (QStringList{"setData mouse/scrollRate 1000", "mouseSetVerticalScrollLines 1000"}));
        pointer.chooseLines(false);
        // Going back applies 12, the lines value held before the screen choice, so the lines field
        // is kept through the switch.
        QCOMPARE(store.calls.last(), QStringLiteral("mouseSetVerticalScrollLines 12"));
        store.calls.clear();
        pointer.setLinesText(QStringLiteral("777"));
        // A typed 777 is capped at 100, both in the field and in the applied value.
        QCOMPARE(pointer.lines(), 100);
        QCOMPARE(store.callsOf("mouseSet"), QStringList{"mouseSetVerticalScrollLines 100"});

        store.calls.clear();
        pointer.defaults();
        QCOMPARE(store.calls, (QStringList{"setData mouse/mouseRate 104", "setData mouse/doubleRate 305",
                                           "setData mouse/scrollRate 1000", "mouseSetCursorSpeed 4",
                                           "mouseSetDoubleClickSpeed 10", "mouseSetVerticalScrollLines 1000"}));
        // The reset stores 1000 from the factory profile, yet the lines field keeps 100 rather
        // than taking 1000.
        QCOMPARE(pointer.lines(), 100);
    }

    void linesText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << "" << "1";
        QTest::newRow("zero") << "0" << "1";
        QTest::newRow("in range") << "55" << "55";
        QTest::newRow("above") << "101" << "100";
        QTest::newRow("no number") << "abc" << "1";
    }
    void linesText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        // linesText needs no backend: empty, zero and non-numeric text show 1, anything over 100
        // shows 100.
        QCOMPARE(ProfilePointer::linesText(typed), shown);
    }
};

// Runs without a GUI application object, since nothing here shows a window.
QTEST_GUILESS_MAIN(TestProfilePointer)
#include "tst_profile_pointer.moc"
