import QtQuick

// Placeholder until the panel is built; main.qml already places it.
Item {
    width: 232
    height: 264
    property bool isSave: false
    property var lightControlLang: []
    function init(isSendData, isRecovery) {}
    function saveData(isSendData, isStep) {}
    function lightControlFocus() {}
}
