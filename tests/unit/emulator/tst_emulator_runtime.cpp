// The emulated mouse over time and across threads: notifications, unplugging, injected
// failures, the call log and the control socket.
#include "EmuTestSupport.h"

#include <QElapsedTimer>
#include <libudev.h>
#include <poll.h>
#include <QJsonArray>
#include <QTemporaryDir>
#include <atomic>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace emutest;

namespace {

// Exercises the emulator over time and across threads: notifications and injected input reports
// fanned out to open handles, timed and blocking reads, unplug, plug and reset invalidating
// handles, injected failures, control command errors, the JSON call log, the Unix control socket,
// per-poll record delivery, raw replies, muted commands and udev hotplug events. virtualSeconds
// and virtualClock give logLines a clock that the test moves by hand through emu::setClock. The
// cleanup slot clears the log path and the clock after every test, so later tests log nothing and
// use the real clock. readLog and ControlClient are small helpers for reading the call log and
// talking to the control socket.
std::atomic<double> virtualSeconds{0};
double virtualClock() { return virtualSeconds.load(); }

// Returns one JSON object per nonblank log line; a missing file gives an empty list, and a line
// that is not a JSON object becomes {"unparsable": text}, so callers can report it.
QList<QJsonObject> readLog(const QString &path)
{
    QFile f(path);
    QList<QJsonObject> lines;
    if (!f.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            lines << QJsonObject{{"unparsable", QString::fromLatin1(line)}};
        else
            lines << doc.object();
    }
    return lines;
}

// A client of the control socket.
class ControlClient
{
public:
    // snprintf cuts a path that is too long down to sun_path's size; connected is false when
    // connect fails, for example after stopControl has removed the socket.
    explicit ControlClient(const std::string &path)
    {
        fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        connected = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    }
    ~ControlClient() { ::close(fd); }
    // Succeeds only when the whole text goes out in a single write.
    bool send(const QByteArray &text) { return ::write(fd, text.constData(), size_t(text.size())) == text.size(); }
    // Reads until at least count newlines have arrived, or until EOF or an error; text after the
    // last expected line may be included.
    QByteArray readLines(int count)
    {
        QByteArray got;
        char buf[4096];
        while (got.count('\n') < count) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0)
                break;
            got.append(buf, int(n));
        }
        return got;
    }
    int fd;
    bool connected;
};

} // namespace

class TestEmulatorRuntime : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls cleanup after each test function, so a failing test cannot leave logging or the
    // virtual clock set for the next one.
    void cleanup()
    {
        emu::setLogPath("");
        emu::setClock(nullptr);
    }
    void notifications_data();
    void notifications();
    void readTimeoutWaitsAndBlockingReadWakes();
    void unplugAndPlug();
    void resetKillsHandles();
    void failInjection_data();
    void failInjection();
    void controlErrors_data();
    void controlErrors();
    void logLines();
    void logLinesStayWholeAcrossThreads();
    void controlSocket();
    void inputReportsGoToEveryOpenHandle();
    void recordIsSentPerPoll();
    void rawReplyAndMissedCommands();
    void closeUnderAReadIsAViolation();
    void hotplugReachesUdevMonitors();
};

void TestEmulatorRuntime::notifications_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("notifyIface");
    QTest::addColumn<QByteArray>("getStage");     // block that asks for the current stage
    QTest::addColumn<QByteArray>("stageReply");   // its reply's leading bytes after "dpi 0 5"
    QTest::newRow("553, two interfaces") << QByteArray("[device0]\n") << 1 << QByteArray::fromHex("8b")
                                         << QByteArray::fromHex("8b05");
    // With a single interface, notifications arrive on interface 0, next to the command traffic.
    QTest::newRow("553, one interface") << QByteArray("[device0]\ninterfaces=ff00:ff00\n") << 0
                                        << QByteArray::fromHex("8b") << QByteArray::fromHex("8b05");
    // For 560 the test first selects profile 3, so the DPI notification applies to that profile.
    QTest::newRow("560, current profile 3") << QByteArray("[device0]\nfamily=560\n") << 1 << QByteArray::fromHex("8403")
                                            << QByteArray::fromHex("840305");
}

