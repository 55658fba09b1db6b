#include "Hid_Thread.h"

#include "DebugMessage.h"
#include "HidLinkOwner.h"
#include "Scrambling.h"
#include "WireTrace.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <cstring>
#include <vector>

uchar Hid_Thread::secrecyCode[8] = {};

namespace {
constexpr int busyPolls = 255;
constexpr int busyPollMs = 8;
constexpr int settleHalfMs = 64;  // the settle wait is two sleeps of 64 ms
constexpr int interReportMs = 120;
constexpr int afterCommandMs = 8;
constexpr int featureReportBytes = 9;
// A wait processes events until this long before its end and sleeps the rest.
constexpr int eventsEndBeforeMs = 8;

// The link's hidapi calls, each written to the wire trace when it is on.
void trace(const char *op, const char *dir, const QString &path, const char *command, int ret,
           const uchar *data = nullptr, int length = 0, int timeoutMs = -2, const uchar *plain = nullptr)
{
    if (!WireTrace::enabled())
        return;
    WireTrace::Call c;
    c.op = op;
    c.dir = dir;
    c.path = path;
    c.command = command;
    c.ret = ret;
    c.timeoutMs = timeoutMs;
    if (data)
        c.data = QByteArray(reinterpret_cast<const char *>(data), std::max(length, 0));
    if (plain) {
        c.scrambled = true;
        c.plain = QByteArray(reinterpret_cast<const char *>(plain), 8);
    }
    WireTrace::write(c);
}

hid_device *tracedOpen(const QString &path, const char *command)
{
    hid_device *h = hid_open_path(path.toLocal8Bit().constData());
    const int error = errno;
    trace("open", "", path, command, h ? 0 : -1);
    if (h)
        trace("set_nonblocking", "", path, command, hid_set_nonblocking(h, 0));
    errno = error;
    return h;
}

void tracedClose(hid_device *h, const QString &path, const char *command)
{
    hid_close(h);
    trace("close", "", path, command, 0);
}

int tracedRead(hid_device *h, uchar *data, size_t length, int timeoutMs, const QString &path, const char *command)
{
    const int got = hid_read_timeout(h, data, length, timeoutMs);
    trace("read", "in", path, command, got, data, got, timeoutMs);
    return got;
}
}

Hid_Thread::Hid_Thread(QObject *parent) : QThread(parent), delayFunction(waitProcessingEvents)
{
}

void Hid_Thread::waitProcessingEvents(int ms)
{
    if (ms <= 0)
        return;
    const QDeadlineTimer deadline(ms, Qt::PreciseTimer);
    auto *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread() && ms > eventsEndBeforeMs) {
        // The window keeps painting and its animations and timers keep running while the mouse
        // settles. Input and sockets wait for the command's end: nothing may start a second
        // command in the middle of this one. The loop ends a little early and the rest is slept,
        // so a frame being painted at the deadline does not stretch the wait.
        QEventLoop loop;
        QTimer::singleShot(ms - eventsEndBeforeMs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    }
    // The mouse needs the whole wait: a loop that ended early (the application quitting) or no
    // GUI thread at all sleeps the rest.
    const qint64 left = deadline.remainingTime();
    if (left > 0)
        QThread::msleep(ulong(left));
}

void Hid_Thread::setNotifyPauseFunction(PauseFunction f)
{
    pauseFunction = std::move(f);
}

void Hid_Thread::notifyPause(int ms)
{
    if (pauseFunction) {
        pauseFunction(ms);
        return;
    }
    std::unique_lock lock(pauseMutex);
    pauseWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !notifyRunning; });
}

Hid_Thread::~Hid_Thread()
{
    stopNotify();
    waitNotifyFinished();
    closeCommandHandle();
}

void Hid_Thread::setFamily(bool uses560, bool isGun)
{
    family560 = uses560;
    gunMouse = isGun;
}

void Hid_Thread::setDelayFunction(DelayFunction f)
{
    delayFunction = f ? std::move(f) : DelayFunction(waitProcessingEvents);
}

// Every event processing of the link runs in here: work posted meanwhile can ask busy() and
// wait for linkIdle().
template <typename F> void Hid_Thread::inWait(F wait)
{
    ++waitDepth;
    wait();
    --waitDepth;
    noteIdle();
}

void Hid_Thread::delay(int ms)
{
    inWait([&] { delayFunction(ms); });
}

void Hid_Thread::noteIdle()
{
    if (!busy())
        emit linkIdle();
}

