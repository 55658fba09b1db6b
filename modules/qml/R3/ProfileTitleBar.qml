pragma ComponentBehavior: Bound
import QtQuick
import ".."

// The profile dialog's title bar: its title and close.
Rectangle {
    id: titleBar
    required property string title
    required property url closeIcon
    required property url closeHoverIcon
    signal closeClicked()

    height: 40
    color: Theme.colorBlack
    Text {
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        text: titleBar.title
        color: Theme.fontColor
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontMiddleSize
    }
    Image {
        id: closeButton
        objectName: "profileClose"
        x: parent.width - 16 - width
        anchors.verticalCenter: parent.verticalCenter
        source: closeArea.containsMouse ? titleBar.closeHoverIcon : titleBar.closeIcon
        Accessible.role: Accessible.Button
        Accessible.name: "Close"
        Accessible.onPressAction: titleBar.closeClicked()
        MouseArea {
            id: closeArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: titleBar.closeClicked()
        }
    }
}