void TestEmulatorRuntime::notifications()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, notifyIface);
    QFETCH(QByteArray, getStage);
    QFETCH(QByteArray, stageReply);
    Ini file(ini);
    emu::reset(file.path);
    Handle cmd = open(0, 0), note = open(0, notifyIface);
    QVERIFY(cmd && note);
    // For 560, 02 03 makes profile 3 current before the notifications.
    if (getStage[0] == char(0x84))
        QCOMPARE(send(cmd.get(), block(QByteArray::fromHex("0203"))), 9);

    QCOMPARE(emu::control("dpi 0 5"), std::string("ok"));
    QCOMPARE(emu::control("dpi 0 9"), std::string("ok"));
    if (notifyIface == 1)
        QCOMPARE(read(cmd.get(), 0), QByteArray());  // nothing on the command interface
    // Queued in order for the handle that was open; a handle opened later sees neither, and what
    // the first had not read goes with it when it closes.
    QCOMPARE(read(note.get(), 100).toHex(), QByteArray("06070005"));
    Handle later = open(0, notifyIface);
    QCOMPARE(read(later.get(), 0), QByteArray());
    // (With one interface the command handle holds its own copies too.)
    QCOMPARE(state(0)["inputQueued"].toArray()[notifyIface].toInt(), notifyIface == 1 ? 1 : 3);
    note.reset();
    // Closing note drops its unread copy; with one interface, cmd's two copies remain.
    QCOMPARE(state(0)["inputQueued"].toArray()[notifyIface].toInt(), notifyIface == 1 ? 0 : 2);
    note = std::move(later);

    QCOMPARE(emu::control("dpi 0 5"), std::string("ok"));
    // The control dpi command changes the device's state, so the Get reply reports stage 5.
    QCOMPARE(send(cmd.get(), block(getStage)), 9);
    QCOMPARE(reply(cmd.get()), block(stageReply));
}

void TestEmulatorRuntime::readTimeoutWaitsAndBlockingReadWakes()
{
    emu::reset();
    Handle note = open(0, 1);
    QElapsedTimer timer;
    timer.start();
    // An empty timed read waits for about its full timeout; 55 ms leaves room for timer
    // granularity.
    QCOMPARE(read(note.get(), 60), QByteArray());
    QVERIFY(timer.elapsed() >= 55);

    // A blocking read returns as soon as the mouse reports.
    auto reader = std::async(std::launch::async, [&] {
        unsigned char buf[8] = {0};
        const int n = hid_read(note.get(), buf, sizeof buf);
        return QByteArray(reinterpret_cast<char *>(buf), std::max(n, 0));
    });
    // The blocking read is still waiting after 50 ms, because nothing has been reported yet.
    QVERIFY(reader.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout);
    QCOMPARE(emu::control("dpi 0 3"), std::string("ok"));
    // The 10 s limit is only a safety bound; the read should wake as soon as the notification is
    // queued.
    QVERIFY(reader.wait_for(std::chrono::seconds(10)) == std::future_status::ready);
    QCOMPARE(reader.get().toHex(), QByteArray("06070003"));

    // In non-blocking mode hid_read does not wait.
    QCOMPARE(hid_set_nonblocking(note.get(), 1), 0);
    unsigned char buf[8];
    // With the queue empty, a non-blocking read returns 0 at once.
    QCOMPARE(hid_read(note.get(), buf, sizeof buf), 0);
}

