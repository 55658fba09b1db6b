#pragma once
#include "MouseLink.h"

class Hid_Thread;

// MouseLink on the real device link: every call goes to the slot of the same name.
class HidThreadLink final : public MouseLink
{
public:
    explicit HidThreadLink(Hid_Thread *hid) : hid(hid) {}

    bool hid553_83H_GetKeyboardoption(uchar &byte1, uchar &byte2, uchar &byte3, uchar &byte4) override;
    void hid560_82H_GetCurrentProfile(uchar &byte1) override;
    void hid560_84H_GetCurrentDPI(uchar &byte1, uchar &byte2) override;
    void hid553_8BH_GetCurrentDPI(uchar &byte1) override;
    void hid553_03H_SetKeyboardoption(uchar byte1, uchar byte2, uchar byte3, uchar byte4) override;
    void hid553_04H_SetGunData(uchar byte1, uchar byte2, uchar byte3, uchar byte4) override;
    void hid553_01H_SetReportRate(uchar rate) override;
    void hid560_03H_SetReportRate(uchar rate) override;
    void hid560_04H_SetCurrentDPI(uchar stage) override;
    void hid553_0BH_SetCurrentDPI(uchar stage) override;
    void hid553_12H_SetKeyMatrix(uchar *src64, uchar indexAddOne) override;
    void hid560_0DH_SetKeyMatrix(uchar *src64, uchar indexAddOne) override;
    void hid560_0CH_setProfile(uchar *src128, uchar profileData) override;
    bool hid560_8CH_readProfile(uchar *src128, uchar profileNo) override;
    void hid560_02H_SetCurrentProfile(uchar profile) override;
    void hid553_13H_SetMacroKey(uchar macroId, uchar *src128) override;
    void hid560_0FH_SetMacroKey(uchar macroId, uchar *src128) override;
    void hid553_11H_SetDPISet(uchar dpiStage, uchar *src8) override;
    void hid553_02H_SetCurrentKeyMatrix(uchar currentKeyMatrix) override;
    void hid553_0DH_SetRGBLedEffect(uchar effect, uchar option1, uchar option2) override;
    void hid553_0CH_SetFixLEDColor(uchar *src3) override;
    void hid553_10H_SetLED8StageColor(uchar type, uchar *src24) override;

private:
    Hid_Thread *hid;
};
