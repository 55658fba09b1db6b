import QtQuick

// Large text button: a grey plate that lights up under the pointer.
Item {
    id: button
    width: 192
    height: 38

    property string textValue: ""
    property color fontColor: "#ffffff"
    property string fontFamily: "微软雅黑"
    property int fontSize: 14
    readonly property bool hovered: area.containsMouse

    signal clicked()

    Accessible.role: Accessible.Button
    Accessible.name: textValue
    Accessible.onPressAction: button.clicked()

    Rectangle {
        anchors.fill: parent
        color: "#737373"
        opacity: area.containsMouse ? 1 : 0.1
    }
    Text {
        anchors.fill: parent
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: button.textValue
        color: button.fontColor
        font.family: button.fontFamily
        font.pixelSize: button.fontSize
        elide: Text.ElideRight
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
