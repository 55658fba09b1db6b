/*
 * Turns the settings pages' calls into device commands sent through a MouseLink, picking the 553
 * or 560 form from the device family. On command set 560, most settings edit cached profile
 * records. prepareRecords reads each record from the mouse once, the caller changes the cached
 * bytes, and sendPrepared writes back only the records that were read. Until setLink supplies a
 * link, the shared NoLink stands in: every command reports failure and queries return their
 * zero-filled argument arrays. Key matrices go through KeyMatrix, lighting through Lighting and
 * DPI through Dpi before being sent.
 */
#include "MouseOperations.h"
#include "DpiEncoding.h"
#include "Lighting.h"

#include <QDebug>

namespace {

// Stands in until the controller is given the device link: drops every command and leaves
// the arguments of queries as they were.
class NoLink final : public MouseLink
{
public:
    // Because this always returns false, readProfile never marks a record as read, so no record is
    // written while it stands in.
    bool run(commands::Id, uchar *, uchar *) override { return false; }
};

NoLink noLink;

// The parameter is unsigned, so a negative number converted to uint wraps to a large value and is
// rejected.
bool validRecord(uint n)
{
    return n < uint(deviceRecordCount);
}

} // namespace

void MouseOperations::setLink(MouseLink *link)
{
    linkPtr = link;
}

// A null link pointer falls back to the shared noLink, so callers never need to check for it.
MouseLink *MouseOperations::link() const
{
    return linkPtr ? linkPtr : &noLink;
}

// Arguments are copied into a zero-filled array of commands::maxArgs bytes, so unused slots are
// sent as 0.
bool MouseOperations::send(commands::Id id, std::initializer_list<uchar> args, uchar *payload)
{
    std::array<uchar, commands::maxArgs> a{};
    std::copy(args.begin(), args.end(), a.begin());
    return link()->run(id, a.data(), payload);
}

const commands::FamilyCommands &MouseOperations::commandSet() const
{
    return commands::commandsOf(family.uses560() ? commands::Family::F560 : commands::Family::F553);
}

// Writes the cached bytes of record n with n as the argument; the transfer result is not checked.
void MouseOperations::sendRecord(int n)
{
    send(commands::Id::SetProfile560, {uchar(n)}, records[n].data());
}

// Returns a bit mask with bit n set for each record now in the cache, and a record already read is
// not read again. For example, {1, 2, 3, 4} with record 3 failing gives 2 + 4 + 16 = 22. A result
// of 0 serves as false for callers.
unsigned MouseOperations::prepareRecords(const QList<int> &numbers, const char *operation)
{
    unsigned ready = 0;
    for (int n : numbers) {
        if (!recordRead[n])
            readProfile(uint(n));
        if (recordRead[n])
            ready |= 1u << n;
        else
            qDebug("%s: profile record %d could not be read from the mouse; it is not written", operation, n);
    }
    return ready;
}

// Skipping records missing from the mask keeps a failed read from writing unread cache bytes back
// to the mouse.
void MouseOperations::sendPrepared(unsigned prepared, const QList<int> &numbers)
{
    for (int n : numbers) {
        if (prepared & (1u << n))
            sendRecord(n);
    }
}

// indexAddOne 1 is the normal matrix and 2 ... 4 are fire modes 1 ... 3.
void MouseOperations::sendMatrix(KeyMatrix::Matrix &matrix, uchar indexAddOne)
{
    send(commandSet().setKeyMatrix, {indexAddOne}, matrix.data());
}

