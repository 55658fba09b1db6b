import QtQuick

// Placeholder until the dialog is built; main.qml already places it.
Item {
    visible: false
    signal closed()
    function init() {}
    function show() { visible = true }
}
