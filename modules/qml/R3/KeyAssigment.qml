import QtQuick

// Placeholder until the dialog is built; main.qml already places it.
Item {
    visible: false
    property var keyAssigmentLang: []
    function init() {}
    function show(index) {}
    function detectKeyboard(isDown, usbCode, index) {}
    function keyCodeToString(code0, code1, code2, code3) { return "" }
}
