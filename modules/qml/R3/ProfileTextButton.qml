import QtQuick
import "later.js" as Later
import ".."

// A text button of the profile dialog (New, Import, Automatic profiles).
Rectangle {
    id: button
    property string textValue
    signal clicked()
    width: 80
    height: 24
    radius: 2
    color: buttonArea.containsMouse ? Theme.colorOrange : Theme.colorBlue
    Accessible.role: Accessible.Button
    Accessible.name: textValue
    // Deferred: a press that opens a modal file dialog must not keep the assistive
    // technology's call waiting until the dialog closes.
    Accessible.onPressAction: Later.later(button.clicked)
    Text {
        anchors.centerIn: parent
        text: button.textValue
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
}
