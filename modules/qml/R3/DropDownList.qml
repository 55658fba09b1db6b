pragma ComponentBehavior: Bound
import QtQuick

// Drop-down list: a 24 px field with the current item; a click slides the list open below it.
// Items: mdItems, a ListModel of { textValue } (append to it) or a plain list of texts.
// While open the list is lifted into the top item of the scene, so that no panel covers or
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
    // Horizontal shift of the opened list against the field.
    property real horizontalOffset: 0
    // Label of the list for assistive technology (the page's label text).
    property string accessibleName: ""

    // Look defaults, so the control works without the main page.
    property color colorGray0: "#1a1a1a"
    property color colorGray1: "#3c3c3c"
    property color colorOrange: "#cf3e00"
    property color fontColor: "#ffffff"
    property string fontFamily: "微软雅黑"
    property int fontSize: 12

    readonly property int rowHeight: 24
    readonly property int maxVisibleRows: 10
    readonly property int visibleRows: Math.min(count, maxVisibleRows)
    readonly property bool hasScrollBar: count > maxVisibleRows
    readonly property bool animating: slide.running
    readonly property int animationDuration: Math.max(0, 180 - 5 * count)
    // Scroll offset of the rows in pixels.
    property real contentY: 0
    readonly property real maxContentY: Math.max(0, (count - visibleRows) * rowHeight)

    signal btnClick()
    signal valueChange(int index)
    signal dragSignal(bool isDrag)

    // Row chosen while the list was open; reported once it has closed.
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

    // A row was chosen (pointer or assistive technology).
    function choose(i) {
        if (i < 0 || i >= count)
            return
        currentSelect = i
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

    function scrollTo(y) {
        contentY = Math.max(0, Math.min(maxContentY, y))
    }

    function topItem() {
        var p = control
        while (p.parent)
            p = p.parent
        return p
    }

    function openList() {
        var top = topItem()
        var pos = control.mapToItem(top, horizontalOffset, control.height)
        popup.parent = top
        popup.x = pos.x
        popup.y = pos.y
        // Show the current row.
        if (currentSelect >= visibleRows)
            scrollTo((currentSelect - visibleRows + 1) * rowHeight)
        else
            scrollTo(0)
        slide.stop()
        slide.to = visibleRows * rowHeight
        slide.start()
    }

    function closeList() {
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

    onIsDropChanged: isDrop ? openList() : closeList()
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
        id: field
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

    // Accessible rows: always children of the control, also while the list is shut.
    Repeater {
        model: control.mdItems
        delegate: Item {
            required property int index
            required property var model
            width: 0
            height: 0
            Accessible.role: Accessible.ListItem
            Accessible.name: model.textValue !== undefined ? String(model.textValue)
                                                           : control.itemText(index)
            Accessible.selected: index === control.currentSelect
            Accessible.onPressAction: control.choose(index)
        }
    }

    Item {
        id: popup
        objectName: "dropList"
        x: control.horizontalOffset
        y: control.height
        z: 10000
        width: control.width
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
            height: control.visibleRows * control.rowHeight
            color: control.bgColor
            border.color: control.borderColor
        }

        // Wheel scrolling; clicks and hover belong to the rows above it.
        MouseArea {
            width: parent.width
            height: control.visibleRows * control.rowHeight
            acceptedButtons: Qt.NoButton
            onWheel: function (wheel) {
                control.scrollTo(control.contentY - wheel.angleDelta.y / 120 * control.rowHeight)
            }
        }

        Column {
            y: -control.contentY
            width: parent.width - (control.hasScrollBar ? scrollBar.width : 0)
            Repeater {
                model: control.mdItems
                delegate: Rectangle {
                    id: row
                    required property int index
                    required property var model
                    objectName: "dropRow" + index
                    width: parent ? parent.width : 0
                    height: control.rowHeight
                    color: (index === control.currentSelect || rowArea.containsMouse)
                           ? control.colorOrange : "transparent"
                    Text {
                        anchors.left: parent.left
                        anchors.leftMargin: 8
                        anchors.right: parent.right
                        anchors.rightMargin: 4
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.model.textValue !== undefined ? String(row.model.textValue)
                                                                : control.itemText(row.index)
                        color: control.fontColor
                        font.family: control.fontFamily
                        font.pixelSize: control.fontSize
                        elide: Text.ElideRight
                        Accessible.ignored: true
                    }
                    MouseArea {
                        id: rowArea
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: control.choose(row.index)
                    }
                }
            }
        }

        Rectangle {
            id: scrollBar
            objectName: "scrollBar"
            visible: control.hasScrollBar
            anchors.right: parent.right
            width: 12
            height: control.visibleRows * control.rowHeight
            color: control.colorGray1

            Rectangle {
                id: scrollHandle
                width: parent.width
                radius: 3
                color: "#ffffff"
                height: control.count > 0
                        ? Math.max(16, parent.height * control.visibleRows / control.count)
                        : parent.height
                y: control.maxContentY > 0
                   ? control.contentY / control.maxContentY * (parent.height - height) : 0
            }
            MouseArea {
                anchors.fill: parent
                property real pressY: 0
                property real pressContentY: 0
                onPressed: function (mouse) {
                    pressY = mouse.y
                    // A press beside the handle moves the handle's centre there.
                    if (mouse.y < scrollHandle.y || mouse.y > scrollHandle.y + scrollHandle.height)
                        control.scrollTo(control.maxContentY * (mouse.y - scrollHandle.height / 2)
                                         / Math.max(1, parent.height - scrollHandle.height))
                    pressContentY = control.contentY
                    control.dragSignal(true)
                }
                onPositionChanged: function (mouse) {
                    if (!pressed)
                        return
                    var track = Math.max(1, parent.height - scrollHandle.height)
                    control.scrollTo(pressContentY + (mouse.y - pressY) * control.maxContentY / track)
                }
                onReleased: control.dragSignal(false)
                onCanceled: control.dragSignal(false)
            }
        }

        Rectangle {
            width: parent.width
            height: control.visibleRows * control.rowHeight
            color: "transparent"
            border.color: control.borderColor
        }
    }
}
