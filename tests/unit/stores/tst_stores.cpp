// Store tests on real files in a temporary folder. Read-backs read the disk: QSettings on a
// private copy of the file (DiskSettings), the raw bytes, or a child process (this binary
// started with --child).
#include "DiskRead.h"
#include "FileSystem.h"
#include "IniFile.h"
#include "GunStore.h"
#include "LangStore.h"
#include "MacroStore.h"
#include "NameListStore.h"
#include "StoreFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <vector>

namespace {

// Gives back an empty array when the file cannot be opened, so a missing file reads the same as an
// empty one; checks that compare bytes before and after rely on this to see that a file was not
// created or changed.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folders first, because init only makes macro/ and setting/, while tests also
// write under gun/, i18n/ and out/. A failed QVERIFY here returns from this helper only; the
// failure is still recorded for the running test.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// Walks the folder recursively, hidden entries included, and sorts the relative paths. A
// comparison of two listings therefore catches any leftover temporary file or stray folder,
// whatever order the iterator yields.
QStringList listing(const QString &dir)
{
    QStringList entries;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(QDir(dir).relativeFilePath(it.next()));
    entries.sort();
    return entries;
}

// Store reads give back QVariantLists whose items may be numbers or strings; turning each item
// into text lets tests compare them with plain string lists.
QStringList strings(const QVariantList &items)
{
    QStringList out;
    for (const QVariant &v : items)
        out.append(v.toString());
    return out;
}

// The child side: one store read, printed as a JSON array of strings.
int runChild(const QStringList &args)
{
    // Arguments are the action, the modules folder, then the action's own arguments, in that
    // order.
    const QString action = args.value(0), dir = args.value(1);
    QStringList result;
    // Each branch builds a new store on the given folder, so the read sees only what is on disk.
    if (action == QLatin1String("loadMacroIni"))
        result = MacroStore(dir).loadMacroIni(args.value(2));
    else if (action == QLatin1String("getNameList"))
        result = strings(NameListStore(dir).getNameList(args.value(2).toUInt()));
    else if (action == QLatin1String("getGunData"))
        result = strings(GunStore(dir).getGunData(args.value(2)));
    else if (action == QLatin1String("getLangStrings")) {
        // The group comes first and the language second, matching LangStore::getLangStrings.
        result = LangStore(dir).getLangStrings(args.value(2), args.value(3));
    } else
        return 2;
    // The compact JSON array is the only output on stdout, and inChild parses it back into
    // strings.
    std::fputs(QJsonDocument(QJsonArray::fromStringList(result)).toJson(QJsonDocument::Compact).constData(),
               stdout);
    // Exit code 0 tells inChild that the output is valid; an unknown action returns 2 above and
    // prints nothing.
    return 0;
}

// Starts this same binary with --child, so the read happens in a fresh process that shares no
// store objects or settings caches with the test. A timeout of 30 seconds or a non-zero exit gives
// one marker entry that no expected list contains, so the comparison fails visibly.
QStringList inChild(const QStringList &args)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child")} + args);
    if (!child.waitForFinished(30000) || child.exitCode() != 0)
        return {QStringLiteral("<child failed>")};
    QStringList out;
    for (const QJsonValue &v : QJsonDocument::fromJson(child.readAllStandardOutput()).array())
        out.append(v.toString());
    return out;
}

// The system's calls, except that the rename putting a file in place fails (no space) for the
// n-th time (1-based) a target of one of the given names is replaced: {"p3.bin", {1, 2}} fails
// the first two replacements of p3.bin.
class FailingRenames : public FileSystem
{
public:
    // The constructor installs this object as the file system the stores use, and the destructor
    // removes it. The failures therefore last exactly as long as the object's scope.
    explicit FailingRenames(QMap<QString, QList<int>> failures) : failures(std::move(failures))
    {
        FileSystem::install(this);
    }
    ~FailingRenames() override { FileSystem::install(nullptr); }
    int rename(const QByteArray &from, const QByteArray &to) override
    {
        // Only the file name of the target counts, so p3.bin fails whatever folder it is in.
        const QString name = QFileInfo(QFile::decodeName(to)).fileName();
        // The pre-increment makes counts 1-based per name. With {"p3.bin", {1, 2, 3}}, renames
        // number 1, 2 and 3 onto p3.bin fail, and a fourth would go through.
        if (failures.value(name).contains(++counts[name])) {
            // Setting errno to ENOSPC makes the caller see an ordinary no-space failure from the
            // call.
            errno = ENOSPC;
            return -1;
        }
        // Every other rename goes to the real system call.
        return FileSystem::rename(from, to);
    }

private:
    // Maps a target file name to the attempt numbers that must fail.
    QMap<QString, QList<int>> failures;
    // Counts how many renames have targeted each file name, failed ones included.
    QMap<QString, int> counts;
};

} // namespace

// init gives each test function a fresh temporary folder, so no test sees files left by another.
class TstStores : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp;
    // Set in init to "<temporary folder>/modules"; every store under test is built on this path.
    QString dir;  // the modules folder of the test

    // Builds an absolute path under the modules folder from a relative one.
    QString path(const QString &rel) const { return dir + u'/' + rel; }

    // Ten profile files and a default profile, owned here as the controller owns them.
    struct Profiles {
        // Holds p1.bin to p10.bin in order, so files[n] is profile p(n+1).bin.
        std::vector<std::unique_ptr<IniFile>> files;
        std::unique_ptr<IniFile> defaults;
        // Writes every profile and the defaults to disk, so a later DiskSettings read or a store
        // working on the files sees the values just set.
        void syncAll() const
        {
            for (const auto &f : files)
                QVERIFY(f->sync());
            QVERIFY(defaults->sync());
        }
        // The pointers stay owned by this struct; callers must not use them after the Profiles
        // object is destroyed.
        QList<IniFile *> list() const
        {
            QList<IniFile *> l;
            for (const auto &f : files)
                l.append(f.get());
            return l;
        }
    };
    // Opens setting/p1.bin to setting/p10.bin and setting/pD.bin; none of these needs to exist
    // beforehand.
    Profiles openProfiles() const
    {
        Profiles p;
        for (int n = 1; n <= 10; ++n)
            p.files.push_back(std::make_unique<IniFile>(path(QStringLiteral("setting/p%1.bin").arg(n))));
        p.defaults = std::make_unique<IniFile>(path(QStringLiteral("setting/pD.bin")));
        return p;
    }

