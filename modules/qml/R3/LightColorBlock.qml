import QtQuick
import ".."

// One colour block; a click selects it for the hue bar and the RGB fields.
Rectangle {
    id: block
    property string name
    property string blockColor
    property bool selected: false
    signal clicked()
    width: 13
    height: 13
    radius: 2
    color: blockColor
    border.width: 1
    border.color: (selected || blockArea.containsMouse) ? "#ffffff" : Theme.colorGray1
    Accessible.role: Accessible.Button
    Accessible.name: name
    Accessible.description: blockColor
    Accessible.onPressAction: block.clicked()
    MouseArea {
        id: blockArea
        anchors.fill: parent
        anchors.margins: -2
        hoverEnabled: true
        onClicked: block.clicked()
    }
}
