#pragma once
#include "MouseLink.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A MouseLink double that records every command with its bytes: the scalar parameters in
// order, then the payload as many bytes as the real command reads.
class RecordingLink final : public MouseLink
{
public:
    struct Call
    {
        QString name;
        QByteArray bytes;
    };
    QList<Call> calls;

    // What the queries answer.
    uchar keyboardOption[4] = {};
    uchar currentProfile = 0;
    uchar currentDpi = 0;
    uchar lastDpiQueryByte1 = 0;
    // Reads that fail: the next failRecordReads[n] reads of record n come back short (the
    // first half filled with 0xEE, as a read that stopped part-way), and the keyboard-option
    // read fails while keyboardOptionFails is set.
    int failRecordReads[5] = {};
    bool keyboardOptionFails = false;

    QStringList names() const
    {
        QStringList out;
        for (const Call &c : calls)
            out << c.name;
        return out;
    }

    bool hid553_83H_GetKeyboardoption(uchar &b1, uchar &b2, uchar &b3, uchar &b4) override
    {
        add("83", {});
        if (keyboardOptionFails) {
            b1 = b2 = b3 = b4 = 0;
            return false;
        }
        b1 = keyboardOption[0], b2 = keyboardOption[1], b3 = keyboardOption[2], b4 = keyboardOption[3];
        return true;
    }
    void hid560_82H_GetCurrentProfile(uchar &b1) override { add("82", {}); b1 = currentProfile; }
    void hid560_84H_GetCurrentDPI(uchar &b1, uchar &b2) override
    {
        add("84", {b1});
        lastDpiQueryByte1 = b1;
        b2 = currentDpi;
    }
    void hid553_8BH_GetCurrentDPI(uchar &b1) override { add("8B", {}); b1 = currentDpi; }
    void hid553_03H_SetKeyboardoption(uchar a, uchar b, uchar c, uchar d) override { add("553_03", {a, b, c, d}); }
    void hid553_04H_SetGunData(uchar a, uchar b, uchar c, uchar d) override { add("553_04", {a, b, c, d}); }
    void hid553_01H_SetReportRate(uchar rate) override { add("553_01", {rate}); }
    void hid560_03H_SetReportRate(uchar rate) override { add("560_03", {rate}); }
    void hid560_04H_SetCurrentDPI(uchar stage) override { add("560_04", {stage}); }
    void hid553_0BH_SetCurrentDPI(uchar stage) override { add("553_0B", {stage}); }
    void hid553_12H_SetKeyMatrix(uchar *src64, uchar index) override { add("553_12", {index}, src64, 64); }
    void hid560_0DH_SetKeyMatrix(uchar *src64, uchar index) override { add("560_0D", {index}, src64, 64); }
    void hid560_0CH_setProfile(uchar *src128, uchar n) override { add("560_0C", {n}, src128, 128); }
    bool hid560_8CH_readProfile(uchar *src128, uchar n) override
    {
        add("560_8C", {n});
        if (n < 5 && failRecordReads[n] > 0) {
            --failRecordReads[n];
            for (int i = 0; i < 64; ++i)
                src128[i] = 0xEE;
            return false;
        }
        for (int i = 0; i < 128; ++i)
            src128[i] = uchar(n + i);
        return true;
    }
    void hid560_02H_SetCurrentProfile(uchar profile) override { add("560_02", {profile}); }
    void hid553_13H_SetMacroKey(uchar id, uchar *src128) override { add("553_13", {id}, src128, 128); }
    void hid560_0FH_SetMacroKey(uchar id, uchar *src128) override { add("560_0F", {id}, src128, 128); }
    void hid553_11H_SetDPISet(uchar count, uchar *src8) override { add("553_11", {count}, src8, 8); }
    void hid553_02H_SetCurrentKeyMatrix(uchar m) override { add("553_02", {m}); }
    void hid553_0DH_SetRGBLedEffect(uchar a, uchar b, uchar c) override { add("553_0D", {a, b, c}); }
    void hid553_0CH_SetFixLEDColor(uchar *src3) override { add("553_0C", {}, src3, 3); }
    void hid553_10H_SetLED8StageColor(uchar type, uchar *src24) override
    {
        add("553_10", {type}, src24, type == 2 ? 4 : 24);
    }

private:
    void add(const char *name, std::initializer_list<uchar> scalars, const uchar *payload = nullptr, int n = 0)
    {
        QByteArray bytes;
        for (uchar s : scalars)
            bytes.append(char(s));
        if (payload)
            bytes.append(reinterpret_cast<const char *>(payload), n);
        calls.append({QString::fromLatin1(name), bytes});
    }
};
