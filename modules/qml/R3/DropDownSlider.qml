import QtQuick

// A field that opens a 24 px panel holding a slider (field width - 16); the slider's value and
// drag signals are passed on. While open the panel is lifted into the top item of the scene, so
// that no panel covers or clips it; it returns into the control when closed.
Item {
    id: control
    width: 120
    height: 24

    property bool isDrop: false
    property string textValue: ""
    property color borderColor: colorGray1
    property color bgColor: colorGray0
    property real horizontalOffset: 0
    property alias sliderControl: slider
    // Label for assistive technology (the page's label text); the slider carries it too.
    property string accessibleName: ""

    // Look defaults, so the control works without the main page.
    property color colorGray0: "#1a1a1a"
    property color colorGray1: "#3c3c3c"
    property color colorOrange: "#cf3e00"
    property color fontColor: "#ffffff"
    property string fontFamily: "微软雅黑"
    property int fontSize: 12

    readonly property int panelHeight: 24
    readonly property bool animating: slide.running

    signal btnClick()
    signal valueChange(int x)
    signal valueChangeDelay(int x)
    signal dragSignal(bool isDrag)

    function closeMenu() {
        if (isDrop)
            isDrop = false
    }

    // Places the knob at a ratio 0 ... 1 of the track and reports the position.
    function setValue(ratio) {
        slider.setRatioValue(ratio)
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

    function openPanel() {
        var top = topItem()
        var pos = control.mapToItem(top, horizontalOffset, control.height)
        popup.parent = top
        popup.x = pos.x
        popup.y = pos.y
        slide.stop()
        slide.to = panelHeight
        slide.start()
    }

    function closePanel() {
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
    }

    onIsDropChanged: isDrop ? openPanel() : closePanel()
    // A lifted list must not stay behind over the page when its control goes out of sight.
    onVisibleChanged: if (!visible) closeMenu()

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

    Item {
        id: popup
        objectName: "dropPanel"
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
            duration: 180
            easing.type: Easing.OutQuad
            onFinished: control.slideFinished()
        }

        Rectangle {
            width: parent.width
            height: control.panelHeight
            color: control.bgColor
            border.color: control.borderColor
        }

        SliderButton {
            id: slider
            objectName: "slider"
            x: 8
            y: (control.panelHeight - height) / 2
            width: control.width - 16
            colorOrange: control.colorOrange
            colorGray1: control.colorGray1
            accessibleName: control.accessibleName
            onValueChange: function (x) { control.valueChange(x) }
            onValueChangeDelay: function (x) { control.valueChangeDelay(x) }
            onDragSignal: function (isDrag) { control.dragSignal(isDrag) }
        }
    }
}
