import QtQuick

// Horizontal slider: a 6 px track filled up to a knob. Positions are the knob's x in pixels, from
// w/4 to width - w - w/4 (w = knob image width); pages turn them into their own values.
// Rotated by its page it serves as a vertical slider as well.
Item {
    id: slider
    width: 100
    height: Math.max(knob.height, 6)

    property int segment: 10
    property int segmentValue: 0
    property bool isScale: false
    property color colorS: colorOrange
    property color colorTrack: colorGray1

    // Look defaults, so the control works without the main page.
    property color colorOrange: "#cf3e00"
    property color colorGray1: "#3c3c3c"

    // Plain English name for assistive technology; pages set it to their label.
    property string accessibleName: "Slider"

    // Knob position, also the accessible value. Writing it from outside (assistive technology)
    // acts like dragging the knob there and releasing it.
    property real value: 0
    readonly property real knobX: knob.x
    readonly property real knobWidth: knob.width
    readonly property real minimumValue: knob.width / 4
    readonly property real maximumValue: width - knob.width - knob.width / 4
    readonly property real usableLength: maximumValue - minimumValue
    readonly property real stepSize: isScale && segment > 0 ? usableLength / segment : 1
    readonly property bool dragging: knobArea.pressed

    signal valueChange(int x)
    signal valueChangeDelay(int x)
    signal btnClick()
    signal dragSignal(bool isDrag)

    // Guards value against re-entry while the knob itself moves it.
    property bool _syncing: false
    property real _dragOffset: 0

    function clampX(x) {
        var n = Number(x)
        if (!isFinite(n))
            n = minimumValue
        return Math.max(minimumValue, Math.min(maximumValue, n))
    }

    // Boundary i of the segments (0 ... segment).
    function boundary(i) {
        return minimumValue + (segment > 0 ? usableLength / segment : 0) * i
    }

    // First boundary not below target - tolerance; past the last segment, the track's end.
    function snapIndex(target, tolerance) {
        var n = Math.max(0, segment)
        for (var i = 0; i < n; ++i) {
            if (target <= boundary(i) + tolerance)
                return i
        }
        return n
    }

    function placeKnob(x) {
        moveAnimation.stop()
        knob.x = clampX(x)
        syncValue()
    }

    function syncValue() {
        _syncing = true
        value = knob.x
        _syncing = false
    }

    function setRatioValue(r) {
        var ratio = Number(r)
        if (!isFinite(ratio))
            ratio = 0
        placeKnob(Math.floor(usableLength * ratio) + minimumValue + 1)
        valueChange(knob.x)
    }

    function setIndexValue(i, send) {
        var index = Math.floor(Number(i))
        if (!isFinite(index))
            index = 0
        index = Math.max(0, Math.min(segment, index))
        placeKnob(boundary(index))
        segmentValue = index
        if (send)
            valueChange(knob.x)
    }

    function setValue(x) {
        placeKnob(x)
    }

    // Track click: move (snapped with isScale) in 120 ms, then report.
    function clickAt(pointerX) {
        btnClick()
        var target = clampX(pointerX - knob.width / 2)
        if (isScale) {
            var i = snapIndex(target, 0)
            segmentValue = i
            target = boundary(i)
        }
        moveAnimation.stop()
        moveAnimation.to = target
        moveAnimation.start()
    }

    function dragStart() {
        moveAnimation.stop()
        btnClick()
        dragSignal(true)
    }
    function dragTo(x) {
        knob.x = clampX(x)
        syncValue()
        if (!isScale)
            valueChange(knob.x)
    }
    function dragEnd() {
        if (isScale) {
            var i = snapIndex(knob.x, 1)
            segmentValue = i
            knob.x = boundary(i)
            syncValue()
        }
        valueChangeDelay(knob.x)
        dragSignal(false)
    }

    onValueChanged: {
        if (_syncing)
            return
        var target = value
        dragStart()
        dragTo(target)
        dragEnd()
        syncValue()
    }
    Component.onCompleted: syncValue()

    Accessible.role: Accessible.Slider
    Accessible.name: accessibleName
    Accessible.description: String(Math.round(value))
    Accessible.onIncreaseAction: value = clampX(knob.x + stepSize)
    Accessible.onDecreaseAction: value = clampX(knob.x - stepSize)

    Rectangle {
        id: track
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: 6
        radius: 3
        color: slider.colorTrack
        Accessible.ignored: true

        Rectangle {
            height: parent.height
            radius: parent.radius
            width: Math.min(parent.width, knob.x + knob.width / 2)
            color: slider.colorS
        }
    }

    MouseArea {
        id: trackArea
        anchors.fill: parent
        anchors.topMargin: -3
        anchors.bottomMargin: -3
        onClicked: function (mouse) { slider.clickAt(mouse.x) }
    }

    Image {
        id: knob
        objectName: "knob"
        anchors.verticalCenter: parent.verticalCenter
        source: "qrc:/index/modules/img/skin1/index/sliderKnob.png"
        x: width / 4
        Accessible.ignored: true

        MouseArea {
            id: knobArea
            anchors.fill: parent
            anchors.margins: -3
            onPressed: function (mouse) {
                slider._dragOffset = slider.mapFromItem(knobArea, mouse.x, mouse.y).x - knob.x
                slider.dragStart()
            }
            onPositionChanged: function (mouse) {
                if (pressed)
                    slider.dragTo(slider.mapFromItem(knobArea, mouse.x, mouse.y).x - slider._dragOffset)
            }
            onReleased: slider.dragEnd()
            onCanceled: slider.dragEnd()
        }
    }

    NumberAnimation {
        id: moveAnimation
        target: knob
        property: "x"
        duration: 120
        easing.type: Easing.OutQuad
        onFinished: {
            slider.syncValue()
            slider.valueChange(knob.x)
            slider.valueChangeDelay(knob.x)
        }
    }

    Connections {
        target: knob
        function onXChanged() { slider.syncValue() }
    }
}
