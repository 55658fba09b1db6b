import QtQuick
import "lightRules.js" as Rules
import ".."

// Lighting panel: effect, speed, brightness and the colours of the colour blocks (or, on
// is571 models, the fixed colour). Edits only mark the panel unsaved; the main page saves it.
Rectangle {
    id: lightControl
    width: 232
    height: Rules.panelHeight(speedRowVisible, brightnessRowVisible)
    color: Theme.colorBlack
    radius: 4
    border.color: Theme.colorGray1

    property bool isSave: false
    // false masks the colour area (the effect ignores the colours).
    property bool isColorDisplay: true
    // is571 models: the twelve blocks (true) or the single fixed colour (false).
    property bool is571ColorBlock: false
    property var lightControlLang: ["Light", "Static", "Breath", "Neon", "OFF", "Speed", "Color",
        "Brightness", "Twinkling", "Wave", "Gliding", "Finger Moving", "Vertical Flipping", "YO-YO",
        "Spotlight", "Streamer", "OFF", "Static", "Multicolor Static", "DPI Colors", "Breath",
        "Multicolor Breath", "Color Breath", "Neon", "Wave", "Reactive", "Multicolor Reactive",
        "Ripple", "Flash", "Multicolor Flash", "Trail", "Heartbeat", "Multicolor Heartbeat",
        "Meteor", "Glow", "Multicolor Glow", "Pulse", "Multicolor Pulse", "Tide", "Spectrum",
        "Beacon", "Multicolor Beacon", "Starlight", "Back", ""]
    property alias lightModel: effectList

    // Current values: effect index, speed and brightness 0 ... 4.
    property int effect: 1
    property int speed: Rules.factorySpeed
    property int brightness: Rules.factoryBrightness
    property bool speedRowVisible: true
    property bool brightnessRowVisible: true
    // Selected colour: block 0 ... 11, or 12 for the fixed colour (handle "S").
    readonly property int fixedIndex: 12
    property int selectIndex: 0
    // Colours of blocks 1 ... 12 and the fixed colour, and the x of each one's hue-bar handle.
    property var colorValues: Rules.factoryColors.concat([Rules.factoryFixColor])
    property var handleXs: [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]
    readonly property string selectedColor: colorValues[selectIndex]
    property bool effectsBuilt: false

    function lang(i) {
        return (lightControlLang && i < lightControlLang.length) ? String(lightControlLang[i]) : ""
    }

    function buildEffects() {
        var names = Rules.effectNames(lightControlLang, root.isColorful, root.is55328, root.is571)
        effectModel.clear()
        for (var i = 0; i < names.length; ++i)
            effectModel.append({ "textValue": names[i] })
        effectList.closeMenu()
        effectsBuilt = true
    }

    function init(isSendData, isRecovery) {
        if (!effectsBuilt)
            buildEffects()

        var lv = ui_View.getDataList("mouse/lightValue", isRecovery)
        var last = Math.max(0, effectModel.count - 1)
        effect = Rules.clamp(Rules.toInt(lv[0], Rules.factoryEffect), 0, last)
        speed = Rules.clamp(Rules.toInt(lv[1], Rules.factorySpeed), 0, 4)
        brightness = Rules.clamp(Rules.toInt(lv[2], Rules.factoryBrightness), 0, 4)
        showEffect()
        placeSliders()
        applyState(effect, false)

        var cv = ui_View.getDataList("mouse/colorValue", isRecovery)
        for (var k = 0; k < 12; ++k)
            setColor(k, Rules.colorFromList(cv, k, Rules.factoryColors[k]))
        if (!root.is571 || is571ColorBlock)
            selectColor(0)
        else
            placeHandle(0)

        var fc = ui_View.getDataList("mouse/fixColor", isRecovery)
        setColor(fixedIndex, Rules.colorFromList(fc, 0, Rules.factoryFixColor))
        placeHandle(fixedIndex)
        if (root.is571 && Rules.isSingleColor571(effect))
            selectColor(fixedIndex)

        if (isSendData)
            saveData(true, 0)
    }

    function saveData(isSendData, isStep) {
        var step = Rules.toInt(isStep, 0)
        var values = [effect, speed, brightness]
        if (step === 0 || step === 1)
            ui_View.setDataList("mouse/lightValue", values)

        var list = []
        for (var k = 0; k < 12; ++k)
            list = list.concat(Rules.rgbOf(colorValues[k]))
        var fix = Rules.rgbOf(colorValues[fixedIndex])
        // These models take the eighth colour only with entry 4.
        if (root.is55328 && effect !== 4)
            list[21] = list[22] = list[23] = 0
        if (step === 0 || step === 2) {
            ui_View.setDataList("mouse/colorValue", list)
            ui_View.setDataList("mouse/fixColor", fix)
        }

        if (isSendData) {
            if (step === 0 || step === 1)
                ui_View.mouseSetRGBEffect(effect, speed, brightness)
            if (step === 0 || step === 2) {
                ui_View.mouseSetRGBColor(root.isColorful ? 0 : 1, list)
                if (root.is571)
                    ui_View.mouseSetFixColor(fix)
            }
        }
    }

    function lightControlFocus() {
        effectList.closeMenu()
        inputR.closeFocus()
        inputG.closeFocus()
        inputB.closeFocus()
    }

    // --- effect and sliders ---

    function showEffect() {
        effectList.currentSelect = effect
    }

    function placeSliders() {
        speedRow.slider.setIndexValue(speed, false)
        brightnessRow.slider.setIndexValue(brightness, false)
    }

    function applyState(entry, onSelection) {
        var s = Rules.panelState(entry, root.is55328, root.is571, onSelection)
        if (s.speedRow !== null)
            speedRowVisible = s.speedRow
        if (s.brightnessRow !== null)
            brightnessRowVisible = s.brightnessRow
        if (s.setSpeed !== null)
            speed = s.setSpeed
        if (s.setBrightness !== null)
            brightness = s.setBrightness
        placeSliders()
        if (s.colorArea !== null)
            isColorDisplay = s.colorArea
        if (s.colorBlock !== null)
            is571ColorBlock = s.colorBlock
        if (s.selectFixed)
            selectColor(fixedIndex)
        else if (s.selectFirst)
            selectColor(0)
    }

    // The effect chosen in the list.
    function selectEffect(index) {
        if (index < 0 || index >= effectModel.count)
            return
        effect = index
        showEffect()
        applyState(index, true)
        isSave = true
    }

    // A slider released (or set by assistive technology) at segment value.
    function setSpeed(value) {
        speed = Rules.clamp(Rules.toInt(value, speed), 0, 4)
        speedRow.slider.setIndexValue(speed, false)
        isSave = true
    }
    function setBrightness(value) {
        brightness = Rules.clamp(Rules.toInt(value, brightness), 0, 4)
        brightnessRow.slider.setIndexValue(brightness, false)
        isSave = true
    }

    // --- colours and the hue bar ---

    // Handle x for a colour, and the colour under a handle at x (its centre is x + 9).
    function handleXFor(color) {
        return Rules.offsetOf(color, hueBar.width) + hueBar.x + 1 - handleWidth / 2
    }
    function colorAtHandle(x) {
        return Rules.colorAt(x + handleWidth / 2 - hueBar.x - 1, hueBar.width)
    }
    readonly property int handleWidth: 18
    readonly property int handleMinX: hueBar.x - 8
    readonly property int handleMaxX: hueBar.x + hueBar.width - 10

    function setColor(i, c) {
        var a = colorValues.slice()
        a[i] = c
        colorValues = a
    }
    function setHandleX(i, x) {
        var a = handleXs.slice()
        a[i] = x
        handleXs = a
    }
    function placeHandle(i) {
        setHandleX(i, handleXFor(colorValues[i]))
    }

    function showRgb(color) {
        var c = Rules.rgbOf(color)
        inputR.textValue = String(c[0])
        inputG.textValue = String(c[1])
        inputB.textValue = String(c[2])
    }

    function selectColor(i) {
        selectIndex = i
        placeHandle(i)
        showRgb(colorValues[i])
    }

    // The selected handle moved to x: its block takes the colour under it.
    function moveHandle(x) {
        var hx = Rules.clamp(Math.floor(x), handleMinX, handleMaxX)
        var c = colorAtHandle(hx)
        setHandleX(selectIndex, hx)
        setColor(selectIndex, c)
        showRgb(c)
    }

    // R, G or B entered: the block takes exactly that colour, also off the hue circle.
    function applyRgb() {
        var c = Rules.rgbHex(Rules.component(inputR.textValue, 0), Rules.component(inputG.textValue, 0),
                             Rules.component(inputB.textValue, 0))
        setColor(selectIndex, c)
        placeHandle(selectIndex)
        showRgb(c)
        isSave = true
    }

    ListModel {
        id: effectModel
    }

    Text {
        id: title
        x: 12
        y: 12
        text: lightControl.lang(0)
        color: Theme.fontColor
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontMiddleSize
        font.bold: true
    }

    IconButton {
        id: backButton
        objectName: "backButton"
        x: 204
        y: 10
        normal: root.imageUrl("lightControl", "back.png")
        hover: root.imageUrl("lightControl", "backHover.png")
        hint: lightControl.lang(43)
        Accessible.name: "Back"
        onClicked: {
            lightControl.init(false, true)
            lightControl.isSave = true
        }
    }

    Column {
        y: 40
        width: parent.width

        SliderRow {
            id: speedRow
            objectName: "speedRow"
            visible: lightControl.speedRowVisible
            label: lightControl.lang(5)
            value: lightControl.speed
            onChosen: function (v) { lightControl.setSpeed(v) }
        }
        SliderRow {
            id: brightnessRow
            objectName: "brightnessRow"
            visible: lightControl.brightnessRowVisible
            label: lightControl.lang(7)
            value: lightControl.brightness
            onChosen: function (v) { lightControl.setBrightness(v) }
        }
    }

    // Colour section, kept at the bottom of the panel.
    Item {
        id: colorArea
        objectName: "colorArea"
        width: parent.width
        height: 136
        anchors.bottom: parent.bottom

        Text {
            x: 12
            y: 0
            text: lightControl.lang(6)
            color: Theme.colorGray3
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontNormalSize
        }

        Row {
            x: 16
            y: 24
            spacing: 4
            Repeater {
                model: 12
                delegate: ColorBlock {
                    required property int index
                    objectName: "colorBlock" + (index + 1)
                    name: "Color " + (index + 1)
                    blockColor: lightControl.colorValues[index]
                    selected: lightControl.selectIndex === index
                    visible: Rules.blockVisible(index + 1, {
                        is571: root.is571, is571ColorBlock: lightControl.is571ColorBlock,
                        dpiCount: dpiSettingMain.dpiCount, isColorful: root.isColorful,
                        is55328: root.is55328, effect: lightControl.effect })
                    onClicked: lightControl.selectColor(index)
                }
            }
            ColorBlock {
                objectName: "fixColorBlock"
                name: "Fixed color"
                blockColor: lightControl.colorValues[lightControl.fixedIndex]
                selected: lightControl.selectIndex === lightControl.fixedIndex
                visible: root.is571 && !lightControl.is571ColorBlock
                onClicked: lightControl.selectColor(lightControl.fixedIndex)
            }
        }

        Image {
            id: hueBar
            objectName: "hueBar"
            x: 16
            y: 76
            width: 200
            height: 10
            source: root.imageUrl("lightControl", "hueBar.png")

            // A click on the bar moves the selected handle there, as a drag and release would.
            MouseArea {
                anchors.fill: parent
                anchors.topMargin: -4
                anchors.bottomMargin: -4
                onPressed: function (mouse) {
                    lightControl.moveHandle(hueBar.x + mouse.x - lightControl.handleWidth / 2)
                }
                onReleased: lightControl.isSave = true
            }

            Accessible.role: Accessible.Slider
            Accessible.name: "Hue"
            Accessible.description: lightControl.selectedColor
            // Value: the selected handle's place on the bar, 0 (left end) ... width - 2.
            property int value: handlePlace
            readonly property int handlePlace: lightControl.handleXs[lightControl.selectIndex]
                                               - lightControl.handleMinX
            property int minimumValue: 0
            property int maximumValue: width - 2
            property int stepSize: 1
            onValueChanged: {
                if (value !== handlePlace) {
                    lightControl.moveHandle(lightControl.handleMinX + value)
                    lightControl.isSave = true
                    value = Qt.binding(function () { return handlePlace })
                }
            }
        }

        Repeater {
            model: 13
            delegate: Image {
                id: handle
                required property int index
                objectName: index === lightControl.fixedIndex ? "hueHandleS" : "hueHandle" + (index + 1)
                x: lightControl.handleXs[index]
                y: hueBar.y - 20
                width: lightControl.handleWidth
                height: 24
                source: root.imageUrl("lightControl", "handle.png")
                visible: lightControl.selectIndex === index
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 1
                    height: 15
                    verticalAlignment: Text.AlignVCenter
                    text: handle.index === lightControl.fixedIndex ? "S" : String(handle.index + 1)
                    color: Theme.fontColor
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontMinSize
                }
                MouseArea {
                    anchors.fill: parent
                    property real grab: 0
                    onPressed: function (mouse) {
                        grab = mapToItem(colorArea, mouse.x, 0).x - handle.x
                    }
                    onPositionChanged: function (mouse) {
                        if (pressed)
                            lightControl.moveHandle(mapToItem(colorArea, mouse.x, 0).x - grab)
                    }
                    onReleased: lightControl.isSave = true
                }
            }
        }

        Row {
            x: 12
            y: 100
            spacing: 8
            RgbInput { id: inputR; objectName: "inputR"; label: "R" }
            RgbInput { id: inputG; objectName: "inputG"; label: "G" }
            RgbInput { id: inputB; objectName: "inputB"; label: "B" }
        }

        // Covers the colours while the effect does not use them; takes every click.
        Rectangle {
            id: colorMask
            objectName: "colorMask"
            anchors.fill: parent
            anchors.topMargin: 18
            z: 10
            color: "#b0000000"
            visible: !lightControl.isColorDisplay
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                hoverEnabled: true
                onWheel: function (wheel) { wheel.accepted = true }
            }
        }
    }

    // The effect list is declared last so its open list lies over the rows below it.
    DropDownList {
        id: effectList
        objectName: "effectList"
        x: 76
        y: 8
        width: 120
        currentSelect: 1
        mdItems: effectModel
        accessibleName: lightControl.lang(0)
        onValueChange: function (index) { lightControl.selectEffect(index) }
    }

    component SliderRow: Item {
        id: row
        property string label
        property int value
        signal chosen(int value)
        property alias slider: bar
        width: 232
        height: 44
        Text {
            x: 12
            y: 2
            text: row.label
            color: Theme.colorGray3
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontNormalSize
        }
        SliderButton {
            id: bar
            objectName: row.objectName + "Slider"
            x: 12
            y: 22
            width: 164
            segment: 4
            isScale: true
            onValueChangeDelay: function (x) { row.chosen(bar.segmentValue) }

            accessibleName: row.label
            Accessible.description: readout.text
        }
        Text {
            id: readout
            objectName: row.objectName + "Readout"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: bar.verticalCenter
            text: (row.value * 25) + "%"
            color: Theme.fontColor
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontNormalSize
        }
    }

    component ColorBlock: Rectangle {
        id: block
        property string name
        property string blockColor
        property bool selected: false
        signal clicked()
        width: 13
        height: 13
        radius: 2
        color: blockColor
        border.width: 1
        border.color: (selected || blockArea.containsMouse) ? "#ffffff" : Theme.colorGray1
        Accessible.role: Accessible.Button
        Accessible.name: name
        Accessible.description: blockColor
        Accessible.onPressAction: block.clicked()
        MouseArea {
            id: blockArea
            anchors.fill: parent
            anchors.margins: -2
            hoverEnabled: true
            onClicked: block.clicked()
        }
    }

    component RgbInput: Row {
        id: rgb
        property string label
        property alias textValue: field.textValue
        function closeFocus() { field.closeFocus() }
        spacing: 4
        Text {
            height: 20
            verticalAlignment: Text.AlignVCenter
            text: rgb.label
            color: Theme.colorGray3
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontNormalSize
        }
        RectInput {
            id: field
            objectName: rgb.objectName + "Field"
            // The input itself is transparent: a field frame shows where to type.
            Rectangle {
                anchors.fill: parent
                z: -1
                radius: 2
                color: Theme.colorGray0
                border.color: field.activeFocus ? Theme.colorOrange : Theme.colorGray1
            }
            maxValue: 255
            minValue: 0
            textValue: "255"
            accessibleName: rgb.label
            onEndInputSignal: lightControl.applyRgb()
        }
    }

    component IconButton: Image {
        id: button
        property url normal
        property url hover
        property string hint
        signal clicked()
        source: area.containsMouse ? hover : normal
        Accessible.role: Accessible.Button
        Accessible.onPressAction: button.clicked()
        MouseArea {
            id: area
            anchors.fill: parent
            anchors.margins: -4
            hoverEnabled: true
            onClicked: button.clicked()
        }
        // The label in the page's language, shown while the pointer rests on the icon.
        Rectangle {
            visible: area.containsMouse && button.hint !== ""
            anchors.right: parent.right
            anchors.top: parent.bottom
            anchors.topMargin: 4
            z: 20
            width: hintText.width + 12
            height: hintText.height + 6
            radius: 3
            color: Theme.colorGray1
            Text {
                id: hintText
                anchors.centerIn: parent
                text: button.hint
                color: Theme.fontColor
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontMinSize
            }
        }
    }
}
