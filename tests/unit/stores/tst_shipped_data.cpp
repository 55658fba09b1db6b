// The data files as the build ships them (build/modules): every file present, every key with
// the shape its readers expect, and the stores able to read them.
#include "GunStore.h"
#include "LangStore.h"
#include "NameListStore.h"
#include "StoreFiles.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTest>

namespace {

// Every test reads the shipped tree under this directory, which is fixed when the test is
// compiled, so a test run checks the files of the build it belongs to.
const QString modules = QStringLiteral(QUILLON_MODULES_DIR);

// A file that cannot be opened reads as an empty array, so callers that compare bytes see empty
// content for it rather than an error.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A list of `size` integers within [lo, hi], as a list key read back from a file.
bool isIntList(const QVariant &value, int size, int lo, int hi, QList<int> *out = nullptr)
{
    // Counts items first, then parses each item's text as an int within the inclusive bounds. For
    // example, "3,7" with size 2 and bounds 0 to 10 passes with out {3, 7}, while "3,x" fails at
    // the second item. When the check fails, out keeps the items already appended.
    const QVariantList items = StoreFiles::toList(value);
    if (items.size() != size)
        return false;
    for (const QVariant &item : items) {
        bool ok = false;
        const int n = item.toString().toInt(&ok);
        if (!ok || n < lo || n > hi)
            return false;
        if (out)
            out->append(n);
    }
    return true;
}

// The value must still be a QString. A text that QSettings split at a comma comes back as a list
// and fails even if it starts with a number. Bounds are inclusive: with bounds 1 and 8, "1" and
// "8" pass and "0" and "9" fail.
bool isInt(const QVariant &value, int lo, int hi)
{
    bool ok = false;
    const int n = value.toString().toInt(&ok);
    return value.typeId() == QMetaType::QString && ok && n >= lo && n <= hi;
}

// Only the exact lowercase words pass. "1" or "True" fail here even though toBool would accept
// them, so the file must spell them as written.
bool isBool(const QVariant &value)
{
    const QString s = value.toString();
    return value.typeId() == QMetaType::QString && (s == QLatin1String("true") || s == QLatin1String("false"));
}

// Does no validation: an item that does not parse becomes 0. Callers use it where the shape was
// checked before, or where the whole list is compared exactly.
QList<int> ints(const QVariant &value)
{
    QList<int> out;
    for (const QVariant &v : StoreFiles::toList(value))
        out.append(v.toString().toInt());
    return out;
}

} // namespace

