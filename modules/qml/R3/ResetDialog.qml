import QtQuick
import "../common"
import ".."

// Confirmation before the current profile goes back to the factory settings. It can be dragged
// by its title bar and never leaves the page.
Rectangle {
    id: dialog
    property string title
    property string message
    property string okText
    property string cancelText
    signal accepted()
    signal rejected()

    width: 427
    height: 102
    color: Theme.colorGray0
    border.color: Theme.colorGray1
    visible: false

    Accessible.role: Accessible.Dialog
    Accessible.name: title

    function open() {
        x = Math.round((parent.width - width) / 2)
        y = Math.round((parent.height - height) / 2)
        visible = true
    }
    function close() {
        visible = false
    }
    function clamp(value, low, high) {
        return Math.max(low, Math.min(high, value))
    }

    Rectangle {
        id: titleBar
        width: parent.width
        height: 30
        color: Theme.colorBlack
        Text {
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            text: dialog.title
            color: Theme.fontColor
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontMiddleSize
        }
        MouseArea {
            anchors.fill: parent
            property point pressPoint
            onPressed: function (mouse) { pressPoint = Qt.point(mouse.x, mouse.y) }
            onPositionChanged: function (mouse) {
                if (!pressed)
                    return
                dialog.x = dialog.clamp(dialog.x + mouse.x - pressPoint.x, 0,
                                        dialog.parent.width - dialog.width)
                dialog.y = dialog.clamp(dialog.y + mouse.y - pressPoint.y, 0,
                                        dialog.parent.height - dialog.height)
            }
        }
    }
    // Clicks on the body stay in the dialog rather than reaching the mask below.
    MouseArea {
        anchors.fill: parent
        anchors.topMargin: titleBar.height
    }
    Text {
        x: 16
        y: 30 + 10
        width: parent.width - 32
        text: dialog.message
        color: Theme.fontColor
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontNormalSize
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        spacing: 12
        TextButton {
            objectName: "resetOkButton"
            width: 88
            height: 25
            textValue: dialog.okText
            onClicked: dialog.accepted()
        }
        TextButton {
            objectName: "resetCancelButton"
            width: 88
            height: 25
            normalColor: Theme.colorGray1
            textValue: dialog.cancelText
            onClicked: dialog.rejected()
        }
    }
}