void TestEmulatorRuntime::unplugAndPlug()
{
    emu::reset();
    Handle cmd = open(0, 0), note = open(0, 1);
    QCOMPARE(send(cmd.get(), block(QByteArray::fromHex("0108"))), 9);      // report rate survives
    QCOMPARE(send(cmd.get(), block(QByteArray::fromHex("130180"))), 9);    // payload does not

    auto blocked = std::async(std::launch::async, [&] {
        unsigned char buf[8];
        return hid_read(note.get(), buf, sizeof buf);
    });
    QVERIFY(blocked.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout);
    QCOMPARE(emu::control("unplug 0"), std::string("ok"));
    QVERIFY(blocked.wait_for(std::chrono::seconds(10)) == std::future_status::ready);
    // Unplugging ends the blocked read with -1.
    QCOMPARE(blocked.get(), -1);

    // While unplugged, enumeration finds nothing, opening fails, and every call on the old handles
    // fails.
    QVERIFY(hid_enumerate(0, 0) == nullptr);
    QVERIFY(!open(0, 0));
    QCOMPARE(send(cmd.get(), block(QByteArray::fromHex("0104"))), -1);
    QCOMPARE(hid_error(cmd.get()), std::wstring(L"device disconnected"));
    unsigned char buf[9] = {0};
    QCOMPARE(hid_get_feature_report(cmd.get(), buf, 9), -1);
    QCOMPARE(write(cmd.get(), 32, "x"), -1);
    QCOMPARE(hid_read_timeout(note.get(), buf, 9, 0), -1);
    QCOMPARE(hid_set_nonblocking(cmd.get(), 0), -1);
    // Control commands that need a plugged device also fail.
    QCOMPARE(emu::control("dpi 0 2").substr(0, 5), std::string("error"));
    QCOMPARE(state(0)["plugged"].toBool(), false);

    QCOMPARE(emu::control("plug 0"), std::string("ok"));
    hid_device_info *devs = hid_enumerate(0x04d9, 0xa1ee);
    // Both interfaces are back after plug.
    QVERIFY(devs && devs->next);
    hid_free_enumeration(devs);
    QCOMPARE(send(cmd.get(), block(QByteArray::fromHex("0104"))), -1);  // old handles stay dead
    Handle fresh = open(0, 0);
    QVERIFY(fresh);
    const QJsonObject s = state(0);
    // The report rate set before unplugging survived, but the pending payload was cleared.
    QCOMPARE(s["reportRate"].toInt(), 8);
    QCOMPARE(s["payloadPending"].toInt(), 0);
    QCOMPARE(write(fresh.get(), 32, "x"), 33);  // no payload expected any more: a violation, not an error
    QCOMPARE(state(0)["violations"].toInt(), 1);
}

void TestEmulatorRuntime::resetKillsHandles()
{
    emu::reset();
    Handle before = open(0, 0);
    emu::reset();
    // reset invalidates existing handles as unplug does, and a handle opened after the reset
    // works.
    QCOMPARE(send(before.get(), block(QByteArray::fromHex("0104"))), -1);
    Handle after = open(0, 0);
    QCOMPARE(send(after.get(), block(QByteArray::fromHex("0104"))), 9);
}

void TestEmulatorRuntime::failInjection_data()
{
    QTest::addColumn<QString>("op");
    for (const char *op : {"open", "send_feature", "get_feature", "write", "read"})
        QTest::newRow(op) << QString(op);
}

void TestEmulatorRuntime::failInjection()
{
    QFETCH(QString, op);
    emu::reset();
    Handle h = open(0, 0);
    // "fail 0 OP 2" makes the next two calls of OP fail.
    QCOMPARE(emu::control("fail 0 " + op.toStdString() + " 2"), std::string("ok"));

    // One call of every operation; returns the ones that failed.
    auto round = [&] {
        QStringList failed;
        Handle o = open(0, 0);
        if (!o)
            failed << "open";
        // The 00 handshake is used because it produces a reply, so get_feature has something to
        // return.
        if (send(h.get(), block(QByteArray::fromHex("0001020304"))) != 9)
            failed << "send_feature";
        if (reply(h.get()).isEmpty())
            failed << "get_feature";
        if (write(h.get(), 32, "x") != 33)
            failed << "write";
        // The read helper returns the text "error" when the call fails.
        if (read(h.get(), 0) == "error")
            failed << "read";
        return failed;
    };
    // Two rounds fail and the third succeeds, so the count drops by one per call of OP.
    QCOMPARE(round(), QStringList{op});
    QCOMPARE(round(), QStringList{op});
    QCOMPARE(round(), QStringList{});

    QCOMPARE(emu::control("fail 0 " + op.toStdString() + " 5"), std::string("ok"));
    // A later count replaces the earlier one, and 0 turns the failures off.
    QCOMPARE(emu::control("fail 0 " + op.toStdString() + " 0"), std::string("ok"));
    QCOMPARE(round(), QStringList{});
}

