#pragma once
#include "DeviceFamily.h"
#include "DeviceRecords.h"
#include "KeyMatrix.h"
#include "MouseLink.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <array>
#include <initializer_list>

// The device-bound operations of the settings controller: which command set, which bytes,
// which records, in which order. Without a link every command is dropped.
class MouseOperations
{
public:
    DeviceFamily family;
    DeviceRecords records{};
    // Whether each record holds what the mouse holds: set by a complete read, cleared by a
    // failed one. A record is only sent back when it does (re-read first if it does not).
    std::array<bool, deviceRecordCount> recordRead{};

    void setLink(MouseLink *link);
    MouseLink *link() const;

    // Key matrix and fire modes. stored: the 16 entries as the profile holds them; base: the
    // profile's base matrix. False when the call was rejected (gun entry without 3 periods).
    bool sendKeyMatrix(const KeyMatrix::Matrix &stored, const KeyMatrix::Matrix &base,
                       const QVariantList &otherParam);
    void resetKeyMatrix(const KeyMatrix::Matrix &base);
    void switchKeyMatrix(int indexNo);
    // False when nothing was sent because the stream does not fit the macro image.
    bool sendMacroData(const QVariantList &macroData, const QVariant &macroIndex);
    void sendGunData(int mode, const QVariantList &data);

    // DPI. False when the call was rejected (not exactly eight values).
    bool setDpi(int dpiCount, const QString &sensorType, const QVariantList &dpiValueArray);
    void setCurrentDpi(uchar currentDPI);
    int currentDpi();

    // Lighting, report rate, keyboard option and the profile records.
    void setRGBEffect(uchar effect, uchar option1, uchar option2);
    void setRGBColor(uchar type, const QVariantList &src24);
    void setFixColor(const QVariantList &src3);
    void setReportRate(uchar rate);
    void setKeyboardOption(uchar byte1, uchar byte2, uchar byte3, uchar byte4);
    QVariantList keyboardOption();
    void setProfile(uint profileNo);
    // True when the record was read completely; a failed read keeps the old bytes.
    bool readProfile(uint profileNo);
    int currentProfile();

private:
    // The records an operation is about to change and send, re-read where needed. Returns a
    // bit per record that may be sent; a record that still cannot be read is refused with a
    // debug line and is neither changed for sending nor sent.
    unsigned prepareRecords(const QList<int> &numbers, const char *operation);
    void sendPrepared(unsigned prepared, const QList<int> &numbers);
    void sendRecord(int n);
    void sendMatrix(KeyMatrix::Matrix &matrix, uchar indexAddOne);
    // Runs a command with these byte arguments (the rest zero).
    bool send(commands::Id id, std::initializer_list<uchar> args, uchar *payload = nullptr);
    const commands::FamilyCommands &commandSet() const;

    MouseLink *linkPtr = nullptr;
};
