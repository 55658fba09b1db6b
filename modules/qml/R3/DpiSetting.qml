import QtQuick

// Placeholder until the panel is built; main.qml already places it.
Item {
    width: 232
    height: 256
    property bool isSave: false
    property int dpiCount: 4
    property int currentDpiCount: 4
    property int currentDPI: 0
    property var dpiSettingLang: ["DPI", "DPI stages", "Reset", "", ""]
    function init(isSendData, isRecovery) {}
    function saveData(isSendData) {}
    function closeMenu() {}
}