class TstShippedData : public QObject
{
    Q_OBJECT

private slots:
    // Expects the factory profile file pD.bin and ten profile slots, p1 to p10, next to the global
    // and language files.
    void everyFileIsThere()
    {
        QStringList files{"setting/apConfig.bin", "setting/apConfigD.bin", "setting/pD.bin",
                          "setting/name.bin", "gun/gunData.bin", "i18n/English.ini",
                          "i18n/ChineseSimplified.ini"};
        for (int n = 1; n <= 10; ++n)
            files.append(QStringLiteral("setting/p%1.bin").arg(n));
        for (const QString &f : files)
            QVERIFY2(QFileInfo(modules + u'/' + f).isFile(), qPrintable(f));
        QVERIFY(QFileInfo(modules + QStringLiteral("/macro")).isDir());
        // The macro directory must exist and ship empty. Hidden entries are listed too, so a stray
        // dot file also fails the check.
        QCOMPARE(QDir(modules + QStringLiteral("/macro")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    void globalConfiguration()
    {
        const QString ap = modules + QStringLiteral("/setting/apConfig.bin");
        // The default copy apConfigD.bin must match apConfig.bin byte for byte.
        QCOMPARE(readAll(modules + QStringLiteral("/setting/apConfigD.bin")), readAll(ap));
        QSettings s(ap, QSettings::IniFormat);
        QCOMPARE(s.status(), QSettings::NoError);

        // Device table: the supported keyboard and mouse.
        QCOMPARE(s.value("common/deviceCount").toInt(), 2);
        // Keys and rows pair by index: rows[n][k] is the text of key k in group n. Values are
        // compared as strings, so hex ids such as 04d9 keep their leading zero.
        const QStringList keys{"type", "vid", "pid", "usagePage", "usage", "usagePage2", "usage2", "reportLength"};
        const QList<QStringList> rows{{"0", "04d9", "8008", "ff01", "0001", "ff02", "0001", "64"},
                                      {"1", "04d9", "a1ee", "ff00", "ff00", "ff01", "ff01", "32"}};
        for (int n = 0; n < 2; ++n) {
            for (int k = 0; k < keys.size(); ++k)
                QCOMPARE(s.value(QStringLiteral("%1/%2").arg(n).arg(keys[k])).toString(), rows[n][k]);
            QCOMPARE(s.value(QStringLiteral("%1/isEncode").arg(n)).toString(), QStringLiteral("false"));
            QCOMPARE(s.value(QStringLiteral("%1/sCode").arg(n)).toString(), QStringLiteral("725194"));
        }

        QCOMPARE(s.value("common/name").toString(), QStringLiteral("ORVANE QUILLON MOUSE Q88"));
        QCOMPARE(s.value("common/language").toString(), QStringLiteral("English"));
        QVERIFY(s.value("common/url").toString().startsWith(QLatin1String("https://")));
        // Checks the shape of each flag with isBool before the toBool comparisons below. toBool
        // alone would also accept other spellings.
        for (const char *key : {"mouse/isColorful", "mouse/isGun", "mouse/is55328", "mouse/is571"})
            QVERIFY2(isBool(s.value(key)), key);
        QCOMPARE(s.value("mouse/isColorful").toBool(), true);
        QCOMPARE(s.value("mouse/isGun").toBool(), true);
        QCOMPARE(s.value("mouse/icType").toString(), QStringLiteral("553"));
        QCOMPARE(s.value("mouse/keyCount").toString(), QStringLiteral("8"));
        QCOMPARE(s.value("mouse/profileNo").toString(), QStringLiteral("0"));
        QCOMPARE(ints(s.value("mouse/selectGun")), (QList<int>{0, 1, 2}));
        QCOMPARE(s.value("mouse/sensorType").toString(), QStringLiteral("3360"));
        QCOMPARE(s.value("mouse/minDPI").toString(), QStringLiteral("200"));
        QCOMPARE(s.value("mouse/maxDPI").toString(), QStringLiteral("12000"));
        QCOMPARE(s.value("mouse/dpiBase").toString(), QStringLiteral("50"));
    }

    void profiles()
    {
        // All ten profile slots must be byte-identical to the factory file, so the checks on
        // pD.bin below cover every slot.
        const QByteArray factory = readAll(modules + QStringLiteral("/setting/pD.bin"));
        for (int n = 1; n <= 10; ++n)
            QCOMPARE(readAll(modules + QStringLiteral("/setting/p%1.bin").arg(n)), factory);

        QSettings p(modules + QStringLiteral("/setting/pD.bin"), QSettings::IniFormat);
        QCOMPARE(p.status(), QSettings::NoError);
        // Buttons as the key page writes them, and the same table as the mouse takes it:
        // types translated, entries 3 and 4 exchanged.
        const QList<QList<int>> buttons{
            {0, 0, 0xF0, 0}, {0, 0, 0xF1, 0}, {0, 0, 0xF2, 0}, {0, 0, 0xF4, 0}, {0, 0, 0xF3, 0},
            {5, 0, 1, 0}, {5, 0, 2, 0}, {0, 0xF0, 0x1E, 2}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},
            {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0xFF, 0, 1, 0}, {0xFF, 0, 2, 0}};
        // Entry by entry, type 0 becomes 1, 5 becomes 7 and 0xFF becomes 4. Entries 3 and 4 swap:
        // stored entry 3 {0,0,0xF4,0} appears on the device side as {1,0,0xF3,0}.
        const QList<QList<int>> device{
            {1, 0, 0xF0, 0}, {1, 0, 0xF1, 0}, {1, 0, 0xF2, 0}, {1, 0, 0xF3, 0}, {1, 0, 0xF4, 0},
            {7, 0, 1, 0}, {7, 0, 2, 0}, {1, 0xF0, 0x1E, 2}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0},
            {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {4, 0, 1, 0}, {4, 0, 2, 0}};
        // All 16 button entries must be four-byte lists in both tables.
        for (int k = 0; k < 16; ++k) {
            const QVariant stored = p.value(QStringLiteral("mouseKeyMatrix/%1").arg(k));
            const QVariant fw = p.value(QStringLiteral("mouseFwKeyMatrix/%1").arg(k));
            QVERIFY(isIntList(stored, 4, 0, 255));
            QVERIFY(isIntList(fw, 4, 0, 255));
            QCOMPARE(ints(stored), buttons[k]);
            QCOMPARE(ints(fw), device[k]);
        }

        QVERIFY(isInt(p.value("mouse/dpiCount"), 1, 8));
        QVERIFY(isInt(p.value("mouse/currentDpiCount"), 1, 8));
        QCOMPARE(p.value("mouse/dpiCount").toInt(), 8);
        QCOMPARE(p.value("mouse/currentDpiCount").toInt(), 4);
        QList<int> dpi;
        // Eight stages within the minimum and maximum DPI of apConfig.bin, 200 to 12000. Each
        // stage must also be a multiple of the DPI base of 50.
        QVERIFY(isIntList(p.value("mouse/dpiValueArray"), 8, 200, 12000, &dpi));
        QCOMPARE(dpi, (QList<int>{500, 1000, 1500, 2000, 3000, 4000, 5000, 6000}));
        for (int v : dpi)
            QCOMPARE(v % 50, 0);
        QCOMPARE(p.value("mouse/reportRate").toString(), QStringLiteral("3"));
        QVERIFY(isIntList(p.value("mouse/lightValue"), 3, 0, 10));
        QList<int> colours;
        // Thirty-six bytes form twelve RGB triples. Offset 15 with length 6 covers the sixth and
        // seventh triples.
        QVERIFY(isIntList(p.value("mouse/colorValue"), 36, 0, 255, &colours));
        QCOMPARE(colours.mid(0, 3), (QList<int>{255, 0, 0}));
        QCOMPARE(colours.mid(15, 6), (QList<int>{255, 127, 0, 96, 0, 255}));   // "#ff7f00", "#6000ff"
        QVERIFY(isIntList(p.value("mouse/fixColor"), 3, 0, 255));
        QVERIFY(isInt(p.value("mouse/mouseRate"), 3, 337));
        QVERIFY(isInt(p.value("mouse/doubleRate"), 3, 337));
        QVERIFY(isInt(p.value("mouse/scrollRate"), 1, 100));
        QVERIFY(isInt(p.value("XYSensitive/0"), 0, 9));
        QVERIFY(isInt(p.value("XYSensitive/1"), 0, 9));
    }

    void nameList()
    {
        // Asking for two names yields the two shipped profile names. Asking for zero yields an
        // empty list.
        const QVariantList profiles = NameListStore(modules).getNameList(2);
        QCOMPARE(profiles, (QVariantList{"Standard0", "loadervintor"}));
        QCOMPARE(NameListStore(modules).getNameList(0), QVariantList());
    }

    void gunRecords()
    {
        GunStore guns(modules);
        // Six weapon records, keyed "0" to "5". Each record has six fields: name, trigger button,
        // then four bounded integers.
        QCOMPARE(guns.getGunDataKey(), (QStringList{"0", "1", "2", "3", "4", "5"}));
        const QStringList names{"M416", "AKM", "M16A4", "SCAR-L", "UNP9", "Thomson"};
        for (int i = 0; i < 6; ++i) {
            const QVariantList r = guns.getGunData(i);
            QCOMPARE(r.size(), 6);
            QCOMPARE(r[0].toString(), names[i]);
            QCOMPARE(r[1].toString(), QStringLiteral("L-Click"));
            QVERIFY(isInt(r[2], 1, 99));
            QVERIFY(isInt(r[3], 0, 64));
            QVERIFY(isInt(r[4], 0, 64));
            QVERIFY(isInt(r[5], 0, 255));
        }
    }

    void languages_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << QStringLiteral("English");
        QTest::newRow("ChineseSimplified") << QStringLiteral("ChineseSimplified");
    }
    void languages()
    {
        QFETCH(QString, language);
        // Each group pairs with its number of texts. Keys 0 to total-1 must exist, and key total
        // must not, so the file holds exactly that many.
        const QList<QPair<QString, int>> groups{{"main", 15}, {"macroEditor", 20}, {"systemSetting", 15},
                                                {"gunControl", 10}, {"profile", 20}, {"keyCode", 133},
                                                {"other", 8}, {"noMouse", 2}, {"tray", 1},
                                                {"autoProfile", 10}};
        LangStore store(modules);
        QSettings file(store.langFilePath(language), QSettings::IniFormat);
        QCOMPARE(file.status(), QSettings::NoError);
        for (const auto &[group, total] : groups) {
            QCOMPARE(file.value(group + QStringLiteral("/total")).toString(), QString::number(total));
            // The typeId check catches a text containing a comma, which QSettings would read back
            // as a list.
            for (int i = 0; i < total; ++i)   // every text present, none read as a list
                QCOMPARE(file.value(QStringLiteral("%1/%2").arg(group).arg(i)).typeId(), QMetaType::QString);
            QVERIFY(!file.contains(QStringLiteral("%1/%2").arg(group).arg(total)));
            QCOMPARE(store.getLangStrings(group, language).size(), total);
        }
        const QStringList main = store.getLangStrings(QStringLiteral("main"), language);
        // Text 10 is filled and text 11 is empty, as the shipped layout expects.
        QVERIFY(!main[10].isEmpty() && main[11].isEmpty());   // "Save", then four empty texts
        QVERIFY(!store.getLangStrings(QStringLiteral("profile"), language)[5].isEmpty());
        // The balloon and the dialog's "unavailable" line put their value where %1 stands.
        const QStringList automatic = store.getLangStrings(QStringLiteral("autoProfile"), language);
        QVERIFY(automatic[0].contains(QLatin1String("%1")) && automatic[9].contains(QLatin1String("%1")));

        // Key names: the vocabulary, in code order, the same in every language.
        const QStringList keys = store.getLangStrings(QStringLiteral("keyCode"), language);
        // Key names must not vary by language. For the English row this compares English with
        // itself.
        QCOMPARE(keys, LangStore(modules).getLangStrings(QStringLiteral("keyCode"), QStringLiteral("English")));
        const QList<QPair<int, QString>> anchors{
            {0, "A"}, {25, "Z"}, {26, "1"}, {35, "0"}, {36, "Enter"}, {40, "Space"}, {45, "\\"},
            {46, "\\"}, {47, ";"}, {48, "'"}, {49, "`"}, {50, ","}, {52, "/"}, {53, "Caps"},
            {54, "F1"}, {65, "F12"}, {74, "PgD"}, {75, "\u25ba"}, {76, "\u25c4"}, {77, "\u25bc"},
            {78, "\u25b2"}, {79, "Num"}, {84, "KPEnter"}, {95, "KP."}, {99, "KP="}, {100, "F13"},
            {111, "F24"}, {112, "Keypad"}, {117, "Intl5"}, {119, "Lang2"}, {120, "LCtrl"},
            {127, "RWin"}, {128, "MS-L"}, {132, "MS-B5"}};
        for (const auto &[i, name] : anchors)
            QCOMPARE(keys[i], name);
        // 133 texts with 132 distinct values means exactly one duplicate pair, the backslash at 45
        // and 46.
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), 132);   // only the backslash twice

