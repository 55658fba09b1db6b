import QtQuick
import ".."

// A field that shows a captured key text and starts capture when clicked.
Rectangle {
    id: field
    property string accessibleName
    property bool waiting: false
    property string shownText
    property string promptText
    signal clicked()
    height: 28
    radius: 3
    color: Theme.colorBlack
    border.color: waiting || fieldArea.containsMouse ? Theme.colorOrange : Theme.colorGray1
    Text {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        text: field.waiting ? (field.shownText !== "" ? field.shownText + " ..." : "...")
                            : (field.shownText !== "" ? field.shownText : field.promptText)
        color: field.shownText !== "" ? Theme.fontColor : Theme.colorGray2
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontNormalSize
    }
    MouseArea {
        id: fieldArea
        anchors.fill: parent
        hoverEnabled: true
        onClicked: field.clicked()
    }
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.description: shownText
    Accessible.onPressAction: field.clicked()
}
