import QtQuick
import "../../common"
import "../.."

// The Insert Key box of the macro editor: shows the name of the last key pressed anywhere and
// inserts it as a press and a release on OK. There is no cancel; the field keeps its last name.
Item {
    id: box
    width: 240
    height: 80
    visible: false

    property string title: "Insert Key"
    property string okText: "OK"
    property string keyName: ""

    signal accepted(string keyName)

    function open() {
        visible = true
    }

    function accept() {
        if (!visible)
            return
        visible = false
        accepted(keyName)
    }

    Accessible.role: Accessible.Dialog
    Accessible.name: title

    // Presses inside the box stay in the box.
    MouseArea {
        anchors.fill: parent
    }

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: Theme.colorGray0
        border.color: Theme.colorGray1
    }
    Rectangle {
        width: parent.width
        height: 24
        radius: 4
        color: Theme.colorBlack
        Text {
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            text: box.title
            color: Theme.fontColor
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontNormalSize
        }
    }
    Rectangle {
        objectName: "insertKeyField"
        x: 12
        y: 40
        width: 140
        height: 24
        color: Theme.colorBlack
        border.color: Theme.colorGray1
        Text {
            anchors.fill: parent
            anchors.leftMargin: 8
            verticalAlignment: Text.AlignVCenter
            text: box.keyName
            color: Theme.fontColor
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontNormalSize
            elide: Text.ElideRight
        }
        Accessible.role: Accessible.StaticText
        Accessible.name: "Key"
        Accessible.description: box.keyName
    }
    TextButton {
        objectName: "insertKeyOk"
        x: 164
        y: 40
        width: 64
        height: 24
        textValue: box.okText
        onClicked: box.accept()
    }
}
