#include "MouseOperations.h"
#include "DpiEncoding.h"
#include "Lighting.h"

#include <QDebug>

namespace {

// Stands in until the controller is given the device link: drops every command and leaves
// the out-parameters of queries as they were.
class NoLink final : public MouseLink
{
public:
    bool hid553_83H_GetKeyboardoption(uchar &, uchar &, uchar &, uchar &) override { return false; }
    void hid560_82H_GetCurrentProfile(uchar &) override {}
    void hid560_84H_GetCurrentDPI(uchar &, uchar &) override {}
    void hid553_8BH_GetCurrentDPI(uchar &) override {}
    void hid553_03H_SetKeyboardoption(uchar, uchar, uchar, uchar) override {}
    void hid553_04H_SetGunData(uchar, uchar, uchar, uchar) override {}
    void hid553_01H_SetReportRate(uchar) override {}
    void hid560_03H_SetReportRate(uchar) override {}
    void hid560_04H_SetCurrentDPI(uchar) override {}
    void hid553_0BH_SetCurrentDPI(uchar) override {}
    void hid553_12H_SetKeyMatrix(uchar *, uchar) override {}
    void hid560_0DH_SetKeyMatrix(uchar *, uchar) override {}
    void hid560_0CH_setProfile(uchar *, uchar) override {}
    bool hid560_8CH_readProfile(uchar *, uchar) override { return false; }
    void hid560_02H_SetCurrentProfile(uchar) override {}
    void hid553_13H_SetMacroKey(uchar, uchar *) override {}
    void hid560_0FH_SetMacroKey(uchar, uchar *) override {}
    void hid553_11H_SetDPISet(uchar, uchar *) override {}
    void hid553_02H_SetCurrentKeyMatrix(uchar) override {}
    void hid553_0DH_SetRGBLedEffect(uchar, uchar, uchar) override {}
    void hid553_0CH_SetFixLEDColor(uchar *) override {}
    void hid553_10H_SetLED8StageColor(uchar, uchar *) override {}
};

NoLink noLink;

bool validRecord(uint n)
{
    return n < uint(deviceRecordCount);
}

} // namespace

void MouseOperations::setLink(MouseLink *link)
{
    linkPtr = link;
}

MouseLink *MouseOperations::link() const
{
    return linkPtr ? linkPtr : &noLink;
}

void MouseOperations::sendRecord(int n)
{
    link()->hid560_0CH_setProfile(records[n].data(), static_cast<uchar>(n));
}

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

void MouseOperations::sendPrepared(unsigned prepared, const QList<int> &numbers)
{
    for (int n : numbers) {
        if (prepared & (1u << n))
            sendRecord(n);
    }
}

void MouseOperations::sendMatrix(KeyMatrix::Matrix &matrix, uchar indexAddOne)
{
    if (family.uses560())
        link()->hid560_0DH_SetKeyMatrix(matrix.data(), indexAddOne);
    else
        link()->hid553_12H_SetKeyMatrix(matrix.data(), indexAddOne);
}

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
    if (set == CommandSet::Set560 && prepareRecords({0}, "mouseSetKeyMatrix")) {
        if (fm.record0FireMode)
            records[0][RecordByte::fireMode] = *fm.record0FireMode;
        sendRecord(0);
    }
    sendMatrix(fm.normal, 1);
    for (int n = 0; n < 3; ++n)
        sendMatrix(fm.modes[n], static_cast<uchar>(n + 2));
    if (set == CommandSet::Set560)
        link()->hid560_02H_SetCurrentProfile(1);
    else
        link()->hid553_02H_SetCurrentKeyMatrix(1);
    return true;
}

void MouseOperations::resetKeyMatrix(const KeyMatrix::Matrix &base)
{
    // The commands read 64 bytes; the buffer is the size the link's payloads may reach.
    std::array<uchar, 128> buffer{};
    std::copy(base.begin(), base.end(), buffer.begin());
    for (uchar n = 2; n <= 4; ++n) {
        if (family.uses560())
            link()->hid560_0DH_SetKeyMatrix(buffer.data(), n);
        else
            link()->hid553_12H_SetKeyMatrix(buffer.data(), n);
    }
}