private slots:
    // QTest calls this before every test function. Assigning a new QTemporaryDir destroys the
    // previous one, which removes its folder and all the files of the last test.
    void init()
    {
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
        // The stores receive the modules subfolder, not the temporary root.
        // macroDefaultFolderIsRelativeToWorkingDirectory relies on this layout.
        dir = tmp->path() + QStringLiteral("/modules");
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/macro")));
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/setting")));
    }

    // ---- macro files ----

    void macroCreateSaveLoad()
    {
        // A new macro file starts with the given index, no events, repeat 1 and did -1.
        MacroStore store(dir);
        QVERIFY(store.createMacroIni(QStringLiteral("Macro_0"), 0));
        {
            DiskSettings fresh(store.macroFilePath(QStringLiteral("Macro_0")));
            QCOMPARE(fresh.value("config/index").toUInt(), 0u);
            QCOMPARE(fresh.value("config/total").toInt(), 0);
            QCOMPARE(fresh.value("config/repeat").toInt(), 1);
            QCOMPARE(fresh.value("config/did").toInt(), -1);
            // A new file has no macro group at all, not even an empty one.
            QVERIFY(!fresh->childGroups().contains("macro"));
        }
        // The events include a backslash and a non-ASCII character, so escaping and encoding must
        // survive a full round trip.
        const QStringList events{"1,A", "0,50", "2,A", "1,\\", "2,\u25ba", "3,MS-L", "4,MS-L"};
        QVERIFY(store.saveMacroIni(QStringLiteral("Macro_0"), events, 3));
        // The comma forces quoting; the event reads back as one string.
        QVERIFY(readAll(store.macroFilePath("Macro_0")).contains("0=\"1,A\""));
        // A load returns the events followed by the repeat count as its last string; here that is
        // the 3 passed to the save.
        QCOMPARE(MacroStore(dir).loadMacroIni(QStringLiteral("Macro_0")), events + QStringList{"3"});
        // The same read done in a separate process proves the data reached the disk, not just an
        // in-memory cache.
        QCOMPARE(inChild({"loadMacroIni", dir, "Macro_0"}), events + QStringList{"3"});

        // Saving keeps index and did, and drops events beyond the new list.
        QVERIFY(store.saveMacroIni(QStringLiteral("Macro_0"), {"1,B"}, 2));
        // The file is read from disk after a shorter save with repeat 2.
        DiskSettings fresh(store.macroFilePath(QStringLiteral("Macro_0")));
        QCOMPARE(fresh.value("config/did").toInt(), -1);
        QCOMPARE(fresh.value("config/index").toUInt(), 0u);
        QCOMPARE(fresh.value("config/total").toInt(), 1);
        // The old entry macro/1 is removed; only macro/0 remains for the one new event.
        QVERIFY(!fresh.contains("macro/1"));
        QCOMPARE(store.loadMacroIni(QStringLiteral("Macro_0")), (QStringList{"1,B", "2"}));

        // An empty list leaves just the repeat value.
        QVERIFY(store.saveMacroIni(QStringLiteral("Macro_0"), {}, 5));
        QCOMPARE(store.loadMacroIni(QStringLiteral("Macro_0")), QStringList{"5"});
    }

    // A create on an existing name rewrites the config (new index 7, total 0) but leaves the old
    // event entries in the file.
    void macroCreateOverExistingEvents()
    {
        MacroStore store(dir);
        QVERIFY(store.createMacroIni(QStringLiteral("M"), 0));
        QVERIFY(store.saveMacroIni(QStringLiteral("M"), {"1,A", "2,A"}, 4));
        QVERIFY(store.createMacroIni(QStringLiteral("M"), 7));
        // Total is 0 after the create, so the load returns only the default repeat 1 and ignores
        // the leftover events.
        QCOMPARE(store.loadMacroIni(QStringLiteral("M")), QStringList{"1"});
        DiskSettings fresh(store.macroFilePath(QStringLiteral("M")));
        QCOMPARE(fresh.value("config/index").toUInt(), 7u);
        QCOMPARE(fresh.value("macro/1").toString(), QStringLiteral("2,A"));  // left in place
    }

    // The macro folder was removed first; create has to make it again.
    void macroCreateMakesFolder()
    {
        QDir(path("macro")).removeRecursively();
        QVERIFY(MacroStore(dir).createMacroIni(QStringLiteral("M"), 0));
        QVERIFY(QFile::exists(path("macro/M.bin")));
    }

    // A store built without a folder uses "modules" relative to the working directory. With the
    // working directory at the temporary root, the file lands in the test's macro folder.
    void macroDefaultFolderIsRelativeToWorkingDirectory()
    {
        const QString old = QDir::currentPath();
        QVERIFY(QDir::setCurrent(tmp->path()));
        const bool created = MacroStore().createMacroIni(QStringLiteral("Here"), 0);
        // The old working directory is restored before any check, so a failing QVERIFY cannot
        // leave later tests in the temporary root.
        QDir::setCurrent(old);
        QVERIFY(created);
        QVERIFY(QFile::exists(path("macro/Here.bin")));
    }

    void macroLoadHandWrittenFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("expected");
        // With total 3 and no entry 1, the missing slot reads as "0"; repeat 2 comes last.
        QTest::newRow("missing event reads 0")
            << QByteArray("[config]\ntotal=3\nrepeat=2\n[macro]\n0=\"1,A\"\n2=\"2,A\"\n")
            << QStringList{"1,A", "0", "2,A", "2"};
        QTest::newRow("missing repeat reads 0")
            << QByteArray("[config]\ntotal=1\n[macro]\n0=\"0,50\"\n") << QStringList{"0,50", "0"};
        // Without a total, no events are read, only the repeat value.
        QTest::newRow("no total") << QByteArray("[config]\nrepeat=1\n") << QStringList{"1"};
        // An unquoted value with a comma still reads back as a single event string.
        QTest::newRow("unquoted event keeps its comma")
            << QByteArray("[config]\ntotal=1\nrepeat=1\n[macro]\n0=1,A\n") << QStringList{"1,A", "1"};
        // A total that is not a number counts as zero events.
        QTest::newRow("non-numeric total reads 0")
            << QByteArray("[config]\ntotal=abc\nrepeat=1\n") << QStringList{"1"};
    }
    // Each row writes the raw bytes as macro H and compares the store's load with the expected
    // strings.
    void macroLoadHandWrittenFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        writeFile(path("macro/H.bin"), content);
        QCOMPARE(MacroStore(dir).loadMacroIni(QStringLiteral("H")), expected);
    }

    // On a name with no file, save, load and delete all fail and leave the folder exactly as it
    // was.
    void macroMissingFile()
    {
        MacroStore store(dir);
        const QStringList before = listing(dir);
        QVERIFY(!store.saveMacroIni(QStringLiteral("Nope"), {"1,A"}, 1));
        QCOMPARE(store.loadMacroIni(QStringLiteral("Nope")), QStringList());
        QVERIFY(!store.deleteMacroIni(QStringLiteral("Nope")));
        QCOMPARE(listing(dir), before);

        QVERIFY(store.createMacroIni(QStringLiteral("Yes"), 0));
        QVERIFY(store.deleteMacroIni(QStringLiteral("Yes")));
        QVERIFY(!QFile::exists(path("macro/Yes.bin")));
        // A name deleted and created again starts empty.
        QVERIFY(store.createMacroIni(QStringLiteral("Yes"), 0));
        // The recreated macro has no events from before the delete; only repeat 1 is read.
        QCOMPARE(store.loadMacroIni(QStringLiteral("Yes")), QStringList{"1"});
    }

    // The rows cover the empty name, path components, both separators, NUL, newline, tab, DEL and
    // a C1 control character. Every one of them must fail isValidMacroName.
    void macroNameRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        QTest::newRow("dot") << QStringLiteral(".");
        QTest::newRow("dot dot") << QStringLiteral("..");
        QTest::newRow("slash") << QStringLiteral("a/b");
        QTest::newRow("climbs to settings") << QStringLiteral("../setting/name");
        QTest::newRow("backslash") << QStringLiteral("a\\b");
        QTest::newRow("NUL") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
        QTest::newRow("newline") << QStringLiteral("a\nb");
        QTest::newRow("tab") << QStringLiteral("\t");
        QTest::newRow("DEL") << QStringLiteral("x\x7f");
        QTest::newRow("C1 control") << QStringLiteral("x\u0085");
    }
    // Builds a setup that a wrongly accepted name could damage: a name list, a valid macro, an
    // exchange file, and profile 1 with key 3 bound to the refused name and key 4 to Good. Every
    // store entry point is then called with the refused name.
    void macroNameRefused()
    {
        QFETCH(QString, name);
        MacroStore store(dir);
        QVERIFY(!MacroStore::isValidMacroName(name));
        // The row "../setting/name" would reach setting/name.bin as a macro file; the byte
        // comparison at the end catches any change to it.
        writeFile(path("setting/name.bin"), "[macro]\nmacroName=a, b\n");
        QVERIFY(store.createMacroIni(QStringLiteral("Good"), 0));
        writeFile(path("exchange.mc"), "[config]\ntotal=0\nrepeat=1\n");
        Profiles profiles = openProfiles();
        profiles.files[0]->setValue("mouseKeyMatrix/3", QVariantList{4, 0, 3, 0});
        profiles.files[0]->setValue("mouseMacroKey/3", name);
        profiles.files[0]->setValue("mouseMacroKey/4", QStringLiteral("Good"));
        profiles.defaults->setValue("mouseKeyMatrix/3", QVariantList{0, 0, 244, 0});
        profiles.syncAll();
        // The folder listing and the name file bytes are taken after all setup, so only the calls
        // below can change them.
        const QStringList before = listing(dir);
        const QByteArray nameFile = readAll(path("setting/name.bin"));

        QVERIFY(!store.createMacroIni(name, 0));
        QVERIFY(!store.saveMacroIni(name, {"1,A"}, 1));
        QCOMPARE(store.loadMacroIni(name), QStringList());
        QVERIFY(!store.deleteMacroIni(name));
        QVERIFY(!store.loadMacroFile(name, path("exchange.mc")));
        QVERIFY(!store.saveMacroFile(name, path("out.mc")));
        QVERIFY(!store.modifyMacroNameUpdateProfile(QStringLiteral("Good"), name, profiles.list()));
        QVERIFY(!store.modifyMacroNameUpdateProfile(name, QStringLiteral("Other"), profiles.list()));
        // This returns nothing to check. Its effect is judged below by key 3 in profile 1, which
        // keeps its matrix instead of taking the defaults' {0, 0, 244, 0}.
        store.deleteMacroUpdateProfile(name, profiles.list(), profiles.defaults.get());

        // Neither a file nor a folder was created or removed anywhere under modules.
        QCOMPARE(listing(dir), before);
        QCOMPARE(readAll(path("setting/name.bin")), nameFile);
        QCOMPARE(profiles.files[0]->value("mouseMacroKey/4").toString(), QStringLiteral("Good"));
        QCOMPARE(strings(StoreFiles::toList(profiles.files[0]->value("mouseKeyMatrix/3"))),
                 (QStringList{"4", "0", "3", "0"}));
    }

    // The names are used verbatim as file names: surrounding spaces, case, non-ASCII text, commas,
    // semicolons, "#" and an existing ".bin" suffix are all kept. "m" and "M" are therefore two
    // separate files.
    void macroNamesTakenAsGiven()
    {
        MacroStore store(dir);
        const QStringList names{" padded ", "m", "M", "宏 ►", "a,b", "a;b", "#x", "name.bin"};
        for (int i = 0; i < names.size(); ++i) {
            QVERIFY2(store.createMacroIni(names[i], 0), qPrintable(names[i]));
            QVERIFY(store.saveMacroIni(names[i], {QStringLiteral("0,%1").arg(i)}, 1));
        }
        for (int i = 0; i < names.size(); ++i) {
            QVERIFY(QFile::exists(path("macro/" + names[i] + ".bin")));
            QCOMPARE(store.loadMacroIni(names[i]), (QStringList{QStringLiteral("0,%1").arg(i), "1"}));
        }
        // The padded name is not trimmed; only " padded .bin" exists.
        QVERIFY(!QFile::exists(path("macro/padded.bin")));
    }

    // ---- rename and unbind across profiles ----

    void macroRenameRebindsSixProfiles()
    {
        // A rename moves the file and rebinds the exact, case-sensitive name "Old" in profiles p1
        // to p6 only. p7 to p10, the lowercase "old" and "Other" are left unchanged.
        MacroStore store(dir);
        QVERIFY(store.createMacroIni(QStringLiteral("Old"), 0));
        QVERIFY(store.saveMacroIni(QStringLiteral("Old"), {"1,A"}, 1));
        {
            // The block scope destroys the profiles before the disk is read below.
            Profiles p = openProfiles();
            for (int n = 0; n < 10; ++n) {
                p.files[n]->setValue("mouseMacroKey/2", QStringLiteral("Old"));
                p.files[n]->setValue("mouseMacroKey/5", QStringLiteral("old"));
                p.files[n]->setValue("mouseMacroKey/7", QStringLiteral("Other"));
            }
            p.syncAll();
            QVERIFY(store.modifyMacroNameUpdateProfile(QStringLiteral("Old"), QStringLiteral("New"), p.list()));
        }
        QVERIFY(!QFile::exists(path("macro/Old.bin")));
        QCOMPARE(store.loadMacroIni(QStringLiteral("New")), (QStringList{"1,A", "1"}));
        for (int n = 1; n <= 10; ++n) {
            DiskSettings fresh(path(QStringLiteral("setting/p%1.bin").arg(n)));
            // Profiles 1 to 6 carry the new name, and 7 to 10 keep the old one.
            QCOMPARE(fresh.value("mouseMacroKey/2").toString(), n <= 6 ? QStringLiteral("New") : QStringLiteral("Old"));
            QCOMPARE(fresh.value("mouseMacroKey/5").toString(), QStringLiteral("old"));
            QCOMPARE(fresh.value("mouseMacroKey/7").toString(), QStringLiteral("Other"));
        }
    }

    // Two refused renames: onto a macro that already exists, and from a name with no file. Neither
    // may move a file or change a binding.
    void macroRenameFailuresChangeNothing()
    {
        MacroStore store(dir);
        QVERIFY(store.createMacroIni(QStringLiteral("A"), 0));
        QVERIFY(store.saveMacroIni(QStringLiteral("A"), {"1,A"}, 1));
        QVERIFY(store.createMacroIni(QStringLiteral("B"), 0));
        QVERIFY(store.saveMacroIni(QStringLiteral("B"), {"1,B"}, 1));
        Profiles p = openProfiles();
        p.files[0]->setValue("mouseMacroKey/0", QStringLiteral("A"));
        p.files[1]->setValue("mouseMacroKey/0", QStringLiteral("Missing"));
        p.syncAll();

        // Onto another existing macro: both files stay, no button is rebound to B.
        QVERIFY(!store.modifyMacroNameUpdateProfile(QStringLiteral("A"), QStringLiteral("B"), p.list()));
        QCOMPARE(store.loadMacroIni(QStringLiteral("A")), (QStringList{"1,A", "1"}));
        QCOMPARE(store.loadMacroIni(QStringLiteral("B")), (QStringList{"1,B", "1"}));
        QCOMPARE(p.files[0]->value("mouseMacroKey/0").toString(), QStringLiteral("A"));

        // A macro without a file.
        QVERIFY(!store.modifyMacroNameUpdateProfile(QStringLiteral("Missing"), QStringLiteral("C"), p.list()));
        QCOMPARE(p.files[1]->value("mouseMacroKey/0").toString(), QStringLiteral("Missing"));
        QVERIFY(!QFile::exists(path("macro/C.bin")));
    }

    // A rename that fails at the third profile is undone: the bindings of the first two go
    // back, the list and the old file stay, the new file goes. When the undo of the first
    // profile fails too, that profile stays bound to the new name, so the new file and its
    // list entry stay (no binding is left without its macro).
    void macroRenameRollback_data()
    {
        QTest::addColumn<bool>("oneOperation");  // renameMacro, or the older modifyMacroNameUpdateProfile
        QTest::addColumn<bool>("undoFails");
        QTest::newRow("rename, undone") << true << false;
        QTest::newRow("rename, undo fails") << true << true;
        QTest::newRow("bindings only, undone") << false << false;
        QTest::newRow("bindings only, undo fails") << false << true;
    }
    // Profiles p1 to p6 bind key 2 to Old, and the name list is {"Other", "Old"}. Each row checks
    // what stays on disk after the rename fails on p3.bin.
    void macroRenameRollback()
    {
        QFETCH(bool, oneOperation);
        QFETCH(bool, undoFails);
        MacroStore store(dir);
        NameListStore names(dir);
        QVERIFY(store.createMacroIni(QStringLiteral("Old"), 0));
        QVERIFY(store.saveMacroIni(QStringLiteral("Old"), {"1,A"}, 1));
        // The list for type 0 is the one renameMacro edits; modifyMacroNameUpdateProfile is
        // expected to leave it alone, so only the first two rows check it.
        QVERIFY(names.updataNameList(0, {"Other", "Old"}));
        Profiles p = openProfiles();
        for (int n = 0; n < 6; ++n) {
            p.files[n]->setValue("mouseKeyMatrix/2", QVariantList{4, 0, 2, 0});
            p.files[n]->setValue("mouseMacroKey/2", QStringLiteral("Old"));
        }
        p.syncAll();
        // Old.bin's bytes are kept to prove the old file is untouched and that a kept New.bin is a
        // copy of it.
        const QByteArray oldFile = readAll(path("macro/Old.bin"));
        {
            // p3.bin cannot be replaced; with undoFails, neither can p1.bin a second time.
            FailingRenames failing({{"p3.bin", {1, 2, 3}}, {"p1.bin", undoFails ? QList<int>{2} : QList<int>{}}});
            // An ignored message that never arrives also fails the test, so the warning about
            // p3.bin is required, not just allowed.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("p3.bin was not written"));
            if (undoFails)
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression("p1.bin was not written"));
            // The FailingRenames scope ends after this call, so all reads below use the real
            // system calls.
            QVERIFY(oneOperation ? !store.renameMacro(QStringLiteral("Old"), QStringLiteral("New"), p.list())
                                 : !store.modifyMacroNameUpdateProfile(QStringLiteral("Old"), QStringLiteral("New"), p.list()));
        }
        for (int n = 1; n <= 6; ++n) {
            const QString bound = DiskSettings(path(QStringLiteral("setting/p%1.bin").arg(n))).value("mouseMacroKey/2").toString();
            // Only p1 keeps the new name, and only when its undo failed. p2 was undone, and p3 was
            // never written.
            QCOMPARE(bound, n == 1 && undoFails ? QStringLiteral("New") : QStringLiteral("Old"));
        }
        QCOMPARE(readAll(path("macro/Old.bin")), oldFile);
        // New.bin stays exactly when p1 is still bound to New, holding the same bytes as Old.bin.
        QCOMPARE(QFile::exists(path("macro/New.bin")), undoFails);
        if (undoFails)
            QCOMPARE(readAll(path("macro/New.bin")), oldFile);
        if (oneOperation)
            QCOMPARE(strings(names.getNameList(0)), undoFails ? (QStringList{"Other", "Old", "New"}) : (QStringList{"Other", "Old"}));
        // The rename record is removed in every row, whether or not the undo worked.
        QVERIFY(!QFile::exists(store.intentPath()));
        QCOMPARE(listing(path("macro")), undoFails ? (QStringList{"New.bin", "Old.bin"}) : QStringList{"Old.bin"});
        // No temporary "*.tmp-*" file is left in the settings folder by the failed replacements.
        QCOMPARE(listing(path("setting")).filter(".tmp-"), QStringList());
    }

    // A rename record left by a run that was killed half-way is completed at the next start;
    // one that does not describe such a state (brought by a synced folder or a backup put back)
    // would delete a macro and move its buttons: it is set aside with a warning, and every
    // macro file, the list and every binding stay as they are.
    void interruptedRenameRecords_data()
    {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("newFile");   // the file of the new name: "", "own" (another macro's) or "link" (the old file's)
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<bool>("completed");
        const QByteArray toOther = "[pending]\nop=rename\nname=M\nnewName=Other\n";
        QTest::newRow("new name is a listed macro") << QStringList{"M", "Other"} << "own" << toOther << false;
        QTest::newRow("new name is an unlisted leftover") << QStringList{"M"} << "own" << toOther << false;
        QTest::newRow("new name listed, without a file") << QStringList{"Other", "M"} << "" << toOther << false;
        QTest::newRow("new name a listed second name") << QStringList{"Other", "M"} << "link" << toOther << false;
        QTest::newRow("unknown operation") << QStringList{"M"} << "" << QByteArray("[pending]\nop=move\nname=M\n") << false;
        QTest::newRow("killed before the second name") << QStringList{"M"} << "" << toOther << true;
        QTest::newRow("killed after the second name") << QStringList{"M"} << "link" << toOther << true;
        QTest::newRow("killed after listing it") << QStringList{"M", "Other"} << "link" << toOther << true;
    }
    // Sets up macro M bound on key 3 in p1 to p6, an optional file for Other (its own macro or a
    // hard link to M.bin), and a given name list. A rename record is then written and
    // finishInterrupted runs. It either completes the rename to Other or sets the record aside and
    // changes nothing.
    void interruptedRenameRecords()
    {
        QFETCH(QStringList, listed);
        QFETCH(QString, newFile);
        QFETCH(QByteArray, record);
        QFETCH(bool, completed);
        MacroStore store(dir);
        NameListStore names(dir);
        QVERIFY(store.createMacroIni(QStringLiteral("M"), 0));
        QVERIFY(store.saveMacroIni(QStringLiteral("M"), {"1,M"}, 1));
        if (newFile == QLatin1String("own")) {
            QVERIFY(store.createMacroIni(QStringLiteral("Other"), 0));
            QVERIFY(store.saveMacroIni(QStringLiteral("Other"), {"1,O"}, 1));
        } else if (newFile == QLatin1String("link")) {
            // The hard link gives M.bin a second name, Other.bin, with the same content, as a
            // rename leaves it after linking the new name.
            QCOMPARE(::link(QFile::encodeName(path("macro/M.bin")).constData(), QFile::encodeName(path("macro/Other.bin")).constData()), 0);
        }
        QVERIFY(names.updataNameList(0, listed));
        {
            Profiles p = openProfiles();
            for (int n = 0; n < 6; ++n) {
                p.files[n]->setValue("mouseKeyMatrix/3", QVariantList{4, 0, 3, 0});
                p.files[n]->setValue("mouseMacroKey/3", QStringLiteral("M"));
            }
            p.syncAll();
        }
        // The record is placed where the store looks for it, with bytes taken from the row.
        writeFile(store.intentPath(), record);
        const QByteArray mBefore = readAll(path("macro/M.bin"));
        const QByteArray otherBefore = readAll(path("macro/Other.bin"));
        // Only rows that must be set aside expect this warning, which ends with the ".damaged"
        // name.
        if (!completed)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("pending: .*the record was not followed, no macro was changed, "
                                                                  "and it was set aside as .*pending.damaged$"));
        // Every other warning now fails the test, so a completed rename must finish without any
        // warning.
        QTest::failOnWarning(QRegularExpression("."));
        {
            Profiles p = openProfiles();
            // finishInterrupted returns true both when it completes the rename and when it sets
            // the record aside.
            QVERIFY(store.finishInterrupted(p.list(), p.defaults.get()));
        }
        QVERIFY(!QFile::exists(store.intentPath()));
        // A record that is set aside keeps its exact bytes under intentPath() + ".damaged".
        QCOMPARE(QFile::exists(store.intentPath() + ".damaged"), !completed);
        if (!completed)
            QCOMPARE(readAll(store.intentPath() + ".damaged"), record);
        const QString boundTo = completed ? QStringLiteral("Other") : QStringLiteral("M");
        for (int n = 1; n <= 6; ++n) {
            DiskSettings profile(path(QStringLiteral("setting/p%1.bin").arg(n)));
            QCOMPARE(profile.value("mouseMacroKey/3").toString(), boundTo);
            // The matrix of key 3 is never changed, whether the binding moved or not.
            QCOMPARE(profile.value("mouseKeyMatrix/3").toStringList(), (QStringList{"4", "0", "3", "0"}));
        }
        // A one-name list is stored with the sentinel appended, as the nameLists rows show; it is
        // dropped here so the checks see only the real names.
        QStringList after = strings(names.getNameList(0));
        if (after.size() == 2 && after[1] == NameListStore::sentinel)
            after.removeLast();
        // A completed rename leaves only Other in the list, removes M.bin, and puts M's old
        // content in Other.bin.
        if (completed) {
            QCOMPARE(after, QStringList{"Other"});
            QVERIFY(!QFile::exists(path("macro/M.bin")));
            QCOMPARE(readAll(path("macro/Other.bin")), mBefore);
        } else {
            QCOMPARE(after, listed);
            QCOMPARE(readAll(path("macro/M.bin")), mBefore);
            QCOMPARE(readAll(path("macro/Other.bin")), otherBefore);
            // An unfollowed record neither creates nor removes Other.bin.
            QCOMPARE(QFile::exists(path("macro/Other.bin")), !newFile.isEmpty());
        }
    }

    // Only entries 3 and 9 in p1 to p6 count as bound to M. Entry 3 takes the defaults' matrix {0,
    // 0, 244, 0}. Entry 9 has no entry in the defaults, so it is removed. Entries 4 to 7 and all
    // of p7 to p10 stay as written.
    void macroUnbind()
    {
        MacroStore store(dir);
        {
            Profiles p = openProfiles();
            p.defaults->setValue("mouseKeyMatrix/3", QVariantList{0, 0, 244, 0});
            p.defaults->setValue("mouseKeyMatrix/4", QVariantList{0, 0, 243, 0});
            p.defaults->setValue("mouseKeyMatrix/5", QVariantList{5, 0, 1, 0});
            for (int n = 0; n < 10; ++n) {
                IniFile *f = p.files[n].get();
                f->setValue("mouseKeyMatrix/3", QVariantList{4, 0, 3, 0});   // bound to M
                f->setValue("mouseMacroKey/3", QStringLiteral("M"));
                f->setValue("mouseKeyMatrix/4", QVariantList{4, 1, 4, 0});   // bound to m
                f->setValue("mouseMacroKey/4", QStringLiteral("m"));
                f->setValue("mouseKeyMatrix/5", QVariantList{0, 0, 5, 0});   // not a macro entry
                f->setValue("mouseMacroKey/5", QStringLiteral("M"));
                f->setValue("mouseKeyMatrix/6", QVariantList{4, 0});         // too short
                f->setValue("mouseKeyMatrix/7", QStringLiteral("4"));        // not a list
                f->setValue("mouseKeyMatrix/9", QVariantList{4, 0, 3, 0});   // M, no factory entry
            }
            p.syncAll();
            // The call runs while the Profiles object is alive, before the profiles are destroyed
            // and the disk is read.
            store.deleteMacroUpdateProfile(QStringLiteral("M"), p.list(), p.defaults.get());
        }
        for (int n = 1; n <= 10; ++n) {
            DiskSettings fresh(path(QStringLiteral("setting/p%1.bin").arg(n)));
            // Only p1 to p6 are handled; p7 to p10 keep their bound matrix and entry 9.
            const bool visited = n <= 6;
            const QStringList reset{"0", "0", "244", "0"}, bound{"4", "0", "3", "0"};
            QCOMPARE(strings(StoreFiles::toList(fresh.value("mouseKeyMatrix/3"))), visited ? reset : bound);
            QCOMPARE(fresh.contains("mouseKeyMatrix/9"), !visited);
            // The macro name entry itself is not cleared; only the matrix changes.
            QCOMPARE(fresh.value("mouseMacroKey/3").toString(), QStringLiteral("M"));  // left as it is
            QCOMPARE(strings(StoreFiles::toList(fresh.value("mouseKeyMatrix/4"))), (QStringList{"4", "1", "4", "0"}));
            QCOMPARE(strings(StoreFiles::toList(fresh.value("mouseKeyMatrix/5"))), (QStringList{"0", "0", "5", "0"}));
            QCOMPARE(strings(StoreFiles::toList(fresh.value("mouseKeyMatrix/6"))), (QStringList{"4", "0"}));
            QCOMPARE(fresh.value("mouseKeyMatrix/7").toString(), QStringLiteral("4"));
        }
    }

    // ---- import and export ----

    void macroImport()
    {
        // Imports copy an exchange file into macro/<name>.bin byte for byte.
        MacroStore store(dir);
        const QByteArray exchange("[config]\nindex=0\ntotal=1\nrepeat=2\ndid=-1\n\n[macro]\n0=\"1,A\"\n");
        writeFile(path("in.mc"), exchange);
        // An empty source path, as from a cancelled dialog, fails and creates no file.
        QVERIFY(!store.loadMacroFile(QStringLiteral("Imp"), QString()));   // dialog cancelled
        QVERIFY(!QFile::exists(path("macro/Imp.bin")));
        QVERIFY(store.loadMacroFile(QStringLiteral("Imp"), path("in.mc")));
        QCOMPARE(readAll(path("macro/Imp.bin")), exchange);
        // The child reads the imported file as one event "1,A" with repeat 2.
        QCOMPARE(inChild({"loadMacroIni", dir, "Imp"}), (QStringList{"1,A", "2"}));

        // An existing macro is kept, and the import still reports success.
        writeFile(path("other.mc"), "[config]\ntotal=0\nrepeat=9\n");
        // A second import onto an existing macro keeps the old file unchanged and still returns
        // true.
        QVERIFY(store.loadMacroFile(QStringLiteral("Imp"), path("other.mc")));
        QCOMPARE(readAll(path("macro/Imp.bin")), exchange);

        // A copy that fails leaves no macro file and no temporary file behind.
        const QStringList before = listing(path("macro"));
        // A missing source and a directory as source both fail, and the macro folder listing stays
        // as it was.
        QVERIFY(!store.loadMacroFile(QStringLiteral("Bad"), path("no-such.mc")));
        QDir().mkpath(path("a-directory.mc"));
        QVERIFY(!store.loadMacroFile(QStringLiteral("Bad"), path("a-directory.mc")));
        QCOMPARE(listing(path("macro")), before);
    }

    // Exports copy macro/<name>.bin byte for byte onto the chosen path, replacing what is there.
    void macroExport()
    {
        MacroStore store(dir);
        QVERIFY(store.createMacroIni(QStringLiteral("Exp"), 0));
        QVERIFY(store.saveMacroIni(QStringLiteral("Exp"), {"1,A", "2,A"}, 1));
        // An empty target path, as from a cancelled dialog, fails.
        QVERIFY(!store.saveMacroFile(QStringLiteral("Exp"), QString()));  // dialog cancelled

        const QString out = tmp->path() + QStringLiteral("/out/exported.mc");
        QDir().mkpath(QFileInfo(out).absolutePath());
        writeFile(out, "old content");
        // The old content of the target is replaced by the macro file's bytes.
        QVERIFY(store.saveMacroFile(QStringLiteral("Exp"), out));
        QCOMPARE(readAll(out), readAll(store.macroFilePath(QStringLiteral("Exp"))));

        // A missing macro or a failing copy leaves the existing file alone.
        writeFile(out, "old content");
        QVERIFY(!store.saveMacroFile(QStringLiteral("Missing"), out));
        // A directory named Dir.bin stands where a macro file would be, so the export's source
        // cannot be read.
        QDir().mkpath(path("macro/Dir.bin"));  // a "macro file" that cannot be read
        QVERIFY(!store.saveMacroFile(QStringLiteral("Dir"), out));
        QCOMPARE(readAll(out), QByteArray("old content"));
        // The failed exports leave no temporary file beside the target.
        QCOMPARE(listing(QFileInfo(out).absolutePath()), QStringList{"exported.mc"});
    }

    // replaceWithCopy returns true only when the target ends up with the source's bytes.
    void replaceWithCopy()
    {
        writeFile(path("src"), "new");
        writeFile(path("dst"), "old");
        QVERIFY(StoreFiles::replaceWithCopy(path("src"), path("dst")));
        QCOMPARE(readAll(path("dst")), QByteArray("new"));
        // Copying a file onto itself succeeds and keeps its content.
        QVERIFY(StoreFiles::replaceWithCopy(path("dst"), path("dst")));
        QCOMPARE(readAll(path("dst")), QByteArray("new"));
        QVERIFY(!StoreFiles::replaceWithCopy(path("missing"), path("dst")));
        // The setting folder is used as a source that cannot be read as a file.
        QVERIFY(!StoreFiles::replaceWithCopy(path("setting"), path("dst")));   // unreadable source
        // A target in a folder that does not exist fails, and the folder is not created.
        QVERIFY(!StoreFiles::replaceWithCopy(path("src"), path("no/such/dir/dst")));
        QCOMPARE(readAll(path("dst")), QByteArray("new"));
        // Only the files written here and the two folders from init exist, so no temporary file
        // and no "no" folder were left.
        QCOMPARE(listing(dir), (QStringList{"dst", "macro", "setting", "src"}));
    }

    // A file of the target's name that appears while the copy is made (another program, a
    // second instance) is never replaced: with hard links the second name cannot take an
    // existing one, and without them the copy checks again just before its rename.
    void copyIfAbsentNeverReplacesAFileThatAppeared_data()
    {
        QTest::addColumn<int>("linkError");  // 0: the system's link; else what link() answers
        QTest::newRow("hard links") << 0;
        QTest::newRow("no hard links") << int(EPERM);
    }
    // The fake file system creates the target the first time the copy calls fsync, as another
    // program might. Its link either goes to the system or fails with the row's errno, which
    // forces the path without hard links.
    void copyIfAbsentNeverReplacesAFileThatAppeared()
    {
        QFETCH(int, linkError);
        class AppearsMeanwhile : public FileSystem
        {
        public:
            QString target;
            int error = 0;
            AppearsMeanwhile() { FileSystem::install(this); }
            ~AppearsMeanwhile() override { FileSystem::install(nullptr); }
            int fsync(int fd) override
            {
                QFile theirs(target);
                // The target is written only if absent, so later fsync calls cannot overwrite
                // "theirs".
                if (!theirs.exists() && theirs.open(QIODevice::WriteOnly))
                    theirs.write("theirs");
                theirs.close();
                return FileSystem::fsync(fd);
            }
            int link(const QByteArray &from, const QByteArray &to) override
            {
                if (error == 0)
                    return FileSystem::link(from, to);
                errno = error;
                return -1;
            }
        };
        writeFile(path("src"), "ours");
        {
            AppearsMeanwhile fs;
            fs.target = path("macro/new.bin");
            fs.error = linkError;
            // The copy reports failure because the target now exists.
            QVERIFY(!StoreFiles::copyIfAbsent(path("src"), path("macro/new.bin")));
        }
        // The file that appeared keeps its own content, and no temporary file is left in the
        // folder.
        QCOMPARE(readAll(path("macro/new.bin")), QByteArray("theirs"));
        QCOMPARE(listing(path("macro")), QStringList{"new.bin"});
    }

    // A source that is not a regular file, or is over the limit, is refused by both copies
    // before a byte reaches the target: an imported "file" could be /dev/zero or a FIFO.
    void copiesTakeOnlyRegularFilesWithinTheLimit_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("regular file") << "regular" << true;
        QTest::newRow("link to a regular file") << "link" << true;
        QTest::newRow("file of exactly the limit") << "limit" << true;
        QTest::newRow("link to /dev/zero") << "zero" << false;
        QTest::newRow("FIFO") << "fifo" << false;
        QTest::newRow("directory") << "directory" << false;
        QTest::newRow("one byte over the limit") << "over" << false;
        QTest::newRow("2 MiB") << "2mib" << false;
    }
    // Builds the source for each row, then runs both copies under a file size cap of 8 MiB.
    // Accepted sources must arrive byte for byte; refused ones must leave p1.bin at "old" and
    // p2.bin absent.
    void copiesTakeOnlyRegularFilesWithinTheLimit()
    {
        QFETCH(QString, kind);
        QFETCH(bool, accepted);
        // The size limit passed to both copies and used for the boundary rows.
        const qint64 limit = StoreFiles::maxProfileBytes;
        const QString source = path("in.pf");
        // The "link" row makes a symbolic link to a real file, which counts as a regular source.
        if (kind == "regular" || kind == "link") {
            writeFile(path("real.pf"), "[mouse]\nreportRate=2\n");
            QVERIFY(kind == "regular" ? QFile::copy(path("real.pf"), source) : QFile::link(path("real.pf"), source));
        } else if (kind == "limit" || kind == "over" || kind == "2mib") {
            // The three sizes are exactly the limit (accepted), the limit plus one, and 2 MiB.
            const qint64 size = kind == "limit" ? limit : kind == "over" ? limit + 1 : 2 * 1024 * 1024;
            writeFile(source, QByteArray(size, 'x'));
        } else if (kind == "zero") {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), source));
        } else if (kind == "fifo") {
            // A FIFO with no writer; reading it would wait for data that never comes.
            QCOMPARE(::mkfifo(QFile::encodeName(source).constData(), 0600), 0);
        } else {
            QVERIFY(QDir().mkpath(source));
        }

        // p1.bin is the target that replaceWithCopy must leave as "old" on refusal.
        writeFile(path("setting/p1.bin"), "old");
        // Should the refusal break, /dev/zero must not fill the disk: writes stop at 8 MiB.
        struct rlimit before;
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
        // Only the soft limit is lowered to 8 MiB; the hard limit keeps its old value, so the
        // setrlimit call that restores it is allowed.
        const struct rlimit capped = {8 * 1024 * 1024, before.rlim_max};
        // With SIGXFSZ ignored, a write past the cap fails with an error instead of ending the
        // whole test process.
        const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &capped), 0);
        QString error;
        // The limits are restored right after the two calls, before any QCOMPARE can return early
        // with the cap still in place.
        const bool replaced = StoreFiles::replaceWithCopy(source, path("setting/p1.bin"), limit, &error);
        const bool copied = StoreFiles::copyIfAbsent(source, path("setting/p2.bin"), limit);
        ::setrlimit(RLIMIT_FSIZE, &before);
        ::signal(SIGXFSZ, previousHandler);
        QCOMPARE(replaced, accepted);
        QCOMPARE(copied, accepted);
        if (accepted) {
            QCOMPARE(readAll(path("setting/p1.bin")), readAll(source));
            QCOMPARE(readAll(path("setting/p2.bin")), readAll(source));
        } else {
            // A refusal must explain itself as either not a regular file or larger than the limit.
            QVERIFY2(error.contains("regular file") || error.contains("larger than"), qPrintable(error));
            QCOMPARE(readAll(path("setting/p1.bin")), QByteArray("old"));
            QVERIFY(!QFileInfo::exists(path("setting/p2.bin")));
        }
        // No temporary file is left in the settings folder by either copy.
        QCOMPARE(listing(path("setting")), (accepted ? QStringList{"p1.bin", "p2.bin"} : QStringList{"p1.bin"}));

        // The macro import refuses the same sources.
        MacroStore store(dir);
        // The cap and the ignored signal are set again around the import, for the same reason as
        // above.
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &capped), 0);
        ::signal(SIGXFSZ, SIG_IGN);
        const bool imported = store.loadMacroFile(QStringLiteral("Imp"), source);
        ::setrlimit(RLIMIT_FSIZE, &before);
        ::signal(SIGXFSZ, previousHandler);
        QCOMPARE(imported, accepted);
        QCOMPARE(QFileInfo::exists(store.macroFilePath(QStringLiteral("Imp"))), accepted);
    }

    void qt4ListConversion_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("plain string") << QVariant(QStringLiteral("Macro_0")) << QStringList();
        QTest::newRow("number") << QVariant(0) << QStringList();
        QTest::newRow("invalid") << QVariant() << QStringList();
        QTest::newRow("string list") << QVariant(QStringList{"a", "b"}) << QStringList{"a", "b"};
        QTest::newRow("variant list") << QVariant(QVariantList{1, "x"}) << QStringList{"1", "x"};
    }
    // toList gives a list only for string lists and variant lists; a plain string, a number or an
    // invalid value gives an empty list.
    void qt4ListConversion()
    {
        QFETCH(QVariant, value);
        QFETCH(QStringList, expected);
        QCOMPARE(strings(StoreFiles::toList(value)), expected);
    }

    // ---- name lists ----

    void nameLists_data()
    {
        QTest::addColumn<uint>("type");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QStringList>("read");
        QTest::addColumn<QByteArray>("line");
        // Type 0 is stored under macroName. A single name gets "loadervintor" appended, so it
        // reads back as two.
        QTest::newRow("one item gets the sentinel") << 0u << QStringList{"Macro_0"}
            << QStringList{"Macro_0", "loadervintor"} << QByteArray("macroName=Macro_0, loadervintor");
        QTest::newRow("two items as they are") << 0u << QStringList{"A", "B"} << QStringList{"A", "B"}
            << QByteArray("macroName=A, B");
        // A list that already ends with the sentinel gets no second one. Type 2 is stored under
        // profileName.
        QTest::newRow("sentinel at the end of three") << 2u
            << QStringList{"Standard0", "Work1", "loadervintor"}
            << QStringList{"Standard0", "Work1", "loadervintor"} << QByteArray("profileName=");
        // A name containing ", " is written quoted, so it is not split into two names when read
        // back.
        QTest::newRow("comma in a name") << 0u << QStringList{"a, b", "c"} << QStringList{"a, b", "c"}
            << QByteArray("\"a, b\"");
        QTest::newRow("non-ASCII") << 2u << QStringList{"标准0"} << QStringList{"标准0", "loadervintor"}
            << QByteArray("profileName=");
        // Type 1 writes into a "gun" group.
        QTest::newRow("gun names") << 1u << QStringList{"AKM", "M416"} << QStringList{"AKM", "M416"}
            << QByteArray("[gun]");
        // Type 3 is stored under selectGun and gets the sentinel like the other one-name lists.
        QTest::newRow("selected guns") << 3u << QStringList{"2"} << QStringList{"2", "loadervintor"}
            << QByteArray("selectGun=2, loadervintor");
    }
    // Each row writes through one store, checks that the raw file contains the expected text, and
    // reads back both through a new store in this process and through a child process.
    void nameLists()
    {
        QFETCH(uint, type);
        QFETCH(QStringList, written);
        QFETCH(QStringList, read);
        QFETCH(QByteArray, line);
        QVERIFY(NameListStore(dir).updataNameList(type, written));
        QVERIFY(readAll(path("setting/name.bin")).contains(line));
        QCOMPARE(strings(NameListStore(dir).getNameList(type)), read);
        QCOMPARE(inChild({"getNameList", dir, QString::number(type)}), read);
    }

    // An unknown type returns true but writes nothing. An empty list removes its key, and the
    // other types' keys are left in place.
    void nameListRemovalAndOtherTypes()
    {
        NameListStore store(dir);
        QVERIFY(store.updataNameList(7, {"x", "y"}));
        QVERIFY(!QFile::exists(store.nameFilePath()));   // nothing written for an unknown type
        QVERIFY(store.updataNameList(0, {"A", "B"}));
        QVERIFY(store.updataNameList(2, {"Standard0"}));
        QVERIFY(store.updataNameList(0, {}));
        DiskSettings fresh(store.nameFilePath());
        QVERIFY(!fresh.contains("macro/macroName"));
        QVERIFY(fresh.contains("profile/profileName"));
        QCOMPARE(store.getNameList(0), QVariantList());
        QCOMPARE(store.getNameList(7), QVariantList());
        // The type may be given as the text "2"; the one profile name plus the sentinel makes two
        // items.
        QCOMPARE(store.getNameList(QStringLiteral("2")).size(), 2);   // type given as text
    }

    // A value that is a single string, an empty value and a missing key all read as an empty list.
    void nameListPlainValueIsNoList()
    {
        writeFile(path("setting/name.bin"), "[macro]\nmacroName=Macro_0\n[profile]\nprofileName=\n");
        QCOMPARE(NameListStore(dir).getNameList(0), QVariantList());
        QCOMPARE(NameListStore(dir).getNameList(2), QVariantList());
        QCOMPARE(NameListStore(dir).getNameList(1), QVariantList());   // missing key
    }

    // ---- gun data ----

    void gunDataWithoutFile()
    {
        // Without gun/gunData.bin, saves and renames fail without creating the file, and reads
        // return empty results.
        GunStore store(dir);
        const QStringList before = listing(dir);
        QVERIFY(!store.mouseSaveGundata(2, {"AKM", "L-Click", 10, 0, 12, 0}));
        QVERIFY(!store.modifyGundata(1, {"N", "L-Click", 10, 0, 12, 0, "2"}));
        QCOMPARE(store.getGunData(2), QVariantList());
        QCOMPARE(store.getGunDataKey(), QStringList());
        QCOMPARE(listing(dir), before);
    }

    void gunDataRecords()
    {
        writeFile(path("gun/gunData.bin"), "[gunData]\n0=M416, L-Click, 10, 0, 10, 0\n");
        GunStore store(dir);
        // Values beyond the sixth are dropped; the record holds six values.
        QVERIFY(store.mouseSaveGundata(2, {"AKM", "L-Click", 10, 0, 12, 0, "ignored"}));
        const QStringList akm{"AKM", "L-Click", "10", "0", "12", "0"};
        QCOMPARE(strings(GunStore(dir).getGunData(2)), akm);
        // Values read back as QStrings, even where numbers were saved, and the key may be given as
        // text.
        QCOMPARE(GunStore(dir).getGunData(QStringLiteral("2")).at(2).typeId(), QMetaType::QString);
        QCOMPARE(inChild({"getGunData", dir, "2"}), akm);
        // Keys come back as strings; here the existing record 0 and the new record 2.
        QCOMPARE(store.getGunDataKey(), (QStringList{"0", "2"}));
        QCOMPARE(store.getGunData(5), QVariantList());

        // Too few values: nothing written.
        QVERIFY(!store.mouseSaveGundata(3, {"A", "B", 1, 0, 2}));
        QVERIFY(!store.getGunDataKey().contains("3"));

        // Rename (type 1): old record gone, five values under the new name.
        QVERIFY(store.modifyGundata(1, {"Scar", "L-Click", 9, 0, 7, 3, "2"}));
        QCOMPARE(strings(store.getGunData(QStringLiteral("Scar"))), (QStringList{"L-Click", "9", "0", "7", "3"}));
        QCOMPARE(store.getGunData(2), QVariantList());
        // A rename with six values is refused and no record "X" appears.
        QVERIFY(!store.modifyGundata(1, {"X", "L-Click", 9, 0, 7, 3}));   // needs seven values
        QVERIFY(!store.getGunDataKey().contains("X"));
        // Type 4 is unknown and removes nothing.
        QVERIFY(!store.modifyGundata(4, {"Scar"}));
        QVERIFY(store.getGunDataKey().contains("Scar"));
        // Type 0 deletes the named record, leaving only record 0.
        QVERIFY(store.modifyGundata(0, {"Scar"}));
        QCOMPARE(store.getGunDataKey(), QStringList{"0"});
    }

    // A name that addresses the group itself must not wipe or shadow the records.
    void gunDataNameOfNoRecord_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        QTest::newRow("slash") << QStringLiteral("/");
        QTest::newRow("slashes") << QStringLiteral("//");
    }
    // The empty name, "/" and "//" are refused as a record to delete, the old key of a rename, a
    // new name and a save key. The file stays byte for byte as written.
    void gunDataNameOfNoRecord()
    {
        QFETCH(QString, name);
        const QByteArray content("[gunData]\n0=M416, L-Click, 10, 0, 10, 0\n1=AKM, L-Click, 10, 0, 10, 0\n");
        writeFile(path("gun/gunData.bin"), content);
        GunStore store(dir);
        QVERIFY(!store.modifyGundata(0, {name}));
        QVERIFY(!store.modifyGundata(1, {"New", "L-Click", 9, 0, 7, 3, name}));
        QVERIFY(!store.modifyGundata(1, {name, "L-Click", 9, 0, 7, 3, "0"}));
        QVERIFY(!store.mouseSaveGundata(name, {"AKM", "L-Click", 10, 0, 12, 0}));
        QCOMPARE(store.getGunData(name), QVariantList());
        QCOMPARE(readAll(path("gun/gunData.bin")), content);
    }

    // A record holding one plain value instead of a list reads as empty.
    void gunDataPlainValueIsNoList()
    {
        writeFile(path("gun/gunData.bin"), "[gunData]\n0=M416\n");
        QCOMPARE(GunStore(dir).getGunData(0), QVariantList());
    }

    // Reads give defaults for missing keys: XYSensitive 4 and selectGun an empty string.
    void xySensitiveAndSelectGun()
    {
        {
            IniFile profile(path("setting/p1.bin"));
            QCOMPARE(GunStore::getXYSensitive(&profile, 1), QVariant(4));
            QCOMPARE(GunStore::getselectGun(&profile, 0), QVariant(QString()));
            GunStore::setXYSensitive(&profile, 1, 7);
            GunStore::setSelectGun(&profile, 0, QStringLiteral("AKM"));
            // The new value is visible at once through the same IniFile.
            QCOMPARE(GunStore::getXYSensitive(&profile, 1).toInt(), 7);
        }
        // By the time the block's IniFile is destroyed, the values are on disk.
        DiskSettings fresh(path("setting/p1.bin"));
        QCOMPARE(fresh.value("XYSensitive/1").toInt(), 7);
        // Only index 1 was set; index 0 was never written.
        QVERIFY(!fresh.contains("XYSensitive/0"));
        QCOMPARE(fresh.value("selectGun/0").toString(), QStringLiteral("AKM"));
        IniFile reopened(path("setting/p1.bin"));
        QCOMPARE(GunStore::getXYSensitive(&reopened, 0), QVariant(4));
        // A null profile reads the same default 4.
        QCOMPARE(GunStore::getXYSensitive(nullptr, 0), QVariant(4));
        GunStore::setSelectGun(nullptr, 0, 1);   // no profile: nothing to write, no crash
    }

    // ---- language strings ----

    void langStrings_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("gap reads empty") << "gap" << QStringList{"t0", "", "t2"};
        QTest::newRow("zero") << "zero" << QStringList();
        QTest::newRow("negative") << "negative" << QStringList();
        QTest::newRow("not a number") << "word" << QStringList();
        QTest::newRow("entries beyond total ignored") << "beyond" << QStringList{"a"};
        QTest::newRow("missing group") << "none" << QStringList();
        QTest::newRow("non-ASCII") << "keys" << QStringList{"\u25ba", "\u25c4", "\u25bc", "\u25b2", "宏编辑器", "\\"};
        QTest::newRow("unquoted commas") << "comma" << QStringList{"Hello, world", "a, b"};
    }
    // The test writes one language file with a group per row and reads it as language "Test".
    // Total sets the count. Missing entries inside the count read as empty, a total of zero, below
    // zero or not a number gives nothing, and entries past the total are ignored.
    void langStrings()
    {
        QFETCH(QString, group);
        QFETCH(QStringList, expected);
        // The non-ASCII entries are written as UTF-8 bytes, some quoted. The quoted pair of
        // backslashes must read back as a single backslash.
        writeFile(path("i18n/Test.ini"),
                  "[gap]\ntotal=3\n0=t0\n2=t2\n"
                  "[zero]\ntotal=0\n0=x\n"
                  "[negative]\ntotal=-2\n0=x\n"
                  "[word]\ntotal=three\n0=x\n"
                  "[beyond]\ntotal=1\n0=a\n1=b\n"
                  "[keys]\ntotal=6\n0=\xe2\x96\xba\n1=\xe2\x97\x84\n2=\"\xe2\x96\xbc\"\n3=\xe2\x96\xb2\n"
                  "4=\xe5\xae\x8f\xe7\xbc\x96\xe8\xbe\x91\xe5\x99\xa8\n5=\"\\\\\"\n"
                  "[comma]\ntotal=2\n0=Hello, world\n1=\"a, b\"\n");
        QCOMPARE(LangStore(dir).getLangStrings(group, QStringLiteral("Test")), expected);
    }

    void langMissingFile()
    {
        // A language with no file gives an empty list.
        QCOMPARE(LangStore(dir).getLangStrings(QStringLiteral("other"), QStringLiteral("Klingon")), QStringList());
    }

    // A switch to stage 1 ... 7 shows text stage-1 of "other", any other stage text 8; a
    // language with fewer texts shows the built-in one.
    void dpiSwitchText_data()
    {
        QTest::addColumn<int>("stage");
        QTest::addColumn<QString>("text");
        QTest::newRow("stage 1") << 1 << "S1";
        QTest::newRow("stage 3") << 3 << "档位 3";
        QTest::newRow("stage 5") << 5 << "S5";
        QTest::newRow("stage 6: none in the file") << 6 << "DPI Switch to";
        QTest::newRow("stage 0") << 0 << "DPI Switch to";
        QTest::newRow("stage 9") << 9 << "DPI Switch to";
    }
    // Five.ini has five texts in "other". Stage 1 to 5 map to texts 0 to 4: stage 3 gives index 2,
    // the Chinese text. Stage 6 needs index 5, which is missing. Stages 0 and 9 need index 7, also
    // missing. Both fall back to "DPI Switch to".
    void dpiSwitchText()
    {
        QFETCH(int, stage);
        QFETCH(QString, text);
        writeFile(path("i18n/Five.ini"), "[other]\ntotal=5\n0=S1\n1=S2\n2=\xe6\xa1\xa3\xe4\xbd\x8d 3\n3=S4\n4=S5\n");
        const QStringList other = LangStore(dir).getLangStrings(QStringLiteral("other"), QStringLiteral("Five"));
        QCOMPARE(LangStore::dpiSwitchText(other, stage), text);
        QStringList eight;
        for (int i = 1; i <= 8; ++i)
            eight << QStringLiteral("text %1").arg(i);
        // With eight texts, stage 1 to 7 picks eight[stage - 1], and any other stage picks
        // eight[7].
        QCOMPARE(LangStore::dpiSwitchText(eight, stage), stage >= 1 && stage <= 7 ? eight[stage - 1] : eight[7]);
    }
};

// "--child" as the first argument runs a single store read and exits before QTest sees the
// arguments. Otherwise the tests run as usual.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 1 && args[1] == QLatin1String("--child"))
        return runChild(args.mid(2));
    TstStores test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_stores.moc"
