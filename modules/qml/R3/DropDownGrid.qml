pragma ComponentBehavior: Bound
import QtQuick

// Drop-down grid: like the drop-down list, but the options open as a grid of three columns, each
// as wide as the field. Options with an empty text are gaps and cannot be chosen.
// While open the grid is lifted into the top item of the scene, so that no panel covers or
// clips it; it returns into the control when closed.
Item {
    id: control
    width: 120
    height: 24

    property bool isDrop: false
    property var mdItems: defaultItems
    property int count: itemCount()
    property int currentSelect: 0
    property string textValue: ""
    property color borderColor: colorGray1
    property color bgColor: colorGray0
    // Horizontal shift of the opened grid against the field.
    property real horizontalOffset: 0
    // Label of the grid for assistive technology (the page's label text).
    property string accessibleName: ""

    // Look defaults, so the control works without the main page.
    property color colorGray0: "#1a1a1a"
    property color colorGray1: "#3c3c3c"
    property color colorOrange: "#cf3e00"
    property color fontColor: "#ffffff"
    property string fontFamily: "微软雅黑"
    property int fontSize: 12

    readonly property int columns: 3
    readonly property int rowHeight: 24
    readonly property int rows: Math.ceil(count / columns)
    readonly property bool animating: slide.running
    readonly property int animationDuration: Math.max(0, 180 - 10 * count)

    signal btnClick()
    signal valueChange(int index)

    // Option chosen while the grid was open; reported once it has closed.
    property int _pending: -1

    ListModel { id: defaultItems }

    function itemCount() {
        if (!mdItems)
            return 0
        if (mdItems.count !== undefined)
            return mdItems.count
        return mdItems.length !== undefined ? mdItems.length : 0
    }

    function itemText(i) {
        if (!mdItems || i < 0 || i >= itemCount())
            return ""
        var item = (typeof mdItems.get === "function") ? mdItems.get(i) : mdItems[i]
        if (item !== null && typeof item === "object")
            item = item.textValue
        return (item === undefined || item === null) ? "" : String(item)
    }

    function refreshText() {
        textValue = itemText(currentSelect)
    }

    function closeMenu() {
        if (isDrop)
            isDrop = false
    }

    function choose(i) {
        if (i < 0 || i >= count || itemText(i) === "")
            return
        currentSelect = i
        btnClick()
        if (isDrop) {
            _pending = i
            isDrop = false
        } else if (slide.running) {
            _pending = i
        } else {
            valueChange(i)
        }
    }

    function fieldClicked() {
        btnClick()
        if (!slide.running)
            isDrop = !isDrop
    }

    function topItem() {
        var p = control
        while (p.parent)
            p = p.parent
        return p
    }

    function openGrid() {
        var top = topItem()
        var pos = control.mapToItem(top, horizontalOffset, control.height)
        popup.parent = top
        popup.x = pos.x
        popup.y = pos.y
        slide.stop()
        slide.to = rows * rowHeight
        slide.start()
    }

    function closeGrid() {
        slide.stop()
        slide.to = 0
        slide.start()
    }

    function slideFinished() {
        if (isDrop)
            return
        popup.parent = control
        popup.x = horizontalOffset
        popup.y = control.height
        var i = _pending
        _pending = -1
        if (i >= 0)
            valueChange(i)
    }

    onIsDropChanged: isDrop ? openGrid() : closeGrid()
    // A lifted list must not stay behind over the page when its control goes out of sight.
    onVisibleChanged: if (!visible) closeMenu()
    onCurrentSelectChanged: refreshText()
    onCountChanged: refreshText()
    onMdItemsChanged: refreshText()
    Component.onCompleted: refreshText()

    Connections {
        target: (control.mdItems && typeof control.mdItems.get === "function") ? control.mdItems : null
        ignoreUnknownSignals: true
        function onDataChanged() { control.refreshText() }
    }

    Accessible.role: Accessible.ComboBox
    Accessible.name: accessibleName
    Accessible.description: textValue
    Accessible.onPressAction: fieldClicked()

    Rectangle {
        anchors.fill: parent
        color: control.bgColor
        border.color: control.borderColor
        border.width: 1

        Text {
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.right: arrow.left
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            text: control.textValue
            color: control.fontColor
            font.family: control.fontFamily
            font.pixelSize: control.fontSize
            elide: Text.ElideRight
            Accessible.ignored: true
        }
        Image {
            id: arrow
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            source: "qrc:/index/modules/img/skin1/index/dropArrow.png"
            rotation: control.isDrop ? 180 : 0
            Behavior on rotation { NumberAnimation { duration: 120 } }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: control.fieldClicked()
        }
    }

    // Accessible options (gaps left out): always children of the control.
    Repeater {
        model: control.mdItems
        delegate: Item {
            required property int index
            required property var model
            readonly property string label: model.textValue !== undefined ? String(model.textValue)
                                                                          : control.itemText(index)
            width: 0
            height: 0
            Accessible.role: Accessible.ListItem
            Accessible.name: label
            Accessible.ignored: label === ""
            Accessible.selected: index === control.currentSelect
            Accessible.onPressAction: control.choose(index)
        }
    }

    Item {
        id: popup
        objectName: "dropGrid"
        x: control.horizontalOffset
        y: control.height
        z: 10000
        width: control.width * control.columns
        height: 0
        clip: true
        visible: control.visible && height > 0

        NumberAnimation {
            id: slide
            target: popup
            property: "height"
            duration: control.animationDuration
            easing.type: Easing.OutQuad
            onFinished: control.slideFinished()
        }

        Rectangle {
            width: parent.width
            height: control.rows * control.rowHeight
            color: control.bgColor
            border.color: control.borderColor
        }

        Grid {
            columns: control.columns
            Repeater {
                model: control.mdItems
                delegate: Rectangle {
                    id: cell
                    required property int index
                    required property var model
                    readonly property string label: model.textValue !== undefined
                                                    ? String(model.textValue) : control.itemText(index)
                    objectName: "gridCell" + index
                    width: control.width
                    height: control.rowHeight
                    color: label !== "" && (index === control.currentSelect || cellArea.containsMouse)
                           ? control.colorOrange : "transparent"
                    Text {
                        anchors.fill: parent
                        anchors.leftMargin: 4
                        anchors.rightMargin: 4
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        text: cell.label
                        color: control.fontColor
                        font.family: control.fontFamily
                        font.pixelSize: control.fontSize
                        elide: Text.ElideRight
                        Accessible.ignored: true
                    }
                    MouseArea {
                        id: cellArea
                        anchors.fill: parent
                        hoverEnabled: cell.label !== ""
                        onClicked: control.choose(cell.index)
                    }
                }
            }
        }

        Rectangle {
            width: parent.width
            height: control.rows * control.rowHeight
            color: "transparent"
            border.color: control.borderColor
        }
    }
}
