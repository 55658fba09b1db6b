#pragma once
#include "CommandTable.h"
#include "DevInfo.h"

#include <QFuture>
#include <QThreadPool>
#include <QList>
#include <QSharedPointer>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include <hidapi.h>

class HidLinkOwner;

// The device link: the program's only path to the mouse. Its commands run on the caller's
// (GUI) thread; only the notification loop runs on a pool thread. Never started as a thread.
class Hid_Thread : public QThread
{
    Q_OBJECT
public:
    explicit Hid_Thread(QObject *parent = nullptr);
    ~Hid_Thread() override;

    HidLinkOwner *owner = nullptr;
    // The mouse family, decided once from the configuration: the 560 command set or the 553
    // one, and whether the mouse has fire modes (its per-profile commands then stop after
    // profile 1).
    void setFamily(bool uses560, bool isGun);
    // Shared pointers: a running notification loop keeps its entry alive across a table swap.
    QList<QSharedPointer<DevInfo>> deviceList;
    int currentIndex = 1;
    hid_device *cmdHandle = nullptr;
    hid_device *notifyHandle = nullptr;
    bool hidIdle = true;
    std::atomic<bool> notifyRunning{false};
    // The loop has a thread of its own: on a one-core machine the global pool has a single
    // thread, and Qt's image scaling, which waits for that pool, would stall the window until
    // the loop ends.
    QThreadPool notifyPool;
    QFuture<void> notifyFuture;
    uchar featureReport[9] = {};
    uchar featureReply[9] = {};
    uchar dataBuffer[512] = {};

    // Process-wide secrecy code; bytes 1..6 are loaded by the handshake.
    static uchar secrecyCode[8];

    // Every fixed wait of the link goes through delay(); tests install a virtual clock here.
    using DelayFunction = std::function<void(int ms)>;
    void setDelayFunction(DelayFunction f);
    void delay(int ms);
    // The production wait: ms milliseconds, never fewer; on the GUI thread the event loop runs
    // meanwhile (without input and socket events), elsewhere the thread sleeps.
    static void waitProcessingEvents(int ms);

    // A blocking bulk read gives up after this long instead of hanging the GUI thread.
    int bulkReadTimeoutMs = 1000;
    // How long a transfer that reads input reports waits, after opening the command interface,
    // for a stale report still in the mouse's endpoint: longer than the slowest poll (8 ms).
    int staleReportWaitMs = 10;
    // The notification loop's read time-out; also the longest it takes to notice stopNotify().
    int notifyReadTimeoutMs = 500;

    // A notification read that fails outright is retried after a pause that doubles from
    // notifyRetryFirstMs up to the read time-out, so a broken interface is not polled flat out.
    static constexpr int notifyRetryFirstMs = 10;
    // The loop pauses through this function (on its pool thread); it returns early once the loop
    // is stopped. Tests install their own to see the pauses.
    using PauseFunction = std::function<void(int ms)>;
    void setNotifyPauseFunction(PauseFunction f);

    hid_device *hidOpen(int index);
    hid_device *hidOpenNotify(int index);
    bool hidSend(int dataLength, bool settle);
    bool hidQuery(int dataLength);
    bool waitHidIdle();
    void startNotify(int index);
    void notifyLoop(uint index);
    void stopNotify();
    void waitNotifyFinished();  // blocks until the last started loop has returned
    bool lastCommandOk() const { return lastTransferOk; }  // the last command's transfer completed
    // errno of the last failed open of the command interface (EACCES: the node is there but this
    // user may not open it); 0 after a successful open.
    int lastOpenError() const { return openErrno; }
    // Commands that could not claim the link or whose transfer failed, since start: a caller
    // running several commands compares it before and after to learn whether all went through.
    quint64 failedCommands() const { return failedCount; }
    // A command holds the link, or the link is inside one of its waits (which run the event
    // loop). Work that must not start inside a transfer - a box, the commit of stored keys -
    // waits for linkIdle().
    bool busy() const { return !hidIdle || waitDepth > 0; }
    // The link free again, forced (a device connects) instead of released by a command.
    void forceIdle();