void Hid_Thread::forceIdle()
{
    hidIdle = true;
    noteIdle();
}

QSharedPointer<DevInfo> Hid_Thread::entry(int index) const
{
    return index >= 0 && index < deviceList.size() ? deviceList.at(index) : nullptr;
}

void Hid_Thread::closeCommandHandle()
{
    if (cmdHandle) {
        tracedClose(cmdHandle, tracePath, traceCommand);
        cmdHandle = nullptr;
    }
}

// Every transfer ends the same way: handle closed, link free, result handed back.
bool Hid_Thread::endTransfer(bool ok)
{
    closeCommandHandle();
    if (!holdingLink) {
        hidIdle = true;
        noteIdle();
    }
    return ok;
}

hid_device *Hid_Thread::hidOpen(int index)
{
    const auto e = entry(index);
    if (!e || e->path.isEmpty())
        return nullptr;
    closeCommandHandle();
    tracePath = e->path;
    cmdHandle = tracedOpen(e->path, traceCommand);
    openErrno = cmdHandle ? 0 : errno;  // hidapi leaves open()'s errno
    if (!cmdHandle) {
        e->path.clear();  // later commands fail at once until detection fills it again
        if (owner)
            owner->commandInterfaceLost();
        return nullptr;
    }
    return cmdHandle;
}

hid_device *Hid_Thread::hidOpenNotify(int index)
{
    // The loop watches the entry it was started for; the table may be replaced meanwhile.
    const auto e = notifyEntry ? notifyEntry : entry(index);
    if (!e || e->path2.isEmpty())
        return nullptr;
    if (notifyHandle) {
        tracedClose(notifyHandle, e->path2, "");
        notifyHandle = nullptr;
    }
    notifyHandle = tracedOpen(e->path2, "");
    if (!notifyHandle) {
        e->path2.clear();
        return nullptr;
    }
    return notifyHandle;
}

// Sends the command block, scrambled for devices that want it, on the transfer's handle.
bool Hid_Thread::sendCommandReport(const QSharedPointer<DevInfo> &e)
{
    uchar plain[8];
    std::memcpy(plain, featureReport + 1, sizeof plain);
    if (e->isEncode)
        USBDataEncryption(featureReport + 1, secrecyCode);
    const int sent = hid_send_feature_report(cmdHandle, featureReport, 9);
    trace("send_feature", "out", tracePath, traceCommand, sent, featureReport, 9, -2, e->isEncode ? plain : nullptr);
    return sent >= 0;
}

// A transfer holds one handle from its command block to its last report: hidraw hands a report
// only to files open when it arrives, and the mouse sends the next one at its next poll, not when
// the host reopens. Opened before the block goes out, so no report of the reply can come unread.
hid_device *Hid_Thread::openForTransfer(bool readsInput)
{
    if (!hidOpen(currentIndex))
        return nullptr;
    if (readsInput && !dropStaleReports())
        return nullptr;
    return cmdHandle;
}

// A fresh file starts with an empty queue, but a report an earlier transfer left in the mouse's
// endpoint arrives at the first poll after the open (within one poll interval). It is read away
// here, before the command block, so it is never taken for a report of this reply. False when
// the interface fails to read.
bool Hid_Thread::dropStaleReports()
{
    std::vector<uchar> scratch(size_t(std::max(entry(currentIndex)->reportLength, 1)) + 1);
    for (int n = 0; n < 64; ++n) {  // a hidraw file queues at most 64 reports
        const int got = tracedRead(cmdHandle, scratch.data(), scratch.size(), staleReportWaitMs, tracePath,
                                   traceCommand);
        if (got <= 0)
            return got == 0;
    }
    return true;
}

// Payload bytes per report, or 0 when the entry's report length cannot carry a transfer.
int Hid_Thread::chunkSize(const DevInfo &e, int dataLength) const
{
    if (e.reportLength < 1 || dataLength < 1 || dataLength > int(sizeof dataBuffer))
        return 0;
    return dataLength < e.reportLength ? dataLength : e.reportLength;
}

// What the link's waits let run: painting, timers and posted work. Input and sockets (the
// accessibility bus, D-Bus, the local socket) wait until the operation is over, so nothing they
// ask for starts in the middle of it.
static void processWaitEvents()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
}

