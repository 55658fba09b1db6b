pragma ComponentBehavior: Bound
import QtQuick
import ".."

// The editor's title bar: its title and close, and a drag that moves the editor within the page.
Rectangle {
    id: titleBar
    // The editor it moves.
    required property Item dialog
    required property string title
    required property url closeIcon
    required property url closeHoverIcon
    signal pressed()
    signal closeClicked()

    height: 36
    radius: 6
    color: Theme.colorBlack
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 6
        color: Theme.colorBlack
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.colorGray1
    }
    MouseArea {
        anchors.fill: parent
        drag.target: titleBar.dialog
        drag.axis: Drag.XAndYAxis
        drag.minimumX: 0
        drag.minimumY: 0
        drag.maximumX: titleBar.dialog.parent ? titleBar.dialog.parent.width - titleBar.dialog.width : 0
        drag.maximumY: titleBar.dialog.parent ? titleBar.dialog.parent.height - titleBar.dialog.height : 0
        onPressed: titleBar.pressed()
    }
    Text {
        objectName: "gunTitle"
        x: 16
        width: closeButton.x - x - 8
        height: parent.height
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        text: titleBar.title
        color: Theme.fontColor
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontMiddleSize
        font.bold: true
    }
    Image {
        id: closeButton
        objectName: "gunClose"
        x: parent.width - width - 8
        y: 6
        source: closeArea.containsMouse ? titleBar.closeHoverIcon : titleBar.closeIcon
        MouseArea {
            id: closeArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: titleBar.closeClicked()
        }
        Accessible.role: Accessible.Button
        Accessible.name: "Close"
        Accessible.onPressAction: titleBar.closeClicked()
    }
}
