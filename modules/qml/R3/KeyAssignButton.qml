import QtQuick
import ".."

// A text button of the dialog (OK, Cancel, Macro Editor).
Rectangle {
    id: button
    property alias text: buttonText.text
    property string accessibleName
    signal clicked()
    width: 88
    height: 25
    radius: 3
    color: buttonArea.containsMouse ? Theme.colorOrange : Theme.colorBlue
    Text {
        id: buttonText
        anchors.centerIn: parent
        color: Theme.fontColor
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontNormalSize
    }
    MouseArea {
        id: buttonArea
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.onPressAction: button.clicked()
}