bool Hid_Thread::hidSend(int dataLength, bool settle)
{
    inWait(processWaitEvents);
    const auto e = entry(currentIndex);
    if (!openForTransfer(false) || !sendCommandReport(e))
        return endTransfer(false);
    if (settle) {
        delay(settleHalfMs);
        delay(settleHalfMs);
    }
    if (dataLength == 0)
        return endTransfer(true);
    const int chunk = chunkSize(*e, dataLength);
    if (chunk < 1)
        return endTransfer(false);
    std::vector<uchar> report(size_t(e->reportLength) + 1, 0);
    for (int offset = 0; offset < dataLength; offset += chunk) {
        // A chunk may reach past the payload (report length not dividing it); it never leaves dataBuffer.
        const int available = std::min(chunk, int(sizeof dataBuffer) - offset);
        report[0] = 0;
        std::memcpy(report.data() + 1, dataBuffer + offset, size_t(available));
        const int written = hid_write(cmdHandle, report.data(), report.size());
        trace("write", "out", tracePath, traceCommand, written, report.data(), int(report.size()));
        if (written < 0)
            return endTransfer(false);
        delay(interReportMs);
    }
    if (settle) {
        delay(settleHalfMs);
        delay(settleHalfMs);
    }
    return endTransfer(true);
}

bool Hid_Thread::hidQuery(int dataLength)
{
    const auto e = entry(currentIndex);
    if (!openForTransfer(dataLength > 0) || !sendCommandReport(e))
        return endTransfer(false);
    // The reply lands in featureReply only when it came whole: a short one is no answer, and the
    // preloaded values stay for the caller.
    uchar reply[featureReportBytes];
    std::memcpy(reply, featureReply, sizeof reply);
    const int got = hid_get_feature_report(cmdHandle, reply, sizeof reply);
    if (WireTrace::enabled()) {
        uchar plain[8];
        std::memcpy(plain, reply + 1, sizeof plain);
        if (e->isEncode)
            USBDataDecipher(plain, secrecyCode);
        trace("get_feature", "in", tracePath, traceCommand, got, reply, got, -2,
              e->isEncode && got == featureReportBytes ? plain : nullptr);
    }
    if (got < featureReportBytes)
        return endTransfer(false);
    std::memcpy(featureReply, reply, sizeof reply);
    if (dataLength == 0) {
        if (e->isEncode)
            USBDataDecipher(featureReply + 1, secrecyCode);
        return endTransfer(true);
    }
    const int chunk = chunkSize(*e, dataLength);
    if (chunk < 1)
        return endTransfer(false);
    std::vector<uchar> report(size_t(e->reportLength) + 1, 0);
    for (int offset = 0; offset < dataLength; offset += chunk) {
        std::fill(report.begin(), report.end(), 0);
        // Bounded wait: a mouse that stops sending must not freeze the GUI thread.
        const int got = tracedRead(cmdHandle, report.data(), report.size(), bulkReadTimeoutMs, tracePath, traceCommand);
        if (got <= 0)
            return endTransfer(false);
        // Only the bytes that arrived are taken; a short report ends the transfer as failed.
        const int wanted = std::min(chunk, int(sizeof dataBuffer) - offset);
        std::memcpy(dataBuffer + offset, report.data(), size_t(std::min(got, wanted)));
        if (got < wanted)
            return endTransfer(false);
    }
    return endTransfer(true);
}

