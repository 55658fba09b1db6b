import QtQuick

// An icon of the title bar; the hover picture while the pointer is on it.
Image {
    id: iconButton
    required property url normal
    required property url hover
    property string accessibleName
    signal clicked()
    source: iconArea.containsMouse ? hover : normal
    MouseArea {
        id: iconArea
        anchors.fill: parent
        hoverEnabled: true
        onClicked: iconButton.clicked()
    }
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.onPressAction: iconButton.clicked()
}
