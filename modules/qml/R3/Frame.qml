import QtQuick

// Title bar of a panel: the title on the left, "—" on the right; a click anywhere on it asks the
// panel to open or close and reports the click.
Item {
    id: frame
    width: 242
    height: 18

    property string title: ""
    property color bgColor: "#1a1a1a"
    property color fontColor: "#ffffff"
    property string fontFamily: "微软雅黑"
    property int fontSize: 12

    signal openCloseMenu()
    signal clickFrame()

    function click() {
        openCloseMenu()
        clickFrame()
    }

    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.onPressAction: click()

    Rectangle {
        anchors.fill: parent
        color: frame.bgColor
    }
    Text {
        anchors.left: parent.left
        anchors.leftMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        text: frame.title
        color: frame.fontColor
        font.family: frame.fontFamily
        font.pixelSize: frame.fontSize
    }
    Text {
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        text: "—"
        color: frame.fontColor
        font.family: frame.fontFamily
        font.pixelSize: frame.fontSize
    }
    MouseArea {
        anchors.fill: parent
        onClicked: frame.click()
    }
}
