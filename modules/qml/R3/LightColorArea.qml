pragma ComponentBehavior: Bound
import QtQuick
import ".."

// The colour section: the blocks, the hue bar with the selected block's handle, and the RGB
// fields of the selected colour. A mask covers it while the effect does not use the colours.
Item {
    id: colorArea
    required property string title
    // Colours of blocks 1 ... 12 and the fixed colour, and the x of each one's handle.
    required property var colorValues
    required property var handleXs
    required property int selectIndex
    required property int fixedIndex
    required property int handleWidth
    required property int handleMinX
    required property bool isColorDisplay
    // Which of blocks 1 ... 12 and the fixed colour are offered.
    required property var shown
    required property url hueBarImage
    required property url handleImage
    readonly property real hueX: hueBar.x
    readonly property real hueWidth: hueBar.width

    signal colorSelected(int index)
    // The selected handle was dragged (or the bar clicked) to x.
    signal handleMoved(real x)
    // A drag or click ended: the panel has an unsaved edit.
    signal edited()
    signal rgbEntered(string r, string g, string b)

    // R, G, B of the colour being edited.
    function showRgb(c) {
        inputR.textValue = String(c[0])
        inputG.textValue = String(c[1])
        inputB.textValue = String(c[2])
    }
    function closeFocus() {
        inputR.closeFocus()
        inputG.closeFocus()
        inputB.closeFocus()
    }
    function enterRgb() {
        colorArea.rgbEntered(inputR.textValue, inputG.textValue, inputB.textValue)
    }

    height: 136

    Text {
        x: 12
        y: 0
        text: colorArea.title
        color: Theme.colorGray3
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontNormalSize
    }

    LightColorBlocks {
        x: 16
        y: 24
        colorValues: colorArea.colorValues
        selectIndex: colorArea.selectIndex
        fixedIndex: colorArea.fixedIndex
        shown: colorArea.shown
        onSelected: function (i) { colorArea.colorSelected(i) }
    }

    LightHueBar {
        id: hueBar
        objectName: "hueBar"
        x: 16
        y: 76
        width: 200
        height: 10
        source: colorArea.hueBarImage
        handlePlace: colorArea.handleXs[colorArea.selectIndex] - colorArea.handleMinX
        selectedColor: colorArea.colorValues[colorArea.selectIndex]
        onPressedAt: function (x) { colorArea.handleMoved(hueBar.x + x - colorArea.handleWidth / 2) }
        onReleased: colorArea.edited()
        onPlaceSet: function (value) {
            colorArea.handleMoved(colorArea.handleMinX + value)
            colorArea.edited()
        }
    }

    Repeater {
        model: 13
        delegate: Image {
            id: handle
            required property int index
            objectName: index === colorArea.fixedIndex ? "hueHandleS" : "hueHandle" + (index + 1)
            x: colorArea.handleXs[index]
            y: hueBar.y - 20
            width: colorArea.handleWidth
            height: 24
            source: colorArea.handleImage
            visible: colorArea.selectIndex === index
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 1
                height: 15
                verticalAlignment: Text.AlignVCenter
                text: handle.index === colorArea.fixedIndex ? "S" : String(handle.index + 1)
                color: Theme.fontColor
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontMinSize
            }
            MouseArea {
                id: handleArea
                anchors.fill: parent
                property real grab: 0
                onPressed: function (mouse) {
                    handleArea.grab = handleArea.mapToItem(colorArea, mouse.x, 0).x - handle.x
                }
                onPositionChanged: function (mouse) {
                    if (handleArea.pressed)
                        colorArea.handleMoved(handleArea.mapToItem(colorArea, mouse.x, 0).x - handleArea.grab)
                }
                onReleased: colorArea.edited()
            }
        }
    }

    Row {
        x: 12
        y: 100
        spacing: 8
        LightRgbInput { id: inputR; objectName: "inputR"; label: "R"; onEntered: colorArea.enterRgb() }
        LightRgbInput { id: inputG; objectName: "inputG"; label: "G"; onEntered: colorArea.enterRgb() }
        LightRgbInput { id: inputB; objectName: "inputB"; label: "B"; onEntered: colorArea.enterRgb() }
    }

    // Covers the colours while the effect does not use them; takes every click.
    Rectangle {
        id: colorMask
        objectName: "colorMask"
        anchors.fill: parent
        anchors.topMargin: 18
        z: 10
        color: "#b0000000"
        visible: !colorArea.isColorDisplay
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: function (wheel) { wheel.accepted = true }
        }
    }
}
