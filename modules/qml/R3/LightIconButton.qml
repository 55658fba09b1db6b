pragma ComponentBehavior: Bound
import QtQuick
import ".."

// An icon button with a hint in the page's language while the pointer rests on it.
Image {
    id: button
    property url normal
    property url hover
    property string hint
    signal clicked()
    source: area.containsMouse ? hover : normal
    Accessible.role: Accessible.Button
    Accessible.onPressAction: button.clicked()
    MouseArea {
        id: area
        anchors.fill: parent
        anchors.margins: -4
        hoverEnabled: true
        onClicked: button.clicked()
    }
    Rectangle {
        visible: area.containsMouse && button.hint !== ""
        anchors.right: parent.right
        anchors.top: parent.bottom
        anchors.topMargin: 4
        z: 20
        width: hintText.width + 12
        height: hintText.height + 6
        radius: 3
        color: Theme.colorGray1
        Text {
            id: hintText
            anchors.centerIn: parent
            text: button.hint
            color: Theme.fontColor
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontMinSize
        }
    }
}
