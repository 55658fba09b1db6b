import QtQuick
import "macroCode.js" as M
import "../.."

// The macro editor's Insert Key box over the dimmed panel: while it is open, the last key pressed
// anywhere shows in it; OK reports that key (mouse buttons are not taken). Lies over the whole
// panel, whose presses the mask keeps from the controls below while the box is open.
Item {
    id: layer

    property alias title: insertKey.title
    property alias okText: insertKey.okText
    // The box is open and waiting for a key.
    property bool active: false

    // OK was pressed with the key `name` shown ("" when none was pressed yet).
    signal accepted(string name)

    function open() {
        layer.active = true
        insertKey.open()
    }

    // A key or mouse button went down or up; a key shows in the box while it is open.
    function takeKey(usbCode, keyName) {
        if (!layer.active || Number(usbCode) >= M.FIRST_MOUSE_CODE)
            return
        insertKey.keyName = keyName
    }

    function close() {
        insertKey.visible = false
        layer.active = false
    }

    Rectangle {
        anchors.fill: parent
        radius: 6
        visible: insertKey.visible
        color: Theme.maskColor
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
        }
    }

    InsertKeyDialog {
        id: insertKey
        objectName: "macroInsertKey"
        anchors.centerIn: parent
        onAccepted: function (name) {
            layer.active = false
            layer.accepted(name)
        }
    }
}