void TestEmulatorRuntime::controlErrors_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("reply");
    QTest::newRow("empty") << "" << "error empty command";
    QTest::newRow("unknown") << "explode 0" << "error unknown command explode";
    QTest::newRow("no device") << "state 3" << "error no device 3";
    QTest::newRow("missing arg") << "dpi 0" << "error usage: dpi N STAGE";
    QTest::newRow("extra arg") << "unplug 0 1" << "error usage: unplug N";
    QTest::newRow("stage range") << "dpi 0 256" << "error usage: dpi N STAGE (STAGE 0..255)";
    QTest::newRow("bad op") << "fail 0 close 1" << "error unknown operation close";
    QTest::newRow("bad count") << "fail 0 read -1" << "error usage: fail N OP COUNT";
    QTest::newRow("negative device") << "plug -1" << "error usage: plug N";
    // Leading, trailing and repeated blanks are ignored.
    QTest::newRow("blanks around") << "  plug   0  " << "ok";
    QTest::newRow("input odd hex") << "input 0 1 060" << "error usage: input N IFACE HEX";
    QTest::newRow("input no interface") << "input 0 2 06" << "error device 0 has no interface 2";
    // "-" is not accepted as input data, though reply accepts it.
    QTest::newRow("input none") << "input 0 1 -" << "error usage: input N IFACE HEX";
    // A reply is limited to eight bytes, so nine are rejected.
    QTest::newRow("reply too long") << "reply 0 000102030405060708" << "error usage: reply N HEX";
    QTest::newRow("reply not hex") << "reply 0 zz" << "error usage: reply N HEX";
    QTest::newRow("mute count") << "mute 0 x" << "error usage: mute N COUNT";
}

void TestEmulatorRuntime::controlErrors()
{
    QFETCH(QString, line);
    QFETCH(QString, reply);
    emu::reset();
    // startsWith lets a reply carry more detail after the checked text.
    QVERIFY(QString::fromStdString(emu::control(line.toStdString())).startsWith(reply));
}

