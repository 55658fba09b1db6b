#pragma once
#include <QString>
#include <cstdint>

// One entry of the device table (apConfig.bin); the device link keeps the list.
struct DevInfo {
    int32_t type = -1;
    uint16_t vid = 0;
    uint16_t pid = 0;
    uint16_t usagePage = 0;
    uint16_t usage = 0;
    uint16_t usagePage2 = 0;
    uint16_t usage2 = 0;
    int32_t reportLength = 32;
    bool isEncode = false;
    QString sCode = QStringLiteral("725194");
    QString path;   // command interface, "" when not present
    QString path2;  // notification interface, "" when not present
};
