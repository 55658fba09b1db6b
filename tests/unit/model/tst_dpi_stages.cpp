/*
 * Checks the DPI stages, the stored-number parser and the report rate against a RecordingBackend,
 * whose globals, profile and defaults maps stand for the program's settings, the profile and the
 * factory profile, and whose calls list records each store and send as a line of text. Each test
 * fills those maps, builds a model directly or takes it from a DeviceSession's profile, then
 * drives load, edits, save, revert or defaults. It compares the values, knob positions, counts and
 * needsSave that result, along with the exact calls recorded. Table-driven cases pair a _data slot
 * that declares columns and rows with a slot that fetches them.
 */
#include "DeviceSession.h"
#include "DpiStages.h"
#include "RecordingBackend.h"
#include "ReportRate.h"
#include "StoredNumber.h"

#include <QSignalSpy>
#include <QTest>

// The DPI stages and the report rate of the current profile: what they read, show, store and
// send, and when something is left unsaved.
class TestDpiStages : public QObject
{
    Q_OBJECT

    static QVariantList list(std::initializer_list<int> values)
    {
        // Numbers go in as text because the settings files hold text, so each expectation also
        // exercises the model's parsing.
        QVariantList out;
        for (int v : values)
            out << QString::number(v);  // the files hold text
        return out;
    }
    // values() and positions() come back as integers, so expected rows written with list() pass
    // through here before being compared.
    static QVariantList ints(const QVariantList &values)
    {
        QVariantList out;
        for (const QVariant &v : values)
            out << v.toInt();
        return out;
    }

private slots:
    // Settings as files may hold them: text numbers with blanks, hex, fractions, and things that
    // are no numbers at all.
    void storedNumbers_data()
    {
        QTest::addColumn<QVariant>("value");
        // An invalid QVariant in this column means toInt must give no value at all.
        QTest::addColumn<QVariant>("whole");  // invalid: none
        QTest::newRow("text") << QVariant("12") << QVariant(12.0);
        QTest::newRow("blanks") << QVariant(" 12 ") << QVariant(12.0);
        // Fractions are cut toward zero rather than floored: "-12.7" gives -12, not -13.
        QTest::newRow("fraction") << QVariant("12.7") << QVariant(12.0);
        QTest::newRow("negative fraction") << QVariant("-12.7") << QVariant(-12.0);
        QTest::newRow("exponent") << QVariant("5e2") << QVariant(500.0);
        QTest::newRow("hex") << QVariant("0x1F4") << QVariant(500.0);
        QTest::newRow("number") << QVariant(800) << QVariant(800.0);
        QTest::newRow("empty") << QVariant("") << QVariant();
        QTest::newRow("word") << QVariant("abc") << QVariant();
        // A number followed by other text is rejected whole; its leading digits are not kept.
        QTest::newRow("trailing word") << QVariant("12px") << QVariant();
        // Plain hex is read, as the row above shows, but a sign in front of it makes the value
        // unusable.
        QTest::newRow("signed hex") << QVariant("-0x10") << QVariant();
        QTest::newRow("infinite") << QVariant("Infinity") << QVariant();
        QTest::newRow("list") << QVariant(QVariantList{12}) << QVariant();
        QTest::newRow("absent") << QVariant() << QVariant();
    }
    void storedNumbers()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, whole);
        // has_value is compared first, so the value is dereferenced only when one exists.
        const auto n = StoredNumber::toInt(value);
        QCOMPARE(n.has_value(), whole.isValid());
        if (n)
            QCOMPARE(*n, whole.toDouble());
    }

    // Every value on the DPI step reads back unchanged where a knob step is finer than it, and
    // the ends of the track are the ends of the range.
    void everyStepReadsBack()
    {
        // Each range lists the minimum, maximum and DPI step. The loop walks every step from the
        // minimum to the maximum, and a value must come back unchanged after being turned into a
        // knob position and back.
        const DpiStages::Range ranges[] = {{200, 6000, 50}, {100, 12000, 100}, {400, 26000, 200}, {100, 8000, 100}};
        for (const auto &r : ranges) {
            for (int v = r.minDPI; v <= r.maxDPI; v += r.dpiBase)
                QCOMPARE(DpiStages::posToDpi(DpiStages::dpiToPos(v, r), r), v);
            QCOMPARE(DpiStages::posToDpi(DpiStages::minPosition, r), r.minDPI);
            QCOMPARE(DpiStages::posToDpi(DpiStages::maxPosition, r), r.maxDPI);
        }
    }

    // Loading: the counts and range from the profile and the program's settings (unusable ones
    // take the factory's), each value rounded down to the step within the range.
    void loadShowsTheProfile_data()
    {
        QTest::addColumn<QVariantMap>("globals");
        QTest::addColumn<QVariantMap>("profile");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QVariantList>("positions");
        QTest::addColumn<int>("offered");
        QTest::addColumn<int>("active");
        const QVariantList factory = list({500, 1000, 1500, 2000, 3000, 4000, 5000, 6000});
        // A stored 810 shows as 800 and a stored 9000 as 6000. A stored 50 shows as 200 at
        // position 3, while a stored 200 sits at 4, so a value below the range does not share the
        // minimum's position.
        QTest::newRow("stored") << QVariantMap{}
                                << QVariantMap{{"mouse/dpiCount", "6"}, {"mouse/currentDpiCount", "3"},
                                               {"mouse/dpiValueArray", list({810, 200, 6000, 50, 9000, 800, 800, 800})}}
                                << list({800, 200, 6000, 200, 6000, 800, 800, 800})
                                << list({20, 4, 161, 3, 161, 20, 20, 20}) << 6 << 3;
        // With a maximum of 12000 each knob position covers more DPI than the step of 50, yet
        // every stored value must survive unchanged.
        QTest::newRow("coarse knob steps keep their value")
            << QVariantMap{{"mouse/minDPI", "200"}, {"mouse/maxDPI", "12000"}, {"mouse/dpiBase", "50"}}
            << QVariantMap{{"mouse/dpiValueArray", list({500, 1000, 1500, 2000, 3000, 4000, 5000, 6000})}}
            << list({500, 1000, 1500, 2000, 3000, 4000, 5000, 6000}) << list({8, 14, 21, 28, 41, 54, 68, 81}) << 4 << 4;
        // With nothing stored, the factory values and four offered and active stages are shown.
        QTest::newRow("nothing stored") << QVariantMap{} << QVariantMap{} << factory
                                        << list({12, 25, 39, 53, 80, 107, 134, 161}) << 4 << 4;
        // An offered count of 0 is raised to 1, and the active count of 12 is then capped at that
        // 1.
        QTest::newRow("counts out of range") << QVariantMap{}
                                             << QVariantMap{{"mouse/dpiCount", "0"}, {"mouse/currentDpiCount", "12"}}
                                             << factory << list({12, 25, 39, 53, 80, 107, 134, 161}) << 1 << 1;
        // The unusable range settings fall back to the factory range. "abc" and "" take the
        // factory values 500 and 1000, "1600" is kept, "-5" is raised to 200, and the four missing
        // entries take the factory's last four values.
        QTest::newRow("words, a short list, negatives")
            << QVariantMap{{"mouse/minDPI", "low"}, {"mouse/maxDPI", "high"}, {"mouse/dpiBase", "0"}}
            << QVariantMap{{"mouse/currentDpiCount", QVariantList{}},
                           {"mouse/dpiValueArray", QVariantList{"abc", "", "1600", "-5"}}}
            << list({500, 1000, 1600, 200, 3000, 4000, 5000, 6000}) << list({12, 25, 42, 3, 80, 107, 134, 161}) << 4 << 4;
        // A range whose minimum equals its maximum is treated as unusable, so 800 stays inside the
        // factory range rather than being forced to 3000.
        QTest::newRow("empty range") << QVariantMap{{"mouse/minDPI", "3000"}, {"mouse/maxDPI", "3000"}}
                                     << QVariantMap{{"mouse/dpiValueArray", list({800, 800, 800, 800, 800, 800, 800, 800})}}
                                     << list({800, 800, 800, 800, 800, 800, 800, 800})
                                     << list({20, 20, 20, 20, 20, 20, 20, 20}) << 4 << 4;
    }
    void loadShowsTheProfile()
    {
        QFETCH(QVariantMap, globals);
        QFETCH(QVariantMap, profile);
        QFETCH(QVariantList, values);
        QFETCH(QVariantList, positions);
        QFETCH(int, offered);
        QFETCH(int, active);
        RecordingBackend backend;
        backend.globals.insert(globals);
        backend.profile.insert(profile);
        DpiStages dpi(&backend, nullptr);
        dpi.load(false);
        QCOMPARE(dpi.values(), ints(values));
        QCOMPARE(dpi.positions(), ints(positions));
        QCOMPARE(dpi.dpiCount(), offered);
        QCOMPARE(dpi.currentDpiCount(), active);
        // Every row expects 200, including rows whose minimum setting is unusable or covers
        // nothing.
        QCOMPARE(dpi.minDPI(), 200);
        QVERIFY(!dpi.needsSave());
        QCOMPARE(backend.calls, QStringList{});  // loading stores and sends nothing
    }

    // Loading with sending stores and sends, in the order the mouse gets it: values, count, the
    // stages, then the stage the mouse is on when the profile has fewer.
    void loadAndSend_data()
    {
        QTest::addColumn<int>("stageBefore");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("stageAfter");
        // The order is the values array, then the active count, then one mouseSetDpi carrying the
        // active count, the sensor type from the globals and all eight values.
        const QStringList stored{"setDataList mouse/dpiValueArray [400,800,1200,1600,2400,3200,4000,4800]",
                                 "setData mouse/currentDpiCount 3",
                                 "mouseSetDpi 3 3389 [400,800,1200,1600,2400,3200,4000,4800]"};
        QTest::newRow("on an active stage") << 3 << stored << 3;
        QTest::newRow("stage not known") << 0 << stored << 0;
        // A mouse on stage 6 with only three active stages is moved to stage 3 after the matrix is
        // sent, and the session records that stage.
        QTest::newRow("beyond the count") << 6 << (QStringList(stored) << "mouseSetCurrentDPI 3") << 3;
    }
    void loadAndSend()
    {
        QFETCH(int, stageBefore);
        QFETCH(QStringList, calls);
        QFETCH(int, stageAfter);
        RecordingBackend backend;
        backend.globals["mouse/sensorType"] = "3389";
        backend.profile = {{"mouse/dpiCount", "8"}, {"mouse/currentDpiCount", "3"},
                           {"mouse/dpiValueArray", list({400, 800, 1200, 1600, 2400, 3200, 4000, 4800})}};
        // The session is built here because the mouse's current stage lives there, and keeping it
        // within range is part of this load.
        DeviceSession session(&backend);
        session.setDpiStage(stageBefore);
        DpiStages *dpi = session.profile()->dpi();
        dpi->load(true);
        QCOMPARE(backend.calls, calls);
        QCOMPARE(session.dpiStage(), stageAfter);
        QVERIFY(!dpi->needsSave());
    }

    // A profile offering more stages than there are knobs leaves the stages as they were and
    // sends nothing.
    void moreThanEightStagesLeaveTheStages()
    {
        RecordingBackend backend;
        backend.profile = {{"mouse/dpiValueArray", list({700, 700, 700, 700, 700, 700, 700, 700})}};
        DpiStages dpi(&backend, nullptr);
        dpi.load(false);
        const QVariantList before = dpi.values();
        // Nine offered stages exceed the eight knobs, so this load with send must leave the values
        // from the first load and record no store or send.
        backend.profile = {{"mouse/dpiCount", "9"}, {"mouse/currentDpiCount", "3"},
                           {"mouse/dpiValueArray", list({800, 800, 800, 800, 800, 800, 800, 800})}};
        dpi.load(true);
        QCOMPARE(dpi.values(), before);
        QCOMPARE(dpi.currentDpiCount(), 3);
        QCOMPARE(backend.calls, QStringList{});
    }

    // Unsaved is what differs from the profile: an edit back to the stored values, or one that
    // changes nothing, leaves nothing to save; a moving knob is judged when it is let go.
    void needsSaveIsWhatDiffersFromTheProfile()
    {
        RecordingBackend backend;
        backend.profile = {{"mouse/dpiCount", "8"}, {"mouse/currentDpiCount", "4"},
                           {"mouse/dpiValueArray", list({500, 1000, 1500, 2000, 3000, 4000, 5000, 6000})}};
        backend.defaults = {{"mouse/dpiValueArray", list({500, 1000, 1500, 2000, 3000, 4000, 5000, 6000})}};
        DpiStages dpi(&backend, nullptr);
        dpi.load(false);
        QSignalSpy changed(&dpi, &DpiStages::needsSaveChanged);
        // Each step applies an edit and then checks needsSave. The four signals expected below are
        // the four flips: other count, count back, knob let go and knob back.
        const struct
        {
            const char *what;
            std::function<void()> edit;
            bool needsSave;
        } steps[] = {
            {"same count", [&] { dpi.setStageCount(4); }, false},
            {"other count", [&] { dpi.setStageCount(6); }, true},
            {"count back", [&] { dpi.setStageCount(4); }, false},
            {"knob moving", [&] { dpi.dragStage(1, 82); }, false},
            {"knob let go", [&] { dpi.setStagePosition(1, 82); }, true},
            {"knob back to the stored value", [&] { dpi.setStagePosition(1, 25); }, false},
            {"factory values, the profile's own", [&] { dpi.defaults(); }, false},
            {"a stage no knob has", [&] { dpi.setStagePosition(8, 82); }, false},
        };
        for (const auto &step : steps) {
            step.edit();
            QVERIFY2(dpi.needsSave() == step.needsSave, step.what);
        }
        QCOMPARE(changed.count(), 4);
        // Edits alone must produce no setting write and no mouse command.
        QCOMPARE(backend.callsOf("set"), QStringList{});
        QCOMPARE(backend.callsOf("mouse"), QStringList{});
    }

    void dragAndCountShowTheirValues()
    {
        RecordingBackend backend;
        backend.profile = {{"mouse/dpiCount", "6"}};
        DpiStages dpi(&backend, nullptr);
        dpi.load(false);
        // Position 82 on the factory range shows 3100.
        dpi.dragStage(1, 82);
        QCOMPARE(dpi.values()[1].toInt(), 3100);
        QCOMPARE(dpi.positions()[1].toInt(), 82);
        // A position past the track's end is clamped to maxPosition, which shows the range's
        // maximum of 6000.
        dpi.setStagePosition(2, 500);  // past the track's end
        QCOMPARE(dpi.values()[2].toInt(), 6000);
        QCOMPARE(dpi.positions()[2].toInt(), DpiStages::maxPosition);
        // The active count is kept between 1 and the offered six.
        dpi.setStageCount(8);  // the profile offers six
        QCOMPARE(dpi.currentDpiCount(), 6);
        dpi.setStageCount(0);
        QCOMPARE(dpi.currentDpiCount(), 1);
    }

    // Saving stores once and sends only when asked; nothing is left unsaved.
    void saveStoresOnceAndSendsWhenAsked()
    {
        // The same edits run twice, once saving without sending and once with sending, so the only
        // difference is the final mouseSetDpi.
        for (const bool send : {false, true}) {
            RecordingBackend backend;
            DeviceSession session(&backend);
            DpiStages *dpi = session.profile()->dpi();
            dpi->load(false);
            // Position 20 is 800 on the factory range, matching the stored 800 at position 20 in
            // the loading rows.
            dpi->setStagePosition(0, 20);
            dpi->setStageCount(2);
            QVERIFY(dpi->needsSave());
            dpi->save(send);
            QStringList calls{"setDataList mouse/dpiValueArray [800,1000,1500,2000,3000,4000,5000,6000]",
                              "setData mouse/currentDpiCount 2"};
            if (send)
                calls << "mouseSetDpi 2 3360 [800,1000,1500,2000,3000,4000,5000,6000]";
            QCOMPARE(backend.calls, calls);
            QVERIFY(!dpi->needsSave());
        }
    }

    // Revert: back to the profile, nothing written. Defaults: the factory values, the counts stay.
    void revertAndDefaults()
    {
        RecordingBackend backend;
        backend.profile = {{"mouse/dpiCount", "6"}, {"mouse/currentDpiCount", "5"},
                           {"mouse/dpiValueArray", list({800, 800, 800, 800, 800, 800, 800, 800})}};
        backend.defaults = {{"mouse/dpiCount", "8"}, {"mouse/currentDpiCount", "2"},
                            {"mouse/dpiValueArray", list({400, 800, 1200, 1600, 2000, 2400, 2800, 3200})}};
        DpiStages dpi(&backend, nullptr);
        dpi.load(false);
        // Defaults replace only the values. The offered and active counts stay at the profile's 6
        // and 5 rather than the factory's 8 and 2.
        dpi.defaults();
        QCOMPARE(dpi.values(), ints(list({400, 800, 1200, 1600, 2000, 2400, 2800, 3200})));
        QCOMPARE(dpi.currentDpiCount(), 5);
        QCOMPARE(dpi.dpiCount(), 6);
        QVERIFY(dpi.needsSave());
        dpi.setStageCount(3);
        // Revert restores the profile's values and its active count of 5, undoing both the
        // defaults and the count of 3.
        dpi.revert();
        QCOMPARE(dpi.values(), ints(list({800, 800, 800, 800, 800, 800, 800, 800})));
        QCOMPARE(dpi.currentDpiCount(), 5);
        QVERIFY(!dpi.needsSave());
        QCOMPARE(backend.calls, QStringList{});
    }

    // The mouse on a stage the profile does not have goes to its last active stage.
    void keepStageActive_data()
    {
        QTest::addColumn<int>("stage");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("after");
        // Stage 0 means the stage is not known and is left alone; stages 1 to 4 are active. Any
        // stage from 5 to 8 is moved to 4, the last active one.
        QTest::newRow("unknown") << 0 << QStringList{} << 0;
        QTest::newRow("first") << 1 << QStringList{} << 1;
        QTest::newRow("last active") << 4 << QStringList{} << 4;
        QTest::newRow("one beyond") << 5 << QStringList{"mouseSetCurrentDPI 4"} << 4;
        QTest::newRow("last") << 8 << QStringList{"mouseSetCurrentDPI 4"} << 4;
    }
    void keepStageActive()
    {
        QFETCH(int, stage);
        QFETCH(QStringList, calls);
        QFETCH(int, after);
        RecordingBackend backend;
        backend.profile = {{"mouse/dpiCount", "8"}, {"mouse/currentDpiCount", "4"}};
        DeviceSession session(&backend);
        // Loading first gives the model the active count of 4 that keepStageActive checks against.
        session.profile()->dpi()->load(false);
        session.setDpiStage(stage);
        session.profile()->dpi()->keepStageActive();
        QCOMPARE(backend.calls, calls);
        QCOMPARE(session.dpiStage(), after);
    }

    // The rate: the profile's index, else the factory profile's, else 1000 Hz; sent as the
    // milliseconds between reports.
    void reportRateLoad_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("factory");
        QTest::addColumn<int>("index");
        // Indexes run from 0 to 3. A stored index that is usable wins over the factory one.
        QTest::newRow("stored") << QVariant("2") << QVariant("0") << 2;
        QTest::newRow("blanks") << QVariant(" 1 ") << QVariant() << 1;
        QTest::newRow("not a number") << QVariant("fast") << QVariant("0") << 0;
        // Unlike StoredNumber::toInt, a fraction is not cut down here; "1.5" is rejected and the
        // factory index 0 is used.
        QTest::newRow("fraction") << QVariant("1.5") << QVariant("0") << 0;
        QTest::newRow("out of range, no factory") << QVariant("9") << QVariant() << 3;
        // The factory's 7 is out of range too, so the 1000 Hz index 3 is taken.
        QTest::newRow("nothing") << QVariant() << QVariant("7") << 3;
    }
    void reportRateLoad()
    {
        QFETCH(QVariant, stored);
        QFETCH(QVariant, factory);
        QFETCH(int, index);
        // The milliseconds between reports for each index: 125 Hz gives 8 ms and 1000 Hz gives 1
        // ms.
        const int ms[] = {8, 4, 2, 1};
        RecordingBackend backend;
        if (stored.isValid())
            backend.profile["mouse/reportRate"] = stored;
        if (factory.isValid())
            backend.defaults["mouse/reportRate"] = factory;
        ReportRate rate(&backend);
        rate.load(false);
        QCOMPARE(rate.currentIndex(), index);
        QCOMPARE(backend.calls, QStringList{});
        // Loading with send stores nothing and sends exactly one rate command, in milliseconds.
        rate.load(true);
        QCOMPARE(backend.calls, QStringList{QStringLiteral("mouseSetReportRate %1").arg(ms[index])});
    }

    void reportRateChoose()
    {
        RecordingBackend backend;
        ReportRate rate(&backend);
        QSignalSpy changed(&rate, &ReportRate::currentIndexChanged);
        rate.choose(1);
        // Indexes 4 and -1 are outside the four rates, so they change nothing, emit nothing and
        // store or send nothing.
        rate.choose(4);
        rate.choose(-1);
        QCOMPARE(rate.currentIndex(), 1);
        QCOMPARE(changed.count(), 1);
        // Choosing index 1 stores the index and sends 4 ms, the spacing between reports at 250 Hz.
        QCOMPARE(backend.calls, (QStringList{"setData mouse/reportRate 1", "mouseSetReportRate 4"}));
        QCOMPARE(rate.rates(), (QStringList{"125Hz", "250Hz", "500Hz", "1000Hz"}));
    }
};

// Runs the slots under a QCoreApplication, so queued events and QSignalSpy work without a GUI.
QTEST_GUILESS_MAIN(TestDpiStages)
#include "tst_dpi_stages.moc"
