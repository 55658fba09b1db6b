import QtQuick

// A 10 x 10 dot with an orange centre while selected, then the text. A click selects it; the
// group clears the others on btnClick.
Item {
    id: radio
    width: 10 + gapValue + label.implicitWidth
    height: Math.max(10, label.implicitHeight)

    property string textValue: ""
    property bool isSelect: false
    property int index: -1
    property int gapValue: 16

    // Look defaults, so the control works without the main page.
    property color colorGray3: "#d1d1d1"
    property color colorOrange: "#cf3e00"
    property color fontColor: "#ffffff"
    property string fontFamily: "微软雅黑"
    property int fontSize: 12

    signal btnClick(int index)

    function click() {
        isSelect = true
        btnClick(index)
    }

    Accessible.role: Accessible.RadioButton
    Accessible.name: textValue
    Accessible.checkable: true
    Accessible.checked: isSelect
    Accessible.onPressAction: click()
    Accessible.onToggleAction: click()

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: 10
        height: 10
        radius: 4
        color: radio.colorGray3
        Rectangle {
            anchors.centerIn: parent
            width: 6
            height: 6
            radius: 3
            color: radio.colorOrange
            visible: radio.isSelect
        }
    }
    Text {
        id: label
        x: 10 + radio.gapValue
        anchors.verticalCenter: parent.verticalCenter
        text: radio.textValue
        color: radio.fontColor
        font.family: radio.fontFamily
        font.pixelSize: radio.fontSize
    }
    MouseArea {
        anchors.fill: parent
        onClicked: radio.click()
    }
}
