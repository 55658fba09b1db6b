import QtQuick

// A small text button of the page: blue, orange under the pointer, or a colour the page
// imposes (the "Save" button turns red while something is unsaved).
Rectangle {
    id: button
    property string textValue
    property color normalColor: "#09347f"
    property color hoverColor: "#cf3e00"
    property color fontColor: "#ffffff"
    property string fontFamily: "微软雅黑"
    property int fontSize: 12
    readonly property bool hovered: area.containsMouse
    signal clicked()

    width: 64
    height: 24
    radius: 2
    color: area.containsMouse ? hoverColor : normalColor
    border.color: Qt.lighter(color, 1.4)
    border.width: 1

    Accessible.role: Accessible.Button
    Accessible.name: textValue
    Accessible.onPressAction: button.clicked()

    Text {
        anchors.centerIn: parent
        text: button.textValue
        color: button.fontColor
        font.family: button.fontFamily
        font.pixelSize: button.fontSize
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