void TestEmulatorRuntime::logLines()
{
    Ini ini("[device0]\nisEncode=true\nsCode=k3Y!9b\n");
    emu::reset(ini.path);
    QTemporaryDir dir;
    const QString logPath = dir.filePath("emu.log");
    emu::setLogPath(logPath.toStdString());
    // The log and the clock are set only after reset, and every line's "t" comes from
    // virtualSeconds.
    emu::setClock(virtualClock);

    virtualSeconds = 1.0;
    // The enumerate line logs ret 2, the two interfaces that matched.
    hid_free_enumeration(hid_enumerate(0x04d9, 0));
    hid_device *h = hid_open_path("emu:0:0");
    QVERIFY(h);
    // A failed open is logged with ret -1 and no "dev".
    QVERIFY(!hid_open_path("emu:7:0"));
    hid_set_nonblocking(h, 0);
    virtualSeconds = 1.120;
    const QByteArray plain = block(QByteArray::fromHex("00a1b2c3d4"));
    QCOMPARE(send(h, plain, "k3Y!9b"), 9);
    virtualSeconds = 1.240;
    unsigned char got[9] = {0};
    QCOMPARE(hid_get_feature_report(h, got, 9), 9);
    QCOMPARE(write(h, 32, "ab"), 33);  // unannounced: logged with its violation
    // A timed read logs its timeout and the empty data.
    QCOMPARE(read(h, 5), QByteArray());
    hid_set_nonblocking(h, 1);
    unsigned char buf[33];
    // A non-blocking read is logged without a "timeout" field.
    QCOMPARE(hid_read(h, buf, sizeof buf), 0);
    // The injected failure shows up in the log with "injected": true.
    emu::control("fail 0 write 1");
    QCOMPARE(write(h, 32, "ab"), -1);
    hid_close(h);
    emu::setLogPath("");
    // With the log path cleared, this enumerate writes no line.
    hid_free_enumeration(hid_enumerate(0, 0));  // not logged any more

    const QList<QJsonObject> lines = readLog(logPath);
    QStringList ops;
    for (const QJsonObject &l : lines)
        ops << l["op"].toString();
    QCOMPARE(ops, QStringList({"enumerate", "open", "open", "set_nonblocking", "send_feature", "get_feature", "write",
                               "read", "set_nonblocking", "read", "write", "close"}));

    QCOMPARE(lines[0]["t"].toDouble(), 1.0);
    QVERIFY(!lines[0].contains("dev"));
    QCOMPARE(lines[0]["ret"].toInt(), 2);
    QCOMPARE(lines[1]["path"].toString(), QString("emu:0:0"));
    QCOMPARE(lines[1]["ret"].toInt(), 0);
    QCOMPARE(lines[2]["ret"].toInt(), -1);
    QVERIFY(!lines[2].contains("dev"));

    // The wire bytes, still scrambled, exactly as the program passed and received them.
    const QJsonObject &sent = lines[4];
    QCOMPARE(sent["t"].toDouble(), 1.12);
    QCOMPARE(sent["dev"].toInt(), 0);
    QCOMPARE(sent["iface"].toInt(), 0);
    // The logged data is the scrambled wire report, exactly what featureReport produced from the
    // plain block.
    QCOMPARE(sent["data"].toString().toLatin1(), featureReport(plain, "k3Y!9b").toHex());
    QCOMPARE(sent["ret"].toInt(), 9);
    QVERIFY(!sent.contains("violation"));
    QCOMPARE(lines[5]["data"].toString().toLatin1(), QByteArray(reinterpret_cast<char *>(got), 9).toHex());
    QCOMPARE(lines[5]["t"].toDouble(), 1.24);
    QVERIFY(lines[6]["violation"].toString().contains("without an announced payload"));
    // 66 hex characters are 33 bytes: the report ID plus the 32-byte report.
    QCOMPARE(lines[6]["data"].toString().size(), 66);
    QCOMPARE(lines[7]["timeout"].toInt(), 5);
    QCOMPARE(lines[7]["ret"].toInt(), 0);
    QCOMPARE(lines[7]["data"].toString(), QString(""));
    QVERIFY(!lines[9].contains("timeout"));
    QCOMPARE(lines[10]["ret"].toInt(), -1);
    QCOMPARE(lines[10]["injected"].toBool(), true);
    for (const QJsonObject &l : lines)
        QVERIFY(l.contains("t") && l.contains("op") && l.contains("ret"));
}

void TestEmulatorRuntime::logLinesStayWholeAcrossThreads()
{
    emu::reset();
    QTemporaryDir dir;
    const QString logPath = dir.filePath("emu.log");
    emu::setLogPath(logPath.toStdString());
    constexpr int threads = 4, calls = 150;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // Even threads send Set commands on interface 0 and odd threads read interface 1, so
        // writes and reads interleave in the log.
        workers.emplace_back([t] {
            Handle h = open(0, t % 2);
            for (int i = 0; i < calls; ++i) {
                if (t % 2 == 0)
                    send(h.get(), block(QByteArray::fromHex("0b") + char(i)));
                else
                    read(h.get(), 0);
            }
        });
    }
    for (std::thread &w : workers)
        w.join();
    emu::setLogPath("");

    const QList<QJsonObject> lines = readLog(logPath);
    // Each thread logs its open, its 150 calls and the close from Handle's destructor, for 4 × 152
    // lines.
    QCOMPARE(lines.size(), threads * (calls + 2));  // each thread: open, calls, close
    double previous = 0;
    for (const QJsonObject &l : lines) {
        QVERIFY2(!l.contains("unparsable"), qPrintable(l["unparsable"].toString()));
        // The clock is the real one again because cleanup cleared the earlier virtual clock.
        QVERIFY(l["t"].toDouble() >= previous);  // lines in the order the calls took effect
        previous = l["t"].toDouble();
    }
}

