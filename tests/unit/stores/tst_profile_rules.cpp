// The rules of automatic profiles: what reaches the file, what is matched, what a deleted
// profile takes with it, and that a failed or damaged file never loses the rules in force.
#include "DiskRead.h"
#include "FileSystem.h"
#include "ProfileRules.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

using Rule = ProfileRules::Rule;

namespace {
void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(content), content.size());
}

// Every rename onto the rules file fails as on a full disk while it lives.
class FullDisk : public FileSystem
{
public:
    FullDisk() { FileSystem::install(this); }
    ~FullDisk() override { FileSystem::install(nullptr); }
    int rename(const QByteArray &from, const QByteArray &to) override
    {
        if (to.endsWith("autoProfiles.bin")) {
            errno = ENOSPC;
            return -1;
        }
        return FileSystem::rename(from, to);
    }
};
} // namespace

class TstProfileRules : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> tmp;
    QString file;

private slots:
    void init()
    {
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
        file = tmp->filePath(QStringLiteral("autoProfiles.bin"));
    }

    void noFileMeansOffWithoutRules()
    {
        ProfileRules rules(file);
        QVERIFY(!rules.enabled());
        QCOMPARE(rules.defaultProfile(), ProfileRules::leaveAsIs);
        QVERIFY(rules.rules().isEmpty());
        QCOMPARE(rules.profileFor({QStringLiteral("firefox")}), ProfileRules::leaveAsIs);
        QVERIFY(!QFile::exists(file));  // reading writes nothing
    }

    // What one object writes is what QSettings reads from the file and what another finds.
    void writtenFileReadsBack()
    {
        ProfileRules rules(file);
        QVERIFY(rules.setRule(QStringLiteral("Firefox"), 2));
        QVERIFY(rules.setRule(QStringLiteral("org.gnome.Nautilus.desktop"), 4));
        QVERIFY(rules.setRule(QStringLiteral("FIREFOX"), 3));  // the same application
        QVERIFY(rules.setDefaultProfile(1));
        QVERIFY(rules.setEnabled(true));

        const DiskSettings disk(file);
        QCOMPARE(disk.value(QStringLiteral("autoProfiles/enabled")).toString(), QStringLiteral("true"));
        QCOMPARE(disk.value(QStringLiteral("autoProfiles/default")).toInt(), 1);
        QCOMPARE(disk.value(QStringLiteral("rules/size")).toInt(), 2);
        QCOMPARE(disk.value(QStringLiteral("rules/1/application")).toString(), QStringLiteral("Firefox"));
        QCOMPARE(disk.value(QStringLiteral("rules/1/profile")).toInt(), 3);
        QCOMPARE(disk.value(QStringLiteral("rules/2/application")).toString(), QStringLiteral("org.gnome.Nautilus.desktop"));
        QCOMPARE(disk.value(QStringLiteral("rules/2/profile")).toInt(), 4);

        QVERIFY(rules.removeRule(QStringLiteral("firefox")));
        QVERIFY(!rules.removeRule(QStringLiteral("firefox")));
        const ProfileRules again(file);
        QCOMPARE(again.rules(), (QList<Rule>{{QStringLiteral("org.gnome.Nautilus.desktop"), 4}}));
        QVERIFY(again.enabled());
        QCOMPARE(again.defaultProfile(), 1);
    }

    void refusedArguments()
    {
        ProfileRules rules(file);
        QVERIFY(!rules.setRule(QStringLiteral("game"), 6));
        QVERIFY(!rules.setRule(QStringLiteral("game"), -1));
        QVERIFY(!rules.setRule(QStringLiteral("  "), 1));
        QVERIFY(!rules.setDefaultProfile(6));
        QVERIFY(!QFile::exists(file));
    }

    void matching_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("profile");
        QTest::newRow("class, other case") << QStringList{QStringLiteral("STEAM")} << 1;
        QTest::newRow("desktop file id") << QStringList{QStringLiteral("org.kde.dolphin.desktop")} << 2;
        QTest::newRow("executable path") << QStringList{QStringLiteral("x"), QStringLiteral("/opt/game/bin/hl2_linux")} << 3;
        QTest::newRow("first rule wins") << QStringList{QStringLiteral("hl2_linux"), QStringLiteral("steam")} << 1;
        QTest::newRow("no rule: default") << QStringList{QStringLiteral("xterm")} << 5;
        QTest::newRow("part of a name is no match") << QStringList{QStringLiteral("steamwebhelper")} << 5;
        QTest::newRow("nothing known") << QStringList{} << 5;
    }
    void matching()
    {
        QFETCH(QStringList, names);
        QFETCH(int, profile);
        ProfileRules rules(file);
        QVERIFY(rules.setRule(QStringLiteral("steam"), 1));
        QVERIFY(rules.setRule(QStringLiteral("org.kde.Dolphin"), 2));
        QVERIFY(rules.setRule(QStringLiteral("hl2_linux"), 3));
        QVERIFY(rules.setDefaultProfile(5));
        QCOMPARE(rules.profileFor(names), profile);
    }

    // A deleted profile takes its rules along (and a default naming it), on disk too.
    void deletedProfileDropsItsRules()
    {
        ProfileRules rules(file);
        QVERIFY(rules.setRule(QStringLiteral("a"), 1));
        QVERIFY(rules.setRule(QStringLiteral("b"), 3));
        QVERIFY(rules.setRule(QStringLiteral("c"), 1));
        QVERIFY(rules.setDefaultProfile(3));
        const QByteArray before = fileBytes(file);
        QVERIFY(rules.keepOnly({0, 1, 2, 3}));
        QCOMPARE(fileBytes(file), before);  // nothing to drop: nothing written
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("rule for b is dropped")));
        QVERIFY(rules.keepOnly({0, 1, 2}));
        const ProfileRules again(file);
        QCOMPARE(again.rules(), (QList<Rule>{{QStringLiteral("a"), 1}, {QStringLiteral("c"), 1}}));
        QCOMPARE(again.defaultProfile(), ProfileRules::leaveAsIs);
    }

    // A failed write reports failure, and the file and the rules in force stay the old ones.
    void failedWriteKeepsOldRules()
    {
        ProfileRules rules(file);
        QVERIFY(rules.setRule(QStringLiteral("a"), 1));
        QVERIFY(rules.setEnabled(true));
        const QByteArray before = fileBytes(file);
        {
            FullDisk full;
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be written")));
            QVERIFY(!rules.setRule(QStringLiteral("b"), 2));
            QVERIFY(!rules.errorString().isEmpty());
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be written")));
            QVERIFY(!rules.setEnabled(false));
        }
        QCOMPARE(fileBytes(file), before);
        QCOMPARE(rules.rules(), (QList<Rule>{{QStringLiteral("a"), 1}}));
        QVERIFY(rules.enabled());
        QVERIFY(rules.setRule(QStringLiteral("b"), 2));  // space again
        QCOMPARE(ProfileRules(file).rules().size(), 2);
    }

    // A damaged file is kept aside; what could be read stays in force and the next change
    // writes a sound file.
    void damagedFileKeptAside()
    {
        const QByteArray damaged = "[autoProfiles]\nenabled=true\n[rules]\n1\\application=game\n1\\profile=2\n"
                                   "size=2\n2\\application=\"never closed\n";
        writeFile(file, damaged);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept in .*autoProfiles.bin.damaged$")));
        ProfileRules rules(file);
        QVERIFY(rules.wasDamaged());
        QCOMPARE(fileBytes(file + QStringLiteral(".damaged")), damaged);
        QVERIFY(rules.enabled());
        QCOMPARE(rules.profileFor({QStringLiteral("GAME")}), 2);
        QVERIFY(rules.setRule(QStringLiteral("other"), 4));
        const ProfileRules again(file);
        QVERIFY(!again.wasDamaged());
        QCOMPARE(again.rules(), (QList<Rule>{{QStringLiteral("game"), 2}, {QStringLiteral("other"), 4}}));
    }

    // A hand-edited file: rules without an application, with a profile out of range or for an
    // application already named are left out; a size beyond the rules reads what is there.
    void handWrittenFile()
    {
        writeFile(file, "[autoProfiles]\nenabled=1\ndefault=9\n[rules]\nsize=7\n"
                        "1\\application=a\n1\\profile=0\n"
                        "2\\application=\n2\\profile=1\n"
                        "3\\application=b\n3\\profile=6\n"
                        "4\\application=A\n4\\profile=2\n"
                        "5\\application=c\n5\\profile=x\n"
                        "6\\application=d\n6\\profile=5\n");
        const ProfileRules rules(file);
        QVERIFY(rules.enabled());
        QCOMPARE(rules.defaultProfile(), ProfileRules::leaveAsIs);
        QCOMPARE(rules.rules(), (QList<Rule>{{QStringLiteral("a"), 0}, {QStringLiteral("d"), 5}}));
    }

    // A file beyond the bounds (too many rules, a name too long, too many bytes) is read up to
    // them, its bytes are kept aside, and the file on disk is written anew with what was read.
    void overLimitFileReadUpToBounds_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("rulesRead");
        QTest::addColumn<QString>("lastRead");
        const auto rules = [](int count, int from = 1) {
            QByteArray out;
            for (int i = from; i < from + count; ++i)
                out += QByteArray::number(i) + "\\application=app" + QByteArray::number(i) + "\n"
                       + QByteArray::number(i) + "\\profile=" + QByteArray::number(i % 6) + "\n";
            return out;
        };
        const QByteArray head = "[autoProfiles]\nenabled=true\ndefault=2\n[rules]\n";
        const int over = ProfileRules::maxRules + 5;
        QTest::newRow("too many rules") << head + rules(over) + "size=" + QByteArray::number(over) + "\n"
                                        << ProfileRules::maxRules << QStringLiteral("app1000");
        QTest::newRow("a name too long")
            << head + rules(2) + "3\\application=" + QByteArray(ProfileRules::maxApplicationLength + 1, 'x')
                   + "\n3\\profile=1\n" + rules(1, 4) + "size=4\n"
            << 3 << QStringLiteral("app4");
        // Keys of no use after the rules fill the file beyond the bound; the lines beyond it
        // are never read, the file written anew holds none of them.
        QByteArray junk = "[other]\n";
        for (int i = 0; junk.size() <= ProfileRules::maxFileBytes; ++i)
            junk += "key" + QByteArray::number(i) + "=" + QByteArray(60, 'v') + "\n";
        QTest::newRow("too many bytes") << head + rules(2) + "size=2\n" + junk + "last=1\n" << 2 << QStringLiteral("app2");
    }
    void overLimitFileReadUpToBounds()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, rulesRead);
        QFETCH(QString, lastRead);
        writeFile(file, content);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept in .*autoProfiles.bin.damaged ")));
        const ProfileRules rules(file);
        QVERIFY(rules.wasDamaged());
        QCOMPARE(rules.rules().size(), rulesRead);
        QCOMPARE(rules.rules().last().application, lastRead);
        QVERIFY(rules.enabled());
        QCOMPARE(rules.defaultProfile(), 2);
        QVERIFY(fileBytes(file + QStringLiteral(".damaged")) == content);
        // On disk now: what was read, and nothing beyond the bounds.
        QVERIFY(QFileInfo(file).size() < 100 * 1024);
        const DiskSettings disk(file);
        QCOMPARE(disk.value(QStringLiteral("rules/size")).toInt(), rulesRead);
        QCOMPARE(disk.value(QStringLiteral("rules/%1/application").arg(rulesRead)).toString(), lastRead);
        QCOMPARE(disk.value(QStringLiteral("autoProfiles/enabled")).toString(), QStringLiteral("true"));
        const ProfileRules again(file);
        QVERIFY(!again.wasDamaged());
        QCOMPARE(again.rules(), rules.rules());
    }

    // Names up to the bound are taken, a longer one is refused; a new rule beyond the bound is
    // refused while an existing rule can still change. Nothing refused reaches the file.
    void setRuleBounds()
    {
        ProfileRules rules(file);
        const QString longest(ProfileRules::maxApplicationLength, QLatin1Char('n'));
        QVERIFY(rules.setRule(longest, 1));
        QVERIFY(!rules.setRule(longest + QLatin1Char('n'), 1));
        QVERIFY(rules.errorString().contains(QString::number(ProfileRules::maxApplicationLength)));
        QCOMPARE(ProfileRules(file).rules(), (QList<Rule>{{longest, 1}}));

        QByteArray content = "[rules]\n";
        for (int i = 1; i <= ProfileRules::maxRules; ++i)
            content += QByteArray::number(i) + "\\application=a" + QByteArray::number(i) + "\n"
                       + QByteArray::number(i) + "\\profile=1\n";
        content += "size=" + QByteArray::number(ProfileRules::maxRules) + "\n";
        writeFile(file, content);
        rules.reload();
        QVERIFY(!rules.wasDamaged());
        QCOMPARE(rules.rules().size(), ProfileRules::maxRules);
        QVERIFY(!rules.setRule(QStringLiteral("one more"), 2));
        QVERIFY(rules.errorString().contains(QString::number(ProfileRules::maxRules)));
        QVERIFY(fileBytes(file) == content);
        QVERIFY(rules.setRule(QStringLiteral("A7"), 3));  // an existing rule
        QCOMPARE(ProfileRules(file).rules().at(6), (Rule{QStringLiteral("a7"), 3}));
    }

    // An error text repeats at most a short piece of a name.
    void messagesCutLongNames()
    {
        ProfileRules rules(file);
        QVERIFY(!rules.removeRule(QString(100000, QLatin1Char('z'))));
        QVERIFY(rules.errorString().size() < 120);
    }

    // Random edits against a plain model: after each, a fresh reader of the file agrees with it.
    void randomEditsMatchTheFile()
    {
        const QStringList apps = {QStringLiteral("Alpha"), QStringLiteral("alpha"), QStringLiteral("beta.desktop"),
                                  QStringLiteral("BETA"), QStringLiteral("gamma"), QStringLiteral("/usr/bin/delta"),
                                  QStringLiteral("Delta"), QStringLiteral("e=f"), QStringLiteral("g;h,i")};
        QRandomGenerator rng(22);
        ProfileRules rules(file);
        QList<Rule> model;
        bool on = false;
        int fallback = ProfileRules::leaveAsIs;
        auto find = [&](const QString &app) {
            return std::find_if(model.begin(), model.end(), [&](const Rule &r) {
                return ProfileRules::matchKey(r.application) == ProfileRules::matchKey(app);
            });
        };
        for (int step = 0; step < 300; ++step) {
            const QString app = apps[rng.bounded(int(apps.size()))];
            const int profile = rng.bounded(6);
            switch (rng.bounded(5)) {
            case 0:
            case 1:
                QVERIFY(rules.setRule(app, profile));
                if (auto it = find(app); it != model.end())
                    it->profile = profile;
                else
                    model.append({app, profile});
                break;
            case 2:
                QCOMPARE(rules.removeRule(app), find(app) != model.end());
                if (auto it = find(app); it != model.end())
                    model.erase(it);
                break;
            case 3:
                on = !on;
                QVERIFY(rules.setEnabled(on));
                fallback = rng.bounded(7) - 1;
                QVERIFY(rules.setDefaultProfile(fallback));
                break;
            case 4: {
                QSet<int> kept = {0, 1, 2, 3, 4, 5};
                kept.remove(profile);
                if (rng.bounded(3) == 0) {
                    rules.keepOnly(kept);
                    model.removeIf([&](const Rule &r) { return r.profile == profile; });
                    if (fallback == profile)
                        fallback = ProfileRules::leaveAsIs;
                }
                break;
            }
            }
            const ProfileRules disk(file);
            QCOMPARE(disk.rules(), model);
            QCOMPARE(disk.enabled(), on);
            QCOMPARE(disk.defaultProfile(), fallback);
        }
    }
};

QTEST_GUILESS_MAIN(TstProfileRules)
#include "tst_profile_rules.moc"
