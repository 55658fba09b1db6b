// Writes that fail for real, and writers killed half-way. Each case runs in a child process
// (this binary with --child) that limits its own file size (RLIMIT_FSIZE, SIGXFSZ ignored, so
// writes past the limit fail with EFBIG) or loses its rights on the folders (a read-only
// folder, also for root). The parent then compares every file of the modules tree byte for
// byte with what it was before.
#include "../stores/DiskRead.h"
#include "GunStore.h"
#include "IniFile.h"
#include "MacroStore.h"
#include "NameListStore.h"
#include "ProfileFiles.h"

#include <QDirIterator>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// ---- the child side ----

void dropRights()
{
    // Root passes every permission check; without its capabilities it meets them like anyone.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    syscall(SYS_capset, &header, data);
}

QList<IniFile *> profilesOf(ProfileFiles &files)
{
    QList<IniFile *> list;
    for (int n = 0; n < ProfileFiles::profileCount; ++n)
        list.append(files.profile(n));
    return list;
}

// One operation on the modules tree `dir`; prints "result=<bool>" for operations that have one.
int runOperation(const QString &op, const QString &dir)
{
    QTextStream out(stdout);
    ProfileFiles files(dir + QStringLiteral("/setting"));
    MacroStore macros(dir);
    const auto result = [&](bool ok) { out << "result=" << (ok ? "true" : "false") << Qt::endl; };
    if (op == QLatin1String("setData")) {
        files.setData(QStringLiteral("mouse/reportRate"), 2);
        out << "read=" << files.getData(QStringLiteral("mouse/reportRate"), false).toString() << Qt::endl;
    } else if (op == QLatin1String("setGlobalData")) {
        files.setGlobalData(QStringLiteral("common/language"), QStringLiteral("Klingon"));
        out << "read=" << files.getGlobalData(QStringLiteral("common/language")).toString() << Qt::endl;
    } else if (op == QLatin1String("storeKeyMatrix")) {
        QVariantList src;
        for (int i = 0; i < 64; ++i)
            src << i;
        files.storeKeyMatrix(src);
    } else if (op == QLatin1String("resetProfile")) {
        result(files.resetProfile(0));
    } else if (op == QLatin1String("loadProfile")) {
        result(files.replaceProfile(0, dir + QStringLiteral("/../exchange/in.pf")));
    } else if (op == QLatin1String("copyProfile")) {
        result(files.copyProfile(0, 4));
    } else if (op == QLatin1String("saveProfile")) {
        result(files.exportProfile(0, dir + QStringLiteral("/../exchange/out.pf")));
    } else if (op == QLatin1String("saveMacroFile")) {
        result(macros.saveMacroFile(QStringLiteral("M"), dir + QStringLiteral("/../exchange/out.mc")));
    } else if (op == QLatin1String("saveMacroIni")) {
        result(macros.saveMacroIni(QStringLiteral("M"), {QStringLiteral("1,B"), QStringLiteral("0,20"), QStringLiteral("2,B")}, 3));
    } else if (op == QLatin1String("createMacroIni")) {
        result(macros.createMacroIni(QStringLiteral("M"), 0));
    } else if (op == QLatin1String("renameMacro")) {
        result(macros.modifyMacroNameUpdateProfile(QStringLiteral("M"), QStringLiteral("N"), profilesOf(files)));
    } else if (op == QLatin1String("mouseSaveGundata")) {
        result(GunStore(dir).mouseSaveGundata(2, {"AKM", "L-Click", 12, 0, 30, 5}));
    } else if (op == QLatin1String("setXYSensitive")) {
        GunStore::setXYSensitive(files.current(), 0, 7);
    } else if (op == QLatin1String("updataNameList")) {
        result(NameListStore(dir).updataNameList(0, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    } else {
        return 2;
    }
    return 0;
}

// Creates macros, binds them in the six profiles, renames and deletes them through the
// store's one operations (as the pages call them), until it is killed.
int churnMacros(const QString &dir)
{
    ProfileFiles files(dir + QStringLiteral("/setting"));
    MacroStore macros(dir);
    NameListStore names(dir);
    const QList<IniFile *> profiles = profilesOf(files);
    const QString base = QStringLiteral("M%1_").arg(::getpid());
    QTextStream(stdout) << "churning" << Qt::endl;
    for (int i = 0;; ++i) {
        const QString name = base + QString::number(i), renamed = name + QStringLiteral("r");
        // A new macro as the editor makes one: its file, then the list, then the buttons.
        macros.createMacroIni(name, 0);
        macros.saveMacroIni(name, {QStringLiteral("1,A"), QStringLiteral("2,A")}, 1);
        QStringList list;
        for (const QVariant &v : names.getNameList(0))
            if (v.toString() != NameListStore::sentinel)
                list.append(v.toString());
        names.updataNameList(0, list << name);
        for (int p = 0; p < 6; ++p) {
            profiles[p]->setValue(QStringLiteral("mouseKeyMatrix/%1").arg(3 + p), QVariantList{4, 0, 3 + p, 0});
            profiles[p]->setValue(QStringLiteral("mouseMacroKey/%1").arg(3 + p), name);
            profiles[p]->sync();
        }
        macros.renameMacro(name, renamed, profiles);
        macros.deleteMacro(renamed, profiles, files.defaults());
    }
}

// ---- the parent side ----

QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(root).relativeFilePath(path), fileBytes(path));
    }
    return files;
}

void copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(source);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(source, target);
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                          | QFileDevice::ReadOther);
    }
}

void setWritable(const QStringList &dirs, bool writable)
{
    const QFileDevice::Permissions ro = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    for (const QString &d : dirs)
        QFile::setPermissions(d, writable ? ro | QFileDevice::WriteOwner : ro);
}

} // namespace

class TestFileFailures : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp;
    QString root;     // holds modules/ and exchange/
    QString modules;

    QProcess *child(const QStringList &args, QProcess &p) const
    {
        p.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child")} + args);
        return &p;
    }

private slots:
    void init()
    {
        tmp = std::make_unique<QTemporaryDir>();
        root = tmp->path();
        modules = root + QStringLiteral("/modules");
        copyTree(QStringLiteral(QUILLON_SHIPPED_MODULES), modules);
        QDir().mkpath(modules + QStringLiteral("/macro"));
        QDir().mkpath(root + QStringLiteral("/exchange"));
        // A macro bound in two profiles, an imported profile and exports that exist already.
        QVERIFY(MacroStore(modules).createMacroIni(QStringLiteral("M"), 0));
        QVERIFY(MacroStore(modules).saveMacroIni(QStringLiteral("M"), {QStringLiteral("1,A")}, 1));
        for (int n : {1, 2}) {
            IniFile p(modules + QStringLiteral("/setting/p%1.bin").arg(n));
            p.setValue(QStringLiteral("mouseMacroKey/3"), QStringLiteral("M"));
            QVERIFY(p.sync());
        }
        IniFile p5(modules + QStringLiteral("/setting/p5.bin"));
        p5.setValue(QStringLiteral("mouse/reportRate"), 1);  // so that a copy changes p1
        QVERIFY(p5.sync());
        QFile::copy(modules + QStringLiteral("/setting/p3.bin"), root + QStringLiteral("/exchange/in.pf"));
        IniFile in(root + QStringLiteral("/exchange/in.pf"));
        in.setValue(QStringLiteral("mouse/dpiCount"), 2);
        QVERIFY(in.sync());
        QFile out(root + QStringLiteral("/exchange/out.pf"));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("an export from last week\n");
        out.close();
        QFile::copy(root + QStringLiteral("/exchange/out.pf"), root + QStringLiteral("/exchange/out.mc"));
    }

    void cleanup()
    {
        setWritable({modules + "/setting", modules + "/macro", modules + "/gun", root + "/exchange"}, true);
    }

    void failedWritesKeepEveryFile_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("hasResult");
        const QList<QPair<const char *, bool>> ops{
            {"setData", false}, {"setGlobalData", false}, {"storeKeyMatrix", false},
            {"resetProfile", true}, {"loadProfile", true}, {"copyProfile", true}, {"saveProfile", true},
            {"saveMacroFile", true}, {"saveMacroIni", true}, {"createMacroIni", true}, {"renameMacro", true},
            {"mouseSaveGundata", true}, {"setXYSensitive", false}, {"updataNameList", true}};
        for (const auto &[op, hasResult] : ops) {
            // 0: the first byte fails; 40: the write stops part-way (every new file is longer).
            for (const char *failure : {"fsize:0", "fsize:40", "read-only"})
                QTest::addRow("%s %s", op, failure) << QString::fromLatin1(op) << QString::fromLatin1(failure) << hasResult;
        }
    }
    void failedWritesKeepEveryFile()
    {
        QFETCH(QString, op);
        QFETCH(QString, failure);
        QFETCH(bool, hasResult);
        const QMap<QString, QByteArray> before = snapshot(root);
        // The same operation without a failure changes something, so the case shows a write.
        {
            QTemporaryDir control;
            copyTree(root, control.path());
            QProcess p;
            child({QStringLiteral("run"), QStringLiteral("none"), op, control.path() + QStringLiteral("/modules")}, p);
            QVERIFY(p.waitForFinished(30000));
            QVERIFY2(snapshot(control.path()) != before, "the operation writes nothing when it works");
            if (hasResult)
                QVERIFY(p.readAllStandardOutput().contains("result=true"));
        }
        if (failure == QLatin1String("read-only"))
            setWritable({modules + "/setting", modules + "/macro", modules + "/gun", root + "/exchange"}, false);
        QProcess p;
        child({QStringLiteral("run"), failure, op, modules}, p);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const QByteArray out = p.readAllStandardOutput();
        const QByteArray err = p.readAllStandardError();

        const QMap<QString, QByteArray> after = snapshot(root);
        QCOMPARE(after.keys(), before.keys());  // nothing new, nothing gone, no temporary file left
        for (auto it = before.begin(); it != before.end(); ++it)
            QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key() + QStringLiteral(" changed")));
        if (hasResult)
            QVERIFY2(out.contains("result=false"), out.constData());
        else
            QCOMPARE(err.count("was not written"), 1);
        // What the process reads after the failure is what the file holds.
        if (out.contains("read=")) {
            const QString key = op == QLatin1String("setData") ? QStringLiteral("mouse/reportRate") : QStringLiteral("common/language");
            const QString file = op == QLatin1String("setData") ? QStringLiteral("p1.bin") : QStringLiteral("apConfig.bin");
            const QString onDisk = DiskSettings(modules + QStringLiteral("/setting/") + file).value(key).toString();
            QVERIFY2(out.contains("read=" + onDisk.toUtf8() + '\n'), out.constData());
        }
    }

    // A whole-file replacement puts a new file in place: whoever still has the old one open (or
    // linked) keeps reading the old bytes, and the new file is complete. An in-place
    // truncate-and-copy would change the old file under them.
    void replacementsPutANewFileInPlace()
    {
        ProfileFiles files(modules + QStringLiteral("/setting"));
        const QString p1 = modules + QStringLiteral("/setting/p1.bin");
        const QString keep = root + QStringLiteral("/p1.kept");
        const QByteArray old = fileBytes(p1);
        QVERIFY(::link(QFile::encodeName(p1).constData(), QFile::encodeName(keep).constData()) == 0);
        QVERIFY(files.resetProfile(0));
        QCOMPARE(fileBytes(keep), old);
        QCOMPARE(fileBytes(p1), fileBytes(modules + QStringLiteral("/setting/pD.bin")));
        // The same for an ordinary settings write.
        QFile::remove(keep);
        QVERIFY(::link(QFile::encodeName(p1).constData(), QFile::encodeName(keep).constData()) == 0);
        const QByteArray reset = fileBytes(p1);
        files.setData(QStringLiteral("mouse/reportRate"), 2);
        QCOMPARE(fileBytes(keep), reset);
        QCOMPARE(DiskSettings(p1).value(QStringLiteral("mouse/reportRate")).toInt(), 2);
    }

    // Writers killed at random moments while renaming and deleting bound macros. After each
    // kill, before anything repairs or completes anything: every file is whole, and every
    // button bound to a macro names a listed macro that has its file. The next start then
    // finds the old state or the new one (no macro under both names, nothing left to repair).
    // QUILLON_KILLS sets the number of kills (scripts/kill-loop runs a long loop).
    void killedMacroOperationsKeepEveryBinding()
    {
        const int kills = qEnvironmentVariableIsSet("QUILLON_KILLS") ? qEnvironmentVariableIntValue("QUILLON_KILLS") : 40;
        QRandomGenerator random(qEnvironmentVariableIntValue("QUILLON_KILL_SEED") + 8);
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        const auto restore = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
        const MacroStore store(modules);
        const NameListStore names(modules);
        int violations = 0, completed = 0, repaired = 0;
        for (int k = 0; k < kills; ++k) {
            QProcess p;
            child({QStringLiteral("churn"), modules}, p);
            QVERIFY(p.waitForReadyRead(30000));
            QThread::usleep(random.bounded(0, 500000));  // one round of the churn takes about 0.25 s
            p.kill();
            QVERIFY(p.waitForFinished(10000));

            QDirIterator it(modules, {QStringLiteral("*.bin")}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QVERIFY2(!IniFile(path).wasDamaged(), qPrintable(path + QStringLiteral(" is torn")));
            }
            const QStringList listed = [&] {
                QStringList list;
                for (const QVariant &v : names.getNameList(0))
                    list.append(v.toString());
                return list;
            }();
            const auto broken = [&](const QStringList &listed) {
                QStringList found;
                for (int n = 1; n <= 6; ++n) {
                    const IniFile profile(modules + QStringLiteral("/setting/p%1.bin").arg(n));
                    for (int b = 0; b < 16; ++b) {
                        const QVariantList entry = StoreFiles::toList(profile.value(QStringLiteral("mouseKeyMatrix/%1").arg(b)));
                        if (entry.size() < 3 || entry[0].toInt() != 4)
                            continue;
                        const QString name = StoreFiles::toText(profile.value(QStringLiteral("mouseMacroKey/%1").arg(entry[2].toInt())));
                        if (!listed.contains(name) || !QFile::exists(store.macroFilePath(name)))
                            found << QStringLiteral("p%1 button %2 -> %3").arg(n).arg(b).arg(name);
                    }
                }
                return found;
            };
            const QStringList before = broken(listed);
            if (!before.isEmpty())
                qWarning("kill %d: %s", k, qPrintable(before.join(QStringLiteral("; "))));
            violations += !before.isEmpty();

            // The next start.
            ProfileFiles files(modules + QStringLiteral("/setting"));
            completed += store.finishInterrupted(profilesOf(files), files.defaults());
            repaired += store.repairBindings(profilesOf(files), files.defaults());
            QVERIFY(!QFile::exists(store.intentPath()));
            QStringList after;
            for (const QVariant &v : names.getNameList(0))
                after.append(v.toString());
            QVERIFY(broken(after).isEmpty());
            for (const QString &name : after) {
                if (!name.endsWith(u'r'))
                    QVERIFY2(!after.contains(name + u'r') && !QFile::exists(store.macroFilePath(name + u'r')),
                             qPrintable(name + QStringLiteral(" is there under both names")));
            }
        }
        qInfo("kill loop: %d writers killed; %d left a binding without its listed macro before any repair; "
              "%d interrupted operations completed at the next start; %d bindings repaired",
              kills, violations, completed, repaired);
        QCOMPARE(violations, 0);
        QCOMPARE(repaired, 0);
    }
};

int main(int argc, char **argv)
{
    if (argc > 2 && qstrcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        const QStringList args = app.arguments().mid(2);
        if (args.value(0) == QLatin1String("churn"))
            return churnMacros(args.value(1));
        const QString failure = args.value(1);
        if (failure.startsWith(QLatin1String("fsize:"))) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlim_t limit = failure.mid(6).toULongLong();
            const rlimit r{limit, limit};
            setrlimit(RLIMIT_FSIZE, &r);
        } else if (failure == QLatin1String("read-only")) {
            dropRights();
        }
        return runOperation(args.value(2), args.value(3));
    }
    QCoreApplication app(argc, argv);
    TestFileFailures t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_file_failures.moc"