void MouseOperations::switchKeyMatrix(int indexNo)
{
    if (family.uses560())
        link()->hid560_02H_SetCurrentProfile(static_cast<uchar>(indexNo));
    else
        link()->hid553_02H_SetCurrentKeyMatrix(static_cast<uchar>(indexNo - 1));
}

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
    if (family.uses560())
        link()->hid560_0FH_SetMacroKey(*id, image->data());
    else
        link()->hid553_13H_SetMacroKey(*id, image->data());
    return true;
}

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
    uchar o1 = 0, o2 = 0, o3 = 0, o4 = 0;
    // The third option byte decides the sign of y; without it the bytes would be a guess.
    if (!link()->hid553_83H_GetKeyboardoption(o1, o2, o3, o4)) {
        qDebug("mouseSendGundata: the keyboard options could not be read from the mouse; nothing sent");
        return;
    }
    const std::array<uchar, 4> bytes = KeyMatrix::gunData553(mode, data, o3);
    link()->hid553_04H_SetGunData(bytes[0], bytes[1], bytes[2], bytes[3]);
}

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
    link()->hid553_11H_SetDPISet(static_cast<uchar>(dpiCount), table.bytes.data());
    return true;
}

void MouseOperations::setCurrentDpi(uchar currentDPI)
{
    if (family.uses560())
        link()->hid560_04H_SetCurrentDPI(currentDPI);
    else
        link()->hid553_0BH_SetCurrentDPI(currentDPI);
}

int MouseOperations::currentDpi()
{
    if (family.uses560()) {
        uchar byte1 = 1, byte2 = 0;
        link()->hid560_84H_GetCurrentDPI(byte1, byte2);
        return byte2;
    }
    uchar byte1 = 0;
    link()->hid553_8BH_GetCurrentDPI(byte1);
    return byte1;
}

void MouseOperations::setRGBEffect(uchar effect, uchar option1, uchar option2)
{
    const Lighting::Variant variant = Lighting::variantOf(family);
    const Lighting::Triple t = Lighting::triple(variant, effect, option1, option2);
    const bool single = variant == Lighting::Variant::SingleColour;

    if (!family.uses560()) {
        uchar third = t.parameter;
        if (single && !family.is55328)
            third = Lighting::singleColourThirdByte553;
        link()->hid553_0DH_SetRGBLedEffect(t.mode, t.level, third);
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
            link()->hid553_10H_SetLED8StageColor(0, setA);
        else
            link()->hid553_0CH_SetFixLEDColor(setA);
    } else if (family.is571) {
        link()->hid553_10H_SetLED8StageColor(0, setA);
        link()->hid553_10H_SetLED8StageColor(3, setB);
    } else {
        link()->hid553_10H_SetLED8StageColor(type, setA);
        link()->hid553_10H_SetLED8StageColor(type, setA);
    }
}

void MouseOperations::setFixColor(const QVariantList &src3)
{
    std::array<uchar, 3> rgb{};
    for (int i = 0; i < 3 && i < src3.size(); ++i)
        rgb[i] = static_cast<uchar>(src3[i].toUInt());
    link()->hid553_0CH_SetFixLEDColor(rgb.data());
}

void MouseOperations::setReportRate(uchar rate)
{
    if (family.uses560())
        link()->hid560_03H_SetReportRate(rate);
    else
        link()->hid553_01H_SetReportRate(rate);
}

void MouseOperations::setKeyboardOption(uchar byte1, uchar byte2, uchar byte3, uchar byte4)
{
    link()->hid553_03H_SetKeyboardoption(byte1, byte2, byte3, byte4);
}

QVariantList MouseOperations::keyboardOption()
{
    uchar b1 = 0, b2 = 0, b3 = 0, b4 = 0;
    link()->hid553_83H_GetKeyboardoption(b1, b2, b3, b4);
    return {int(b1), int(b2), int(b3), int(b4)};
}

void MouseOperations::setProfile(uint profileNo)
{
    if (!validRecord(profileNo) || !prepareRecords({int(profileNo)}, "mouseSetProfile"))
        return;
    sendRecord(int(profileNo));
}

bool MouseOperations::readProfile(uint profileNo)
{
    if (!validRecord(profileNo))
        return false;
    DeviceRecord fresh = records[profileNo];
    const bool complete = link()->hid560_8CH_readProfile(fresh.data(), static_cast<uchar>(profileNo));
    if (complete)
        records[profileNo] = fresh;
    recordRead[profileNo] = complete;
    return complete;
}

int MouseOperations::currentProfile()
{
    uchar byte1 = 0;
    link()->hid560_82H_GetCurrentProfile(byte1);
    return byte1;
}
