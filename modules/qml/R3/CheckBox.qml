import QtQuick

// Text followed by a 12 x 12 box; the check mark shows while selected. The hit area reaches
// 6 px beyond the control on every side.
Item {
    id: box
    width: label.implicitWidth + gapValue + 12
    height: Math.max(12, label.implicitHeight)

    property string textValue: ""
    property bool isSelect: false
    property int index: -1
    property int gapValue: 8
    property color bgColor: colorGray0
    property color borderColor: colorGray2

    // Look defaults, so the control works without the main page.
    property color colorGray0: "#1a1a1a"
    property color colorGray2: "#969696"
    property color fontColor: "#ffffff"
    property string fontFamily: "微软雅黑"
    property int fontSize: 12

    signal btnClick(int index)

    // The index is reported with the old state; the box then takes the opposite of the state
    // that was clicked, whatever the handler did to it meanwhile.
    function click() {
        var was = isSelect
        btnClick(index)
        isSelect = !was
    }

    Accessible.role: Accessible.CheckBox
    Accessible.name: textValue
    Accessible.checkable: true
    Accessible.checked: isSelect
    Accessible.onPressAction: click()
    Accessible.onToggleAction: click()

    Text {
        id: label
        anchors.verticalCenter: parent.verticalCenter
        text: box.textValue
        color: box.fontColor
        font.family: box.fontFamily
        font.pixelSize: box.fontSize
    }
    Rectangle {
        id: square
        x: label.implicitWidth + box.gapValue
        anchors.verticalCenter: parent.verticalCenter
        width: 12
        height: 12
        radius: 2
        color: box.bgColor
        border.color: box.borderColor
        border.width: 1
        Image {
            anchors.centerIn: parent
            visible: box.isSelect
            source: "qrc:/index/modules/img/skin1/index/checkMark.png"
        }
    }
    MouseArea {
        objectName: "hitArea"
        anchors.fill: parent
        anchors.margins: -6
        onClicked: box.click()
    }
}