        // DPI-switch notices name their stage.
        const QStringList other = store.getLangStrings(QStringLiteral("other"), language);
        // Stages 1 to 7 are each checked for their own number in the generated notice.
        for (int i = 0; i < 7; ++i)
            QVERIFY(LangStore::dpiSwitchText(other, i + 1).contains(QString::number(i + 1)));
    }

    void chineseIsTranslated()
    {
        LangStore store(modules);
        const QStringList zh = store.getLangStrings(QStringLiteral("macroEditor"), QStringLiteral("ChineseSimplified"));
        QCOMPARE(zh[0], QStringLiteral("宏编辑器"));
        // Searches the raw bytes of the file itself rather than going through QSettings, so this
        // checks how the text is stored on disk.
        QVERIFY(readAll(store.langFilePath(QStringLiteral("ChineseSimplified"))).contains("\xe5\xae\x8f"));   // raw UTF-8
    }

    void deviceReferenceTable()
    {
        const QString path = QStringLiteral(QUILLON_SOURCE_DIR "/modules/DevInfo.ini");
        const QByteArray raw = readAll(path);
        QVERIFY(!raw.isEmpty());
        // Equal counts mean every LF is preceded by a CR. A single bare LF makes the first count
        // larger.
        QCOMPARE(raw.count("\n"), raw.count("\r\n"));   // CRLF line ends only
        QSettings ref(path, QSettings::IniFormat);
        QSettings ap(modules + QStringLiteral("/setting/apConfig.bin"), QSettings::IniFormat);
        // The source reference table must describe two devices. Each device's keys must equal the
        // same group in the shipped apConfig.bin.
        QCOMPARE(ref.value("common/total").toInt(), 2);
        QCOMPARE(ref.value("common/isEncode").toString(), QStringLiteral("false"));
        for (int n = 0; n < 2; ++n) {
            for (const char *key : {"type", "vid", "pid", "usagePage", "usage", "usagePage2", "usage2", "reportLength"}) {
                const QString k = QStringLiteral("%1/%2").arg(n).arg(QLatin1String(key));
                QCOMPARE(ref.value(k).toString(), ap.value(k).toString());
            }
        }
    }
};

// Runs the tests without a GUI application, since only files and stores are read.
QTEST_GUILESS_MAIN(TstShippedData)
#include "tst_shipped_data.moc"
