import QtQuick

// Placeholder until the mouse picture is built; main.qml already places it.
Item {
    property bool isSide: false
    property int keyCount: 8
    property int selectKey: -1
    signal btnClick()
}