bool Hid_Thread::waitHidIdle()
{
    for (int poll = 0; poll < busyPolls; ++poll) {
        if (hidIdle) {
            hidIdle = false;
            return true;
        }
        delay(busyPollMs);
        inWait(processWaitEvents);
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Command procedure shared by every command slot

bool Hid_Thread::claim(const char *failureMessage)
{
    if (waitHidIdle())
        return true;
    debugMessage(failureMessage);
    ++failedCount;
    return false;
}

void Hid_Thread::fillBlock(const commands::Command &c, const uchar *args, uchar profileNumber)
{
    std::memset(featureReport, 0, sizeof featureReport);
    featureReport[1] = c.code;
    for (std::size_t i = 0; i < c.params.size(); ++i) {
        const commands::Param p = c.params[i];
        uchar value = 0;
        switch (p.kind) {
        case commands::Param::Zero: break;
        case commands::Param::Arg: value = args[p.value]; break;
        case commands::Param::Const: value = p.value; break;
        case commands::Param::PayloadLength: value = uchar(c.payloadFor(args)); break;
        case commands::Param::ProfileNumber: value = profileNumber; break;
        }
        featureReport[2 + i] = value;
    }
    featureReport[8] = hidCS(featureReport + 1);
    traceCommand = c.slot;
}

bool Hid_Thread::run(commands::Id id, uchar *args, uchar *payload)
{
    const commands::Command &c = commands::command(id);
    lastTransferOk = false;
    if (claim(c.failure))
        runClaimed(c, args, payload);
    return lastTransferOk;
}

void Hid_Thread::runClaimed(const commands::Command &c, uchar *args, uchar *payload)
{
    using commands::Transfer;
    switch (c.transfer) {
    case Transfer::Set:
    case Transfer::SetNoSettle: {
        fillBlock(c, args);
        const int length = c.payloadFor(args);
        const int wire = c.wireFor(args);
        if (payload && wire > 0) {
            std::memcpy(dataBuffer, payload, size_t(length));
            std::memset(dataBuffer + length, 0, size_t(wire - length));
        }
        lastTransferOk = hidSend(wire, c.transfer == Transfer::Set);
        failedCount += !lastTransferOk;
        if (c.transfer == Transfer::SetNoSettle)
            delay(afterCommandMs);
        return;
    }
    case Transfer::Get:
        queryClaimed(c, args);
        return;
    case Transfer::PerProfile:
        perProfileClaimed(c, args);
        return;
    case Transfer::ReadRecord:
        fillBlock(c, args);
        std::memset(featureReply, 0, sizeof featureReply);  // the reply is requested with report id 0
        std::memcpy(dataBuffer, payload, c.payload);
        lastTransferOk = hidQuery(c.payload);
        failedCount += !lastTransferOk;
        std::memcpy(payload, dataBuffer, c.payload);
        return;
    }
}

void Hid_Thread::queryClaimed(const commands::Command &c, uchar *args)
{
    fillBlock(c, args);
    // A failed exchange hands back what the reply was preloaded with.
    std::memset(featureReply, 0, sizeof featureReply);
    if (!c.replyPreloadZero)
        std::memcpy(featureReply + 2, args, c.replyBytes);
    lastTransferOk = hidQuery(0);
    failedCount += !lastTransferOk;
    std::memcpy(args, featureReply + 2, c.replyBytes);
}

void Hid_Thread::perProfileClaimed(const commands::Command &c, const uchar *args)
{
    // Profiles 1 to 4 under one claim held to the end: every transfer processes events, and a
    // command started there must not take the link (and the command buffer) between two profile
    // numbers. A mouse with fire modes takes profile 1 only.
    holdingLink = true;
    for (uchar n = 1; n <= 4; ++n) {
        fillBlock(c, args, n);
        lastTransferOk = hidSend(0, true);
        failedCount += !lastTransferOk;
        if (n == 1 && gunMouse)
            break;
    }
    holdingLink = false;
    hidIdle = true;
    noteIdle();
}

template <typename F> void Hid_Thread::toGuiThread(F action)
{
    // This object lives on the GUI thread, so a queued call on it runs there.
    QMetaObject::invokeMethod(this, std::move(action), Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------------
// Checksum, scrambling and handshake

uchar Hid_Thread::hidCS(uchar *cmd)
{
    return scrambling::checksum(cmd);
}

void Hid_Thread::USBDataEncryption(uchar *FIFOBuf, uchar *SecrecyCode)
{
    scrambling::encrypt(FIFOBuf, SecrecyCode);
}

void Hid_Thread::USBDataDecipher(uchar *FIFOBuf, uchar *SecrecyCode)
{
    scrambling::decipher(FIFOBuf, SecrecyCode);
}

bool Hid_Thread::chkDeviceIsEnCode(int index)
{
    QRandomGenerator random(quint32(QDateTime::currentDateTime().toSecsSinceEpoch()));
    uchar challenge[4];
    for (uchar &c : challenge)
        c = uchar(random.generate() & 0xFF);
    // The link is claimed before the target and the secrecy code change: a check started from
    // event processing while another command runs must not retarget that command.
    lastTransferOk = false;
    if (!claim("cmd Failed 00"))
        return false;
    currentIndex = index;
    if (const auto e = entry(index)) {
        const QByteArray code = e->sCode.toLatin1();
        scrambling::loadSecrecyCode(secrecyCode, code.constData(), int(e->sCode.size()));
    }
    // hid553_00H_GetSecrecyCode on the claimed link. A failed exchange hands back zeros, which
    // prove nothing.
    uchar reply[4] = {challenge[0], challenge[1], challenge[2], challenge[3]};
    queryClaimed(commands::command(commands::Id::GetSecrecyCode553), reply);
    return lastTransferOk && std::equal(std::begin(reply), std::end(reply), std::begin(challenge));
}

// ---------------------------------------------------------------------------------------------
// Notification loop

void Hid_Thread::startNotify(int index)
{
    stopNotify();
    waitNotifyFinished();  // two loops must never share notifyHandle
    // Listen before asking: hidraw hands a report only to handles open when it arrives, and the
    // loop's thread may not run until the exchange that follows is well under way, so a switch
    // made meanwhile would be lost. A failed open is left to the loop, which reports the removal.
    notifyEntry = entry(index);
    if (notifyEntry && !notifyEntry->path2.isEmpty())
        notifyHandle = tracedOpen(notifyEntry->path2, "");
    if (family560) {
        uchar b1 = 0, b2 = 0;
        hid560_81H_GetKeyboardoption(b1, b2);
        // Without a valid read the options are unknown; writing guesses back would change the mouse.
        if (lastTransferOk)
            hid560_01H_SetKeyboardoption(uchar(b1 | 0x08), b2);
    } else {
        uchar b1 = 0, b2 = 0, b3 = 0, b4 = 0;
        hid553_83H_GetKeyboardoption(b1, b2, b3, b4);
        if (lastTransferOk)
            hid553_03H_SetKeyboardoption(b1, b2, b3, uchar(b4 | 0x40));
    }
    notifyRunning = true;
    notifyFuture = QtConcurrent::run(&notifyPool, &Hid_Thread::notifyLoop, this, uint(index));
}

void Hid_Thread::notifyLoop(uint index)
{
    const auto e = notifyEntry;
    if (!e || e->path2.isEmpty()) {
        notifyRunning = false;
        return;
    }
    // The handle stays open from pass to pass and is reopened only after a failed read: hidraw
    // hands a report only to handles open when it arrives, so closing between passes would lose
    // a switch made at that moment. A reopen that fails means the mouse is gone.
    int retryMs = 0;
    while (notifyRunning) {
        if (!notifyHandle && !hidOpenNotify(int(index))) {
            debugMessage("Device removed");
            toGuiThread([this] {
                if (owner)
                    owner->disableView();
            });
            e->path2.clear();
            notifyRunning = false;
            return;
        }
        uchar report[4] = {};
        const int got = tracedRead(notifyHandle, report, sizeof report, notifyReadTimeoutMs, e->path2, "");
        if (got == 4 && report[0] == 0x06 && report[1] == 0x07) {
            const int stage = report[3];
            toGuiThread([this, stage] {
                if (!owner)
                    return;
                owner->setCurrentDPI(stage);
                owner->showBalloon(QStringLiteral("Info"), owner->dpiSwitchText(stage) + QLatin1Char(' '));
            });
        }
        if (got < 0) {
            tracedClose(notifyHandle, e->path2, "");
            notifyHandle = nullptr;
            // A read that fails at once would otherwise turn this loop into a busy one.
            retryMs = retryMs ? std::min(retryMs * 2, notifyReadTimeoutMs) : notifyRetryFirstMs;
            notifyPause(retryMs);
        } else {
            retryMs = 0;
        }
    }
    if (notifyHandle) {
        tracedClose(notifyHandle, e->path2, "");
        notifyHandle = nullptr;
    }
}

void Hid_Thread::stopNotify()
{
    {
        std::lock_guard lock(pauseMutex);
        notifyRunning = false;
    }
    pauseWake.notify_all();
}

void Hid_Thread::waitNotifyFinished()
{
    notifyFuture.waitForFinished();
}

// ---------------------------------------------------------------------------------------------
// The command slots: each runs its row of the command table.

using commands::Id;

void Hid_Thread::hid553_00H_GetSecrecyCode(uchar &byte1, uchar &byte2, uchar &byte3, uchar &byte4)
{
    uchar a[] = {byte1, byte2, byte3, byte4};
    run(Id::GetSecrecyCode553, a);
    byte1 = a[0], byte2 = a[1], byte3 = a[2], byte4 = a[3];
}

void Hid_Thread::hid553_83H_GetKeyboardoption(uchar &byte1, uchar &byte2, uchar &byte3, uchar &byte4)
{
    uchar a[] = {byte1, byte2, byte3, byte4};
    run(Id::GetKeyboardoption553, a);
    byte1 = a[0], byte2 = a[1], byte3 = a[2], byte4 = a[3];
}

void Hid_Thread::hid553_8BH_GetCurrentDPI(uchar &byte1)
{
    run(Id::GetCurrentDPI553, &byte1);
}

void Hid_Thread::hid553_03H_SetKeyboardoption(uchar byte1, uchar byte2, uchar byte3, uchar byte4)
{
    uchar a[] = {byte1, byte2, byte3, byte4};
    run(Id::SetKeyboardoption553, a);
}

void Hid_Thread::hid553_04H_SetGunData(uchar byte1, uchar byte2, uchar byte3, uchar byte4)
{
    uchar a[] = {byte1, byte2, byte3, byte4};
    run(Id::SetGunData553, a);
}

void Hid_Thread::hid553_01H_SetReportRate(uchar rate)
{
    run(Id::SetReportRate553, &rate);
}

void Hid_Thread::hid553_0BH_SetCurrentDPI(uchar stage)
{
    run(Id::SetCurrentDPI553, &stage);
}

void Hid_Thread::hid553_12H_SetKeyMatrix(uchar *src64, uchar indexAddOne)
{
    run(Id::SetKeyMatrix553, &indexAddOne, src64);
}

void Hid_Thread::hid553_13H_SetMacroKey(uchar macroId, uchar *src128)
{
    run(Id::SetMacroKey553, &macroId, src128);
}

void Hid_Thread::hid553_11H_SetDPISet(uchar dpiStage, uchar *src8)
{
    run(Id::SetDPISet553, &dpiStage, src8);
}

void Hid_Thread::hid553_02H_SetCurrentKeyMatrix(uchar currentKeyMatrix)
{
    run(Id::SetCurrentKeyMatrix553, &currentKeyMatrix);
}

void Hid_Thread::hid553_0DH_SetRGBLedEffect(uchar effect, uchar option1, uchar option2)
{
    uchar a[] = {effect, option1, option2};
    run(Id::SetRGBLedEffect553, a);
}

void Hid_Thread::hid553_0CH_SetFixLEDColor(uchar *src3)
{
    uchar a[] = {src3[0], src3[1], src3[2]};
    run(Id::SetFixLEDColor553, a);
}

void Hid_Thread::hid553_10H_SetLED8StageColor(uchar type, uchar *src24)
{
    run(Id::SetLED8StageColor553, &type, src24);
}

void Hid_Thread::hid560_81H_GetKeyboardoption(uchar &byte1, uchar &byte2)
{
    uchar a[] = {byte1, byte2};
    run(Id::GetKeyboardoption560, a);
    byte1 = a[0], byte2 = a[1];
}

void Hid_Thread::hid560_82H_GetCurrentProfile(uchar &byte1)
{
    run(Id::GetCurrentProfile560, &byte1);
}

void Hid_Thread::hid560_84H_GetCurrentDPI(uchar &byte1, uchar &byte2)
{
    uchar a[] = {byte1, byte2};
    run(Id::GetCurrentDPI560, a);
    byte1 = a[0], byte2 = a[1];
}

void Hid_Thread::hid560_01H_SetKeyboardoption(uchar byte1, uchar byte2)
{
    uchar a[] = {byte1, byte2};
    run(Id::SetKeyboardoption560, a);
}

void Hid_Thread::hid560_02H_SetCurrentProfile(uchar profile)
{
    run(Id::SetCurrentProfile560, &profile);
}

void Hid_Thread::hid560_03H_SetReportRate(uchar rate)
{
    run(Id::SetReportRate560, &rate);
}

void Hid_Thread::hid560_04H_SetCurrentDPI(uchar stage)
{
    run(Id::SetCurrentDPI560, &stage);
}

void Hid_Thread::hid560_0CH_setProfile(uchar *src128, uchar profileData)
{
    run(Id::SetProfile560, &profileData, src128);
}

void Hid_Thread::hid560_0DH_SetKeyMatrix(uchar *src64, uchar indexAddOne)
{
    run(Id::SetKeyMatrix560, &indexAddOne, src64);
}

void Hid_Thread::hid560_0FH_SetMacroKey(uchar macroId, uchar *src128)
{
    run(Id::SetMacroKey560, &macroId, src128);
}

void Hid_Thread::hid560_8CH_readProfile(uchar *src128, uchar profileNo)
{
    run(Id::ReadProfile560, &profileNo, src128);
}