void TestEmulatorRuntime::controlSocket()
{
    emu::reset();
    QTemporaryDir dir;
    const std::string path = dir.filePath("control").toStdString();
    QVERIFY(emu::startControl(path));
    struct stat st;
    QCOMPARE(::stat(path.c_str(), &st), 0);
    // Group and other permission bits must all be clear on the socket file.
    QCOMPARE(int(st.st_mode & 0077), 0);  // the user's only

    {
        ControlClient a(path), b(path);
        QVERIFY(a.connected && b.connected);
        // Several commands in one write, the last one split across writes.
        QVERIFY(a.send("unplug 0\nbogus\r\nstate 0\nplu"));
        QVERIFY(b.send("state 0\n"));
        // Each connection gets only its own replies, and b's state comes back while a's partial
        // command is still pending.
        const QByteArray fromB = b.readLines(1);
        QVERIFY(fromB.startsWith("{\"dev\":0,"));
        // "g 0" completes the earlier "plu" into "plug 0".
        QVERIFY(a.send("g 0\n"));
        // Four reply lines split into five parts, the last one empty after the final newline.
        const QList<QByteArray> replies = a.readLines(4).split('\n');
        QCOMPARE(replies.size(), 5);
        QCOMPARE(replies[0], QByteArray("ok"));
        // The carriage return of "bogus\r\n" was stripped before the command was parsed.
        QCOMPARE(replies[1], QByteArray("error unknown command bogus"));
        QCOMPARE(QJsonDocument::fromJson(replies[2]).object()["plugged"].toBool(), false);
        QCOMPARE(replies[3], QByteArray("ok"));
        QCOMPARE(state(0)["plugged"].toBool(), true);
    }
    emu::stopControl();
    // stopControl removes the socket file, so a new client cannot connect.
    QVERIFY(::access(path.c_str(), F_OK) != 0);
    QVERIFY(!ControlClient(path).connected);
}


// hidraw's rule: each handle open on the interface gets its own copy of a report as it arrives;
// a handle opened later gets nothing of it.
void TestEmulatorRuntime::inputReportsGoToEveryOpenHandle()
{
    emu::reset();
    Handle a = open(0, 1), b = open(0, 1), cmd = open(0, 0);
    // The report goes to interface 1, then a DPI notification follows on the same interface.
    QCOMPARE(emu::control("input 0 1 0102ff"), std::string("ok"));
    QCOMPARE(emu::control("dpi 0 6"), std::string("ok"));
    Handle late = open(0, 1);
    // Open handles per interface: cmd on 0, and a, b and late on 1.
    QCOMPARE(state(0)["openHandles"].toArray().toVariantList(), (QVariantList{1, 3}));
    // Two reports for each of a and b make 4; late was opened afterwards and got none.
    QCOMPARE(state(0)["inputQueued"].toArray().toVariantList(), (QVariantList{0, 4}));
    for (hid_device *h : {a.get(), b.get()}) {
        QCOMPARE(read(h, 0).toHex(), QByteArray("0102ff"));
        QCOMPARE(read(h, 0).toHex(), QByteArray("06070006"));
        QCOMPARE(read(h, 0), QByteArray());
    }
    QCOMPARE(read(late.get(), 0), QByteArray());
    QCOMPARE(read(cmd.get(), 0), QByteArray());
    // Input on interface 0 reaches only the command handle.
    QCOMPARE(emu::control("input 0 0 aa"), std::string("ok"));
    QCOMPARE(read(cmd.get(), 0).toHex(), QByteArray("aa"));

    // Nobody listening: the report is lost.
    a.reset(), b.reset(), late.reset();
    QCOMPARE(emu::control("dpi 0 2"), std::string("ok"));
    Handle again = open(0, 1);
    QCOMPARE(read(again.get(), 0), QByteArray());
    QCOMPARE(emu::control("unplug 0"), std::string("ok"));
    // Injecting input into an unplugged device is an error.
    QCOMPARE(emu::control("input 0 1 01").substr(0, 5), std::string("error"));
}

