pragma ComponentBehavior: Bound
import QtQuick
import ".."

// The dialog's title bar: its title, back and close, and a drag that moves the dialog within the
// page.
Rectangle {
    id: titleBar
    // The dialog it moves.
    required property Item dialog
    required property string title
    // The folder of the icons, ending in "/".
    required property string iconFolder
    signal backClicked()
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
    }
    Text {
        objectName: "keyAssignTitle"
        x: 16
        width: backButton.x - x - 8
        height: parent.height
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        text: titleBar.title
        color: Theme.fontColor
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontMiddleSize
        font.bold: true
    }
    KeyAssignIconButton {
        id: backButton
        objectName: "keyAssignBack"
        x: closeButton.x - width - 4
        y: 6
        normal: titleBar.iconFolder + "keyAssignBack.png"
        hover: titleBar.iconFolder + "keyAssignBackHover.png"
        accessibleName: "Back"
        onClicked: titleBar.backClicked()
    }
    KeyAssignIconButton {
        id: closeButton
        objectName: "keyAssignClose"
        x: parent.width - width - 8
        y: 6
        normal: titleBar.iconFolder + "keyAssignClose.png"
        hover: titleBar.iconFolder + "keyAssignCloseHover.png"
        accessibleName: "Close"
        onClicked: titleBar.closeClicked()
    }
}