    // Runs one command of the table: args are its byte arguments in the slot's order (a query's
    // reply bytes come back in them), payload the caller's bytes (read, or written by a record
    // read). The slots below are this call under the command's name. True when the transfer
    // completed.
    bool run(commands::Id id, uchar *args, uchar *payload = nullptr);

signals:
    // busy() has just turned false. Emitted inside the caller's sequence (the next command of an
    // operation may follow at once): receivers queue their work instead of running it here.
    void linkIdle();

public slots:
    uchar hidCS(uchar *cmd);
    bool chkDeviceIsEnCode(int index);
    void USBDataEncryption(uchar *FIFOBuf, uchar *SecrecyCode);
    void USBDataDecipher(uchar *FIFOBuf, uchar *SecrecyCode);

    void hid553_00H_GetSecrecyCode(uchar &byte1, uchar &byte2, uchar &byte3, uchar &byte4);
    void hid553_83H_GetKeyboardoption(uchar &byte1, uchar &byte2, uchar &byte3, uchar &byte4);
    void hid560_81H_GetKeyboardoption(uchar &byte1, uchar &byte2);
    void hid560_82H_GetCurrentProfile(uchar &byte1);
    void hid560_84H_GetCurrentDPI(uchar &byte1, uchar &byte2);
    void hid553_8BH_GetCurrentDPI(uchar &byte1);
    void hid553_03H_SetKeyboardoption(uchar byte1, uchar byte2, uchar byte3, uchar byte4);
    void hid553_04H_SetGunData(uchar byte1, uchar byte2, uchar byte3, uchar byte4);
    void hid560_01H_SetKeyboardoption(uchar byte1, uchar byte2);
    void hid553_01H_SetReportRate(uchar rate);
    void hid560_03H_SetReportRate(uchar rate);
    void hid560_04H_SetCurrentDPI(uchar stage);
    void hid553_0BH_SetCurrentDPI(uchar stage);
    void hid553_12H_SetKeyMatrix(uchar *src64, uchar indexAddOne);
    void hid560_0DH_SetKeyMatrix(uchar *src64, uchar indexAddOne);
    void hid560_0CH_setProfile(uchar *src128, uchar profileData);
    void hid560_8CH_readProfile(uchar *src128, uchar profileNo);
    void hid560_02H_SetCurrentProfile(uchar profile);
    void hid553_13H_SetMacroKey(uchar macroId, uchar *src128);
    void hid560_0FH_SetMacroKey(uchar macroId, uchar *src128);
    void hid553_11H_SetDPISet(uchar dpiStage, uchar *src8);
    void hid553_02H_SetCurrentKeyMatrix(uchar currentKeyMatrix);
    void hid553_0DH_SetRGBLedEffect(uchar effect, uchar option1, uchar option2);
    void hid553_0CH_SetFixLEDColor(uchar *src3);
    void hid553_10H_SetLED8StageColor(uchar type, uchar *src24);

private:
    bool family560 = false;
    bool gunMouse = false;
    QSharedPointer<DevInfo> entry(int index) const;
    void closeCommandHandle();
    bool sendCommandReport(const QSharedPointer<DevInfo> &e);
    hid_device *openForTransfer(bool readsInput);
    bool dropStaleReports();
    int chunkSize(const DevInfo &e, int dataLength) const;
    bool endTransfer(bool ok);
    bool claim(const char *failureMessage);
    void fillBlock(const commands::Command &c, const uchar *args, uchar profileNumber = 0);
    void runClaimed(const commands::Command &c, uchar *args, uchar *payload);
    void queryClaimed(const commands::Command &c, uchar *args);
    void perProfileClaimed(const commands::Command &c, const uchar *args);
    template <typename F> void toGuiThread(F action);

    void notifyPause(int ms);

    DelayFunction delayFunction;
    PauseFunction pauseFunction;
    std::mutex pauseMutex;               // with pauseWake: stopNotify() ends a pause at once
    std::condition_variable pauseWake;
    QSharedPointer<DevInfo> notifyEntry;  // the entry the running loop watches
    bool lastTransferOk = false;          // result of the last command's transfer
    int openErrno = 0;
    // For the wire trace: the command interface's path and the command of the running transfer.
    QString tracePath;
    const char *traceCommand = "";
    quint64 failedCount = 0;
    // Set while one command runs several transfers (the per-profile commands): a transfer's end
    // then leaves the link claimed, so nothing started from event processing slips in between.
    bool holdingLink = false;
    int waitDepth = 0;  // the link's own event processing in progress (nested waits count)
    template <typename F> void inWait(F wait);
    void noteIdle();
};