// The record of 8CH goes out one report per poll while a handle is open on the command
// interface. Closed, the reports it held are lost and the next waits in the endpoint for the next
// open; an eager mouse sends all of them anyway, and with nobody open they are lost.
void TestEmulatorRuntime::recordIsSentPerPoll()
{
    // Polls 100 ms apart: the handle is closed well before the next one.
    Ini file("[device0]\nfamily=560\ntiming=poll=100\n");
    emu::reset(file.path);
    // Profile 1's factory record is the expected content of the 8CH read.
    const QByteArray whole = QByteArray::fromHex(state(0)["profiles"].toArray()[1].toString().toLatin1());
    Handle h = open(0, 0);
    QCOMPARE(send(h.get(), block(QByteArray::fromHex("8c01"))), 9);
    QCOMPARE(reply(h.get()), block(QByteArray::fromHex("8c01")));
    // The 33-byte buffer takes the first 32-byte report.
    QCOMPARE(read(h.get(), 1000, 33), whole.left(32));
    h.reset();
    QTest::qWait(150);  // nobody polls: the rest stays in the mouse
    // Of the record's four 32-byte reports, one was read and three are still in the mouse.
    QCOMPARE(state(0)["reportsUnsent"].toInt(), 3);
    h = open(0, 0);
    QByteArray rest;
    // The 300 ms timeout exceeds the 100 ms poll, so an empty read means the record is finished.
    for (QByteArray r; !(r = read(h.get(), 300, 33)).isEmpty();)
        rest += r;
    QCOMPARE(rest.toHex(), whole.mid(32).toHex());

    // The poll interval is the report rate the mouse is set to (milliseconds per report).
    Ini rate("[device0]\nfamily=560\n");
    emu::reset(rate.path);
    h = open(0, 0);
    QCOMPARE(state(0)["pollMs"].toInt(), 1);
    // 03 01 08 sets profile 1, the current profile, to rate 8, which becomes the poll interval.
    QCOMPARE(send(h.get(), block(QByteArray::fromHex("030108"))), 9);
    QCOMPARE(state(0)["pollMs"].toInt(), 8);

    Ini eager("[device0]\nfamily=560\ntiming=eager poll=1\n");
    emu::reset(eager.path);
    h = open(0, 0);
    QCOMPARE(send(h.get(), block(QByteArray::fromHex("8c01"))), 9);
    h.reset();  // the first report went out at once, into the handle now closed
    QTest::qWait(30);
    // After 30 ms at 1 ms per report, all four reports have gone out, so none are unsent.
    QCOMPARE(state(0)["reportsUnsent"].toInt(), 0);
    h = open(0, 0);
    // A handle opened afterwards gets nothing, because the reports were lost with no handle open.
    QCOMPARE(read(h.get(), 50), QByteArray());
}

void TestEmulatorRuntime::rawReplyAndMissedCommands()
{
    emu::reset();
    Handle h = open(0, 0);
    QCOMPARE(send(h.get(), block(QByteArray::fromHex("0b03"))), 9);
    QCOMPARE(emu::control("reply 0 8b"), std::string("ok"));
    unsigned char buf[9] = {0};
    // "reply 0 8b" makes the next get_feature return exactly that byte after the report ID, 2
    // bytes in all.
    QCOMPARE(hid_get_feature_report(h.get(), buf, sizeof buf), 2);  // once, exactly these bytes
    QCOMPARE(int(buf[1]), 0x8b);
    QCOMPARE(emu::control("reply 0 -"), std::string("ok"));
    // "-" queues an empty reply, so only the report ID comes back.
    QCOMPARE(hid_get_feature_report(h.get(), buf, sizeof buf), 1);
    // A raw reply is used once; afterwards the normal nine-byte reply returns.
    QCOMPARE(hid_get_feature_report(h.get(), buf, sizeof buf), 9);
    QCOMPARE(emu::control("reply 0 01"), std::string("ok"));
    // "off" cancels a raw reply that is still pending.
    QCOMPARE(emu::control("reply 0 off"), std::string("ok"));
    QCOMPARE(hid_get_feature_report(h.get(), buf, sizeof buf), 9);

    // "mute 0 1" makes the device ignore the next command without counting a violation.
    QCOMPARE(emu::control("mute 0 1"), std::string("ok"));
    QCOMPARE(send(h.get(), block(QByteArray::fromHex("0b05"))), 9);  // missed
    QCOMPARE(send(h.get(), block(QByteArray::fromHex("8b"))), 9);
    // The stage is still 03, so the muted 0b05 had no effect.
    QCOMPARE(reply(h.get()), block(QByteArray::fromHex("8b03")));
    QCOMPARE(state(0)["violations"].toInt(), 0);
}

