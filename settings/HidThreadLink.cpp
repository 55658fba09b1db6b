#include "HidThreadLink.h"
#include "Hid_Thread.h"

bool HidThreadLink::hid553_83H_GetKeyboardoption(uchar &byte1, uchar &byte2, uchar &byte3, uchar &byte4)
{
    hid->hid553_83H_GetKeyboardoption(byte1, byte2, byte3, byte4);
    return hid->lastCommandOk();
}

void HidThreadLink::hid560_82H_GetCurrentProfile(uchar &byte1)
{
    hid->hid560_82H_GetCurrentProfile(byte1);
}

void HidThreadLink::hid560_84H_GetCurrentDPI(uchar &byte1, uchar &byte2)
{
    hid->hid560_84H_GetCurrentDPI(byte1, byte2);
}

void HidThreadLink::hid553_8BH_GetCurrentDPI(uchar &byte1)
{
    hid->hid553_8BH_GetCurrentDPI(byte1);
}

void HidThreadLink::hid553_03H_SetKeyboardoption(uchar byte1, uchar byte2, uchar byte3, uchar byte4)
{
    hid->hid553_03H_SetKeyboardoption(byte1, byte2, byte3, byte4);
}

void HidThreadLink::hid553_04H_SetGunData(uchar byte1, uchar byte2, uchar byte3, uchar byte4)
{
    hid->hid553_04H_SetGunData(byte1, byte2, byte3, byte4);
}

void HidThreadLink::hid553_01H_SetReportRate(uchar rate)
{
    hid->hid553_01H_SetReportRate(rate);
}

void HidThreadLink::hid560_03H_SetReportRate(uchar rate)
{
    hid->hid560_03H_SetReportRate(rate);
}

void HidThreadLink::hid560_04H_SetCurrentDPI(uchar stage)
{
    hid->hid560_04H_SetCurrentDPI(stage);
}

void HidThreadLink::hid553_0BH_SetCurrentDPI(uchar stage)
{
    hid->hid553_0BH_SetCurrentDPI(stage);
}

void HidThreadLink::hid553_12H_SetKeyMatrix(uchar *src64, uchar indexAddOne)
{
    hid->hid553_12H_SetKeyMatrix(src64, indexAddOne);
}

void HidThreadLink::hid560_0DH_SetKeyMatrix(uchar *src64, uchar indexAddOne)
{
    hid->hid560_0DH_SetKeyMatrix(src64, indexAddOne);
}

void HidThreadLink::hid560_0CH_setProfile(uchar *src128, uchar profileData)
{
    hid->hid560_0CH_setProfile(src128, profileData);
}

bool HidThreadLink::hid560_8CH_readProfile(uchar *src128, uchar profileNo)
{
    hid->hid560_8CH_readProfile(src128, profileNo);
    return hid->lastCommandOk();
}

void HidThreadLink::hid560_02H_SetCurrentProfile(uchar profile)
{
    hid->hid560_02H_SetCurrentProfile(profile);
}

void HidThreadLink::hid553_13H_SetMacroKey(uchar macroId, uchar *src128)
{
    hid->hid553_13H_SetMacroKey(macroId, src128);
}

void HidThreadLink::hid560_0FH_SetMacroKey(uchar macroId, uchar *src128)
{
    hid->hid560_0FH_SetMacroKey(macroId, src128);
}

void HidThreadLink::hid553_11H_SetDPISet(uchar dpiStage, uchar *src8)
{
    hid->hid553_11H_SetDPISet(dpiStage, src8);
}

void HidThreadLink::hid553_02H_SetCurrentKeyMatrix(uchar currentKeyMatrix)
{
    hid->hid553_02H_SetCurrentKeyMatrix(currentKeyMatrix);
}

void HidThreadLink::hid553_0DH_SetRGBLedEffect(uchar effect, uchar option1, uchar option2)
{
    hid->hid553_0DH_SetRGBLedEffect(effect, option1, option2);
}

void HidThreadLink::hid553_0CH_SetFixLEDColor(uchar *src3)
{
    hid->hid553_0CH_SetFixLEDColor(src3);
}

void HidThreadLink::hid553_10H_SetLED8StageColor(uchar type, uchar *src24)
{
    hid->hid553_10H_SetLED8StageColor(type, src24);
}