// Without a gun entry, only matrix 1 is sent and no profile is switched. With one, three gun
// periods are required: on 560 record 0 is updated first, then the normal matrix and three
// fire-mode matrices are sent, and the mouse is switched to profile or matrix 1. It returns false
// only when periods are missing.
bool MouseOperations::sendKeyMatrix(const KeyMatrix::Matrix &stored, const KeyMatrix::Matrix &base,
                                    const QVariantList &otherParam)
{
    const CommandSet set = commandSetOf(family);
    KeyMatrix::Matrix m = KeyMatrix::deviceMatrix(stored, set);
    if (!KeyMatrix::hasGunEntry(m)) {
        sendMatrix(m, 1);
        return true;
    }
    if (otherParam.size() < 3) {
        qWarning("mouseSetKeyMatrix: a gun entry needs three gun periods, got %d; nothing sent",
                 int(otherParam.size()));
        return false;
    }
    const std::array<uchar, 3> periods = {static_cast<uchar>(otherParam[0].toUInt()),
                                          static_cast<uchar>(otherParam[1].toUInt()),
                                          static_cast<uchar>(otherParam[2].toUInt())};
    KeyMatrix::FireModes fm = KeyMatrix::fireModes(m, base, set, periods);
    // Record 0 is sent whenever it could be read, even when no gun entry set a fire mode; its
    // cached bytes then go back unchanged.
    if (set == CommandSet::Set560 && prepareRecords({0}, "mouseSetKeyMatrix")) {
        if (fm.record0FireMode)
            records[0][RecordByte::fireMode] = *fm.record0FireMode;
        sendRecord(0);
    }
    sendMatrix(fm.normal, 1);
    for (int n = 0; n < 3; ++n)
        sendMatrix(fm.modes[n], static_cast<uchar>(n + 2));
    if (set == CommandSet::Set560)
        send(commands::Id::SetCurrentProfile560, {1});
    else
        send(commands::Id::SetCurrentKeyMatrix553, {1});
    return true;
}

// base fills the first 64 bytes of the zeroed buffer and is sent to matrices 2, 3 and 4; matrix 1
// is not touched.
void MouseOperations::resetKeyMatrix(const KeyMatrix::Matrix &base)
{
    // The commands read 64 bytes; the buffer is the size the link's payloads may reach.
    std::array<uchar, 128> buffer{};
    std::copy(base.begin(), base.end(), buffer.begin());
    for (uchar n = 2; n <= 4; ++n)
        send(commandSet().setKeyMatrix, {n}, buffer.data());
}

// For example, indexNo = 2 sends 2 on 560 and 1 on 553.
void MouseOperations::switchKeyMatrix(int indexNo)
{
    // The 560 family counts profiles from 1, the 553 family its key matrices from 0.
    if (family.uses560())
        send(commands::Id::SetCurrentProfile560, {static_cast<uchar>(indexNo)});
    else
        send(commands::Id::SetCurrentKeyMatrix553, {static_cast<uchar>(indexNo - 1)});
}

// A slot the mouse lacks counts as success with nothing sent; only data longer than 128 bytes
// returns false.
bool MouseOperations::sendMacroData(const QVariantList &macroData, const QVariant &macroIndex)
{
    const std::optional<uchar> id = KeyMatrix::macroId(static_cast<uchar>(macroIndex.toUInt()));
    if (!id)
        return true;  // buttons beyond the mouse's macro slots: nothing to send
    std::optional<KeyMatrix::MacroImage> image = KeyMatrix::macroImage(macroData);
    if (!image) {
        qWarning("mouseSendMacroData: %d bytes do not fit a macro slot; nothing sent",
                 int(macroData.size()));
        return false;
    }
    send(commandSet().setMacroKey, {*id}, image->data());
    return true;
}

