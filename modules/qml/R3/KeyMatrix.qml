import QtQuick

// Placeholder until the panel is built; main.qml already places it.
Item {
    property bool isSave: false
    function init() {}
}
