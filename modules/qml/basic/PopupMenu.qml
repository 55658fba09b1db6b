pragma ComponentBehavior: Bound
import QtQuick

// A menu of text rows (24 px each) for the help menu and context menus. openMenu() shows it,
// a row click reports itemClicked(index) and closes it.
Item {
    id: menu
    width: 200
    height: items.length * rowHeight
    visible: isOpen

    property var items: []
    property bool isOpen: false
    readonly property int rowHeight: 24

    // Look defaults, so the control works without the main page.
    property color bgColor: "#1a1a1a"
    property color borderColor: "#3c3c3c"
    property color colorOrange: "#cf3e00"
    property color fontColor: "#ffffff"
    property string fontFamily: "微软雅黑"
    property int fontSize: 12

    signal itemClicked(int index)

    function openMenu() {
        isOpen = true
    }
    function closeMenu() {
        if (isOpen)
            isOpen = false
    }
    function choose(i) {
        if (i < 0 || i >= items.length)
            return
        isOpen = false
        itemClicked(i)
    }

    // Row i is chosen once control is back in the event loop.
    function chooseLater(i) {
        deferred.row = i
        deferred.restart()
    }
    Timer {
        id: deferred
        property int row: -1
        interval: 0
        onTriggered: menu.choose(deferred.row)
    }

    Accessible.role: Accessible.PopupMenu
    Accessible.name: "Menu"

    Rectangle {
        anchors.fill: parent
        color: menu.bgColor
        border.color: menu.borderColor
    }
    Column {
        width: parent.width
        Repeater {
            model: menu.items
            delegate: Rectangle {
                id: entry
                required property int index
                required property var modelData
                objectName: "menuRow" + index
                width: menu.width
                height: menu.rowHeight
                color: rowArea.containsMouse ? menu.colorOrange : "transparent"
                Accessible.role: Accessible.MenuItem
                Accessible.name: String(modelData)
                // Deferred: an entry that opens a modal file dialog must not keep the
                // assistive technology's call waiting until the dialog closes.
                Accessible.onPressAction: menu.chooseLater(index)
                Text {
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    verticalAlignment: Text.AlignVCenter
                    text: String(entry.modelData)
                    color: menu.fontColor
                    font.family: menu.fontFamily
                    font.pixelSize: menu.fontSize
                    elide: Text.ElideRight
                }
                MouseArea {
                    id: rowArea
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: menu.choose(entry.index)
                }
            }
        }
    }
}