// Fire modes 1 ... 3 map to records 2 ... 4 on 560. On 553 the keyboard options are read first,
// because the sign of y depends on them.
void MouseOperations::sendGunData(int mode, const QVariantList &data)
{
    if (!family.isGun)
        return;
    if (mode < 1 || mode > 3) {
        qWarning("mouseSendGundata: fire mode %d is not 1, 2 or 3; nothing sent", mode);
        return;
    }
    if (family.uses560()) {
        const int r = mode + 1;
        if (!prepareRecords({r}, "mouseSendGundata"))
            return;
        KeyMatrix::applyGunData560(records[r], data);
        sendRecord(r);
        return;
    }
    uchar options[commands::maxArgs] = {};
    // The third option byte decides the sign of y; without it the bytes would be a guess.
    if (!link()->run(commands::Id::GetKeyboardoption553, options)) {
        qDebug("mouseSendGundata: the keyboard options could not be read from the mouse; nothing sent");
        return;
    }
    const std::array<uchar, 4> bytes = KeyMatrix::gunData553(mode, data, options[2]);
    send(commands::Id::SetGunData553, {bytes[0], bytes[1], bytes[2], bytes[3]});
}

// Fails only when Dpi::values rejects the list. On 560, records 1 ... 4 are all changed in the
// cache but only the sent ones that could be read are written; a mouse without fire modes sends
// record 1 alone. On 553, inactive stages are disabled before the table goes out with the count.
bool MouseOperations::setDpi(int dpiCount, const QString &sensorType, const QVariantList &dpiValueArray)
{
    const auto dpis = Dpi::values(dpiValueArray);
    if (!dpis) {
        qWarning("mouseSetDpi: expected 8 DPI values, got %d; nothing sent", int(dpiValueArray.size()));
        return false;
    }
    Dpi::StageTable table = Dpi::stageTable(sensorType, *dpis);
    if (family.uses560()) {
        const uchar mask = Dpi::stageMask(dpiCount);
        const bool highMask = Dpi::hasHighBitMask(sensorType);
        const QList<int> sent = family.isGun ? QList<int>{1, 2, 3, 4} : QList<int>{1};
        const unsigned ready = prepareRecords(sent, "mouseSetDpi");
        for (int r = 1; r <= 4; ++r)
            Dpi::applyToRecord(records[r], table, mask, highMask);
        sendPrepared(ready, sent);
        return true;
    }
    Dpi::disableInactiveStages(table, dpiCount);
    send(commands::Id::SetDPISet553, {static_cast<uchar>(dpiCount)}, table.bytes.data());
    return true;
}

void MouseOperations::setCurrentDpi(uchar currentDPI)
{
    send(commandSet().setCurrentDpi, {currentDPI});
}

// The transfer result is not checked, so whatever the reply bytes hold is returned; with NoLink
// that is 0.
int MouseOperations::currentDpi()
{
    uchar a[commands::maxArgs] = {};
    if (family.uses560()) {
        a[0] = 1;  // asks for profile 1; the stage comes back in the second byte
        link()->run(commands::Id::GetCurrentDPI560, a);
        return a[1];
    }
    link()->run(commands::Id::GetCurrentDPI553, a);
    return a[0];
}

// On 553, single-colour mice other than 55328 replace the table's parameter with a fixed third
// byte. On 560, records 1 ... 4 are changed in the cache and a single-colour mouse without fire
// modes gives record 1 the value 3 instead of 2.
void MouseOperations::setRGBEffect(uchar effect, uchar option1, uchar option2)
{
    const Lighting::Variant variant = Lighting::variantOf(family);
    const Lighting::Triple t = Lighting::triple(variant, effect, option1, option2);
    const bool single = variant == Lighting::Variant::SingleColour;

    if (!family.uses560()) {
        uchar third = t.parameter;
        if (single && !family.is55328)
            third = Lighting::singleColourThirdByte553;
        send(commands::Id::SetRGBLedEffect553, {t.mode, t.level, third});
        return;
    }
    const uchar recordParameter = single ? Lighting::singleColourRecordByte : t.parameter;
    const QList<int> sent = family.isGun ? QList<int>{1, 2, 3, 4} : QList<int>{1};
    const unsigned ready = prepareRecords(sent, "mouseSetRGBEffect");
    for (int r = 1; r <= 4; ++r) {
        records[r][RecordByte::lightMode] = t.mode;
        records[r][RecordByte::lightLevel] = t.level;
        records[r][RecordByte::lightParameter] = recordParameter;
    }
    if (single && !family.isGun)
        records[1][RecordByte::lightParameter] = Lighting::singleColourRecord1Alone;
    sendPrepared(ready, sent);
}

