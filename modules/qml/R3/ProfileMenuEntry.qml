import QtQuick
import "later.js" as Later
import ".."

// An entry of the profile dialog's context menu.
Rectangle {
    id: entry
    property string textValue
    signal triggered()
    width: 94
    height: 24
    color: entryArea.containsMouse ? Theme.colorOrange : "transparent"
    Accessible.role: Accessible.MenuItem
    Accessible.name: textValue
    Accessible.onPressAction: Later.later(entry.activate)
    function activate() {
        entry.triggered()
    }
    Text {
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        text: entry.textValue
        color: Theme.fontColor
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontNormalSize
    }
    MouseArea {
        id: entryArea
        anchors.fill: parent
        hoverEnabled: true
        onClicked: entry.activate()
    }
}