// Closing a handle another thread reads from is the caller's fault: counted, and the read ends.
void TestEmulatorRuntime::closeUnderAReadIsAViolation()
{
    emu::reset();
    // A plain hid_device is used instead of Handle because the test closes it itself.
    hid_device *h = hid_open_path("emu:0:1");
    QVERIFY(h);
    auto reader = std::async(std::launch::async, [h] {
        unsigned char buf[8];
        return hid_read_timeout(h, buf, sizeof buf, 5000);
    });
    QTest::qWait(200);  // the reader is waiting by now
    hid_close(h);
    QVERIFY(reader.wait_for(std::chrono::seconds(3)) == std::future_status::ready);
    // The waiting read ends with -1 long before its 5 s timeout.
    QCOMPARE(reader.get(), -1);
    QCOMPARE(state(0)["violations"].toInt(), 1);
    QCOMPARE(state(0)["lastViolation"].toString(), QStringLiteral("handle closed while a read waits on it"));
}

void TestEmulatorRuntime::hotplugReachesUdevMonitors()
{
    emu::reset();
    udev *u = udev_new();
    // Only the "udev" netlink name is accepted.
    QVERIFY(!udev_monitor_new_from_netlink(u, "bogus"));
    udev_monitor *hidraw = udev_monitor_new_from_netlink(u, "udev");
    udev_monitor *input = udev_monitor_new_from_netlink(u, "udev");
    QVERIFY(hidraw && input);
    QCOMPARE(udev_monitor_filter_add_match_subsystem_devtype(hidraw, "hidraw", nullptr), 0);
    QCOMPARE(udev_monitor_filter_add_match_subsystem_devtype(input, "input", nullptr), 0);
    QCOMPARE(emu::control("unplug 0"), std::string("ok"));  // before receiving: not seen
    QCOMPARE(udev_monitor_enable_receiving(hidraw), 0);
    QCOMPARE(udev_monitor_enable_receiving(input), 0);
    // The unplug happened before receiving was enabled, so nothing is queued.
    QVERIFY(!udev_monitor_receive_device(hidraw));

    const auto events = [](udev_monitor *m) {
        QStringList got;
        while (udev_device *d = udev_monitor_receive_device(m)) {
            got << QStringLiteral("%1 %2 %3").arg(udev_device_get_action(d), udev_device_get_subsystem(d),
                                                  udev_device_get_devnode(d));
            udev_device_unref(d);
        }
        return got;
    };
    pollfd p{udev_monitor_get_fd(hidraw), POLLIN, 0};
    // The monitor's fd becomes readable only when an event is queued.
    QCOMPARE(::poll(&p, 1, 0), 0);
    QCOMPARE(emu::control("plug 0"), std::string("ok"));
    // A second plug of a plugged device emits no events.
    QCOMPARE(emu::control("plug 0"), std::string("ok"));  // already plugged: no event
    QCOMPARE(::poll(&p, 1, 0), 1);
    // Each interface gets its own event, with the emulator path as the devnode.
    QCOMPARE(events(hidraw), (QStringList{"add hidraw emu:0:0", "add hidraw emu:0:1"}));
    QCOMPARE(::poll(&p, 1, 0), 0);
    QCOMPARE(emu::control("unplug 0"), std::string("ok"));
    QCOMPARE(events(hidraw), (QStringList{"remove hidraw emu:0:0", "remove hidraw emu:0:1"}));
    // The monitor filtered on "input" never sees the hidraw events.
    QCOMPARE(events(input), QStringList{});
    udev_monitor_unref(hidraw);
    udev_monitor_unref(input);
    udev_unref(u);
}

QTEST_GUILESS_MAIN(TestEmulatorRuntime)
#include "tst_emulator_runtime.moc"
