/*
 * Checks GunSlots against a RecordingBackend that holds stored globals and logs each call as text.
 * The first test loads damaged gun records and slot choices and checks what each field falls back
 * to. The second checks which edits are saved at once, which wait for sendChanges, and what reset
 * writes and sends.
 */
#include "ButtonActions.h"
#include "GunSlots.h"
#include "RecordingBackend.h"

#include <QTest>

// The guns and the gun slots: what is read from records a hand may have edited, what an edit
// stores, and what reaches the mouse and when.
class TestGunSlots : public QObject
{
    Q_OBJECT
private slots:
    void damagedRecordsKeepFactoryValues_data()
    {
        QTest::addColumn<QVariant>("record");
        QTest::addColumn<QStringList>("row");  // name, key, period, X, Y, times
        QTest::addColumn<QVariant>("choice");
        QTest::addColumn<QVariantList>("rows");
        QTest::newRow("clean") << QVariant(QStringList{"AK", "R-Click", "42", "3", "20", "30"})
                               << QStringList{"AK", "R-Click", "42", "3", "20", "30"}
                               << QVariant(QStringList{"3", "1", "2"}) << QVariantList{3, 1, 2};
        // Numbers out of range are clamped: period 0 rises to 1, Y 99 and times 1000 are capped at
        // 64 and 255, and X -5 gives 0. In the choice "5, 6, -1" only 5 is kept, and the other two
        // slots fall back to 1 and 2.
        QTest::newRow("out of range") << QVariant(QStringList{" ", "", "0", "-5", "99", "1000"})
                                      << QStringList{"AKM", "L-Click", "1", "0", "64", "255"}
                                      << QVariant(QStringLiteral("5, 6, -1")) << QVariantList{5, 1, 2};
        // Text such as 4.5 or 0x10 is not read as a number and takes the fallback, while any
        // non-empty name or key is kept as given. A lone choice number sets only slot 0.
        QTest::newRow("not whole numbers") << QVariant(QStringList{"x", "y", "4.5", "0x10", "1e1", "abc"})
                                           << QStringList{"x", "y", "10", "0", "10", "0"}
                                           << QVariant(QStringLiteral("2")) << QVariantList{2, 1, 2};
        QTest::newRow("short record, no choice") << QVariant(QStringList{"G"})
                                                 << QStringList{"G", "L-Click", "10", "0", "10", "0"}
                                                 << QVariant() << QVariantList{0, 1, 2};
        // A nested list in the choice falls back to 1, while "1" and "4" as text are accepted.
        QTest::newRow("empty record, a list in the choice") << QVariant(QStringList{})
                                        << QStringList{"AKM", "L-Click", "10", "0", "10", "0"}
                                        << QVariant(QVariantList{"1", QVariantList{2}, "4"}) << QVariantList{1, 1, 4};
    }
    void damagedRecordsKeepFactoryValues()
    {
        QFETCH(QVariant, record);
        QFETCH(QStringList, row);
        QFETCH(QVariant, choice);
        QFETCH(QVariantList, rows);
        RecordingBackend store;
        store.globals.insert(QStringLiteral("gunData/1"), record);
        if (choice.isValid())
            store.globals.insert(QStringLiteral("mouse/selectGun"), choice);
        GunSlots guns(&store, nullptr);
        guns.load();
        const QVariantMap g = guns.get(1);
        QCOMPARE((QStringList{g["gunName"].toString(), g["gunKey"].toString(), g["gunPeriod"].toString(),
                              g["gunX"].toString(), g["gunY"].toString(), g["gunTimes"].toString()}),
                 row);
        // The image stays the AKM picture whatever name the record holds.
        QCOMPARE(g["gunImage"].toString(), QStringLiteral("qrc:/gun/modules/img/skin1/gun/AKM.png"));
        QCOMPARE(guns.slotRows(), rows);
        // Loading writes nothing back and sends nothing, even for damaged records.
        QCOMPARE(store.calls, QStringList());
    }

    // Edits are stored at once and sent only on close after a change; the reset stores and sends.
    void editsStoreAtOnceAndSendOnClose()
    {
        RecordingBackend store;
        store.globals.insert(QStringLiteral("gunData/0"), QStringList{"M416", "L-Click", "12", "0", "10", "0"});
        store.globals.insert(QStringLiteral("gunData/3"), QStringList{"SCAR-L", "L-Click", "40", "0", "20", "30"});
        store.globals.insert(QStringLiteral("mouse/selectGun"), QStringList{"0", "3", "2"});
        ButtonActions buttons(&store);
        GunSlots guns(&store, &buttons);

        // An edit to the value already held records no call, so sendChanges has nothing to send
        // and returns false.
        guns.edit(0, QStringLiteral("gunY"), QStringLiteral("10"));  // unchanged
        QCOMPARE(store.calls, QStringList());
        QVERIFY(!guns.sendChanges());
        QCOMPARE(store.calls, QStringList());

        guns.edit(0, QStringLiteral("gunY"), QStringLiteral("40"));
        guns.chooseGun(2, 3);
        QCOMPARE(store.calls, (QStringList{R"(mouseSaveGundata 0 ["M416","L-Click","12","0","40","0"])",
                                           "setGlobalData mouse/selectGun [0,3,3]"}));
        // periods() follows each slot's chosen gun: slot 0 holds gun 0 with period 12, and slots 1
        // and 2 both hold gun 3 with period 40.
        QCOMPARE(guns.periods(), (QVariantList{12, 40, 40}));
        store.calls.clear();
        QVERIFY(guns.sendChanges());
        // Slots are sent numbered from 1, with times, X and Y in that order, so gun 3's row 40, 0,
        // 20, 30 gives [30,0,20]. The key matrix is set once through the ButtonActions.
        QCOMPARE(store.callsOf("mouseSendGundata"),
                 (QStringList{"mouseSendGundata 1 [0,0,40]", "mouseSendGundata 2 [30,0,20]", "mouseSendGundata 3 [30,0,20]"}));
        QCOMPARE(store.callsOf("mouseSetKeyMatrix").size(), 1);
        QVERIFY(!guns.needsSave());

        store.calls.clear();
        guns.reset();
        // Reset stores the slot choice first, then the rows of guns 0 to 2 only, then sends the
        // three slots, and it sets no key matrix.
        QCOMPARE(store.calls, (QStringList{"setGlobalData mouse/selectGun [0,1,2]",
                                           R"(mouseSaveGundata 0 ["M416","L-Click","9","0","5","0"])",
                                           R"(mouseSaveGundata 1 ["AKM","L-Click","9","0","7","0"])",
                                           R"(mouseSaveGundata 2 ["M16A4","L-Click","9","0","8","0"])",
                                           "mouseSendGundata 1 [0,0,5]", "mouseSendGundata 2 [0,0,7]",
                                           "mouseSendGundata 3 [0,0,8]"}));
        // Gun 3 lies outside the reset, so its edited row survives.
        QCOMPARE(guns.get(3)["gunPeriod"].toString(), QStringLiteral("40"));
    }
};

QTEST_GUILESS_MAIN(TestGunSlots)
#include "tst_gun_slots.moc"