// On 560 only the first 24-byte set is copied, into record 0 for full-colour mice or record 1
// otherwise. On 553 with 55328, a non-black eighth colour sends the eight-stage set, and otherwise
// only the first colour goes out as a fixed colour. On 571 both sets are sent, with arguments 0
// and 3.
void MouseOperations::setRGBColor(uchar type, const QVariantList &src24)
{
    Lighting::ColourBuffer buffer = Lighting::colourBuffer(src24);
    uchar *setA = buffer.data();
    uchar *setB = buffer.data() + Lighting::colourSetBytes;

    if (family.uses560()) {
        const int r = family.isColorful ? 0 : 1;
        const int at = family.isColorful ? RecordByte::coloursFull : RecordByte::coloursSingle;
        if (!prepareRecords({r}, "mouseSetRGBColor"))
            return;
        std::copy(setA, setB, records[r].begin() + at);
        sendRecord(r);
    } else if (family.is55328) {
        if (Lighting::eighthColourSet(buffer))
            send(commands::Id::SetLED8StageColor553, {0}, setA);
        else
            send(commands::Id::SetFixLEDColor553, {setA[0], setA[1], setA[2]});
    } else if (family.is571) {
        send(commands::Id::SetLED8StageColor553, {0}, setA);
        send(commands::Id::SetLED8StageColor553, {3}, setB);
    } else {
        send(commands::Id::SetLED8StageColor553, {type}, setA);
        send(commands::Id::SetLED8StageColor553, {type}, setA);
    }
}

// Missing values are sent as 0 and each number is cut to its low byte.
void MouseOperations::setFixColor(const QVariantList &src3)
{
    std::array<uchar, 3> rgb{};
    for (int i = 0; i < 3 && i < src3.size(); ++i)
        rgb[i] = static_cast<uchar>(src3[i].toUInt());
    send(commands::Id::SetFixLEDColor553, {rgb[0], rgb[1], rgb[2]});
}

void MouseOperations::setReportRate(uchar rate)
{
    send(commandSet().setReportRate, {rate});
}

void MouseOperations::setKeyboardOption(uchar byte1, uchar byte2, uchar byte3, uchar byte4)
{
    send(commands::Id::SetKeyboardoption553, {byte1, byte2, byte3, byte4});
}

// The read result is not checked; unfilled reply bytes come back as 0.
QVariantList MouseOperations::keyboardOption()
{
    uchar a[commands::maxArgs] = {};
    link()->run(commands::Id::GetKeyboardoption553, a);
    return {int(a[0]), int(a[1]), int(a[2]), int(a[3])};
}

// Sends the record as cached, so an invalid number or an unreadable record sends nothing.
void MouseOperations::setProfile(uint profileNo)
{
    if (!validRecord(profileNo) || !prepareRecords({int(profileNo)}, "mouseSetProfile"))
        return;
    sendRecord(int(profileNo));
}

// Reads into a copy so a failed read leaves the cached bytes alone. Clearing recordRead on failure
// makes the next prepareRecords try the read again.
bool MouseOperations::readProfile(uint profileNo)
{
    if (!validRecord(profileNo))
        return false;
    DeviceRecord fresh = records[profileNo];
    uchar a[commands::maxArgs] = {static_cast<uchar>(profileNo)};
    const bool complete = link()->run(commands::Id::ReadProfile560, a, fresh.data());
    if (complete)
        records[profileNo] = fresh;
    recordRead[profileNo] = complete;
    return complete;
}

// Returns the first reply byte without checking the transfer, which gives 0 when nothing was
// filled in.
int MouseOperations::currentProfile()
{
    uchar a[commands::maxArgs] = {};
    link()->run(commands::Id::GetCurrentProfile560, a);
    return a[0];
}
