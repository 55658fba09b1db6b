import QtQuick
import ".."

// One of the editor's three panels: a frame with its title.
Rectangle {
    id: panel
    property string title
    radius: 4
    color: Theme.colorBlack
    border.color: Theme.colorGray1
    Text {
        x: 12
        y: 8
        text: panel.title
        color: Theme.fontColor
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontMiddleSize
    }
    Rectangle {
        x: 12
        y: 28
        width: 24
        height: 2
        color: Theme.colorOrange
    }
}
