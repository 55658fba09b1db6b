#include "ProfileList.h"
#include "RecordingBackend.h"

#include <QSignalSpy>
#include <QTest>

using Rows = std::vector<ProfileList::Row>;

static QString shown(const Rows &rows)
{
    QStringList out;
    for (const ProfileList::Row &r : rows)
        out << r.name + QLatin1Char('|') + QString::number(r.number);
    return out.join(QLatin1Char(' '));
}

// The profile list as stored (name + number digit) and as the window and D-Bus see it.
class TestProfileList : public QObject
{
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QVariantList>("stored");
        QTest::addColumn<QString>("rows");
        QTest::newRow("plain") << QVariantList{"x0", "A1", "C3"} << "Standard|0 A|1 C|3";
        QTest::newRow("one-item marker") << QVariantList{"x0", "loadervintor"} << "Standard|0";
        QTest::newRow("empty") << QVariantList{} << "Standard|0";
        // No number, a number beyond the six files, a number taken twice: no row of its own.
        QTest::newRow("unattributable entries") << QVariantList{"x0", "noDigit", "Big7", "A1", "B1", "", "C2"}
                                               << "Standard|0 A|1 C|2";
        QTest::newRow("standard moved first") << QVariantList{"A1", "x0", "B2"} << "Standard|0 A|1 B|2";
        // Six others and no standard: the last gives way to the standard profile.
        QTest::newRow("six without standard") << QVariantList{"a1", "b2", "c3", "d4", "e5", "f1"}
                                              << "Standard|0 a|1 b|2 c|3 d|4 e|5";
        QTest::newRow("list inside") << QVariantList{QVariant(QVariantList{"A1"}), "B2"} << "Standard|0 B|2";
    }
    void parse()
    {
        QFETCH(QVariantList, stored);
        QFETCH(QString, rows);
        QCOMPARE(shown(ProfileList::parse(stored, QStringLiteral("Standard"))), rows);
    }

    // Each edit is written once, as the whole list; rows that may not go stay.
    void editsAreStored()
    {
        RecordingBackend backend;
        backend.nameLists.insert(QStringLiteral("2"), {"S0", "A1", "profile_02", "C3"});
        ProfileList list(&backend);
        list.load(QStringLiteral("Standard"));
        QCOMPARE(backend.calls, QStringList{R"(updataNameList 2 ["Standard0","A1","profile_02","C3"])"});
        backend.calls.clear();

        QCOMPARE(list.addRow(), 4);  // the smallest free number, the smallest free name
        QVERIFY(!list.removeRow(0, 3));  // the standard profile
        QVERIFY(!list.removeRow(3, 3));  // the active one
        QVERIFY(list.removeRow(1, 3));
        QVERIFY(!list.renameRow(1, QStringLiteral("C")));  // another row's name
        QVERIFY(!list.renameRow(1, QStringLiteral("  ")));
        QVERIFY(list.renameRow(1, QStringLiteral("Work")));
        QCOMPARE(backend.calls, (QStringList{
            R"(updataNameList 2 ["Standard0","A1","profile_02","C3","profile_14"])",
            R"(updataNameList 2 ["Standard0","profile_02","C3","profile_14"])",
            R"(updataNameList 2 ["Standard0","Work2","C3","profile_14"])"}));
        QCOMPARE(list.rowOfProfile(3), 2);
        QCOMPARE(list.rowOfProfile(1), -1);
        QCOMPARE(list.nameOfProfile(2), QStringLiteral("Work"));
    }

    void fullListTakesNoRow()
    {
        RecordingBackend backend;
        backend.nameLists.insert(QStringLiteral("2"), {"S0", "a1", "b2", "c3", "d4", "e5"});
        ProfileList list(&backend);
        list.load(QStringLiteral("Standard"));
        backend.calls.clear();
        QSignalSpy counted(&list, &ProfileList::countChanged);
        QCOMPARE(list.addRow(), -1);
        QVERIFY(backend.calls.isEmpty());
        QCOMPARE(counted.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestProfileList)
#include "tst_profile_list.moc"
