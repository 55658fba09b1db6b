pragma ComponentBehavior: Bound
import QtQuick
import "../.."

// The macro editor's title bar: its name, a drag area that moves the panel, and Close.
Rectangle {
    id: bar
    height: 36
    radius: 6
    color: Theme.colorBlack

    required property string title
    required property url closeIcon
    required property url closeHoverIcon

    signal pressed()
    // The pointer moved by dx, dy while held on the bar.
    signal dragged(real dx, real dy)
    signal closeClicked()

    // Square lower corners under the rounded bar.
    Rectangle {
        width: parent.width
        height: 6
        anchors.bottom: parent.bottom
        color: Theme.colorBlack
    }
    MouseArea {
        id: dragArea
        anchors.fill: parent
        property point pressPoint
        onPressed: function (mouse) {
            bar.pressed()
            dragArea.pressPoint = Qt.point(mouse.x, mouse.y)
        }
        onPositionChanged: function (mouse) {
            if (dragArea.pressed)
                bar.dragged(mouse.x - dragArea.pressPoint.x, mouse.y - dragArea.pressPoint.y)
        }
    }
    Text {
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        text: bar.title
        color: Theme.fontColor
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontMaxSize
    }
    Image {
        objectName: "macroEditorClose"
        x: parent.width - width - 8
        anchors.verticalCenter: parent.verticalCenter
        source: closeArea.containsMouse ? bar.closeHoverIcon : bar.closeIcon
        Accessible.role: Accessible.Button
        Accessible.name: "Close"
        Accessible.onPressAction: bar.closeClicked()
        MouseArea {
            id: closeArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: bar.closeClicked()
        }
    }
}
