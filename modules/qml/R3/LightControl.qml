import QtQuick
import "lightRules.js" as Rules
import "storedValues.js" as Stored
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

    // The mouse's model, and the DPI stages in use (the colour blocks follow them); the page
    // sets these.
    required property bool isColorful
    required property bool is55328
    required property bool is571
    required property int dpiCount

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
        var names = Rules.effectNames(lightControlLang, lightControl.isColorful, lightControl.is55328, lightControl.is571)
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
        if (!lightControl.is571 || is571ColorBlock)
            selectColor(0)
        else
            placeHandle(0)

        var fc = ui_View.getDataList("mouse/fixColor", isRecovery)
        setColor(fixedIndex, Rules.colorFromList(fc, 0, Rules.factoryFixColor))
        placeHandle(fixedIndex)
        if (lightControl.is571 && Rules.isSingleColor571(effect))
            selectColor(fixedIndex)

        if (isSendData)
            saveData(true, 0)
    }

    // What the panel stores: effect values, the twelve colours (36 numbers) and the fixed colour.
    function storedForm() {
        var colours = new Array()
        for (var k = 0; k < 12; ++k) {
            var rgb = Rules.rgbOf(colorValues[k])
            colours.push(rgb[0], rgb[1], rgb[2])
        }
        // These models take the eighth colour only with entry 4.
        if (lightControl.is55328 && effect !== 4)
            colours[21] = colours[22] = colours[23] = 0
        return { values: [effect, speed, brightness], list: colours, fix: Rules.rgbOf(colorValues[fixedIndex]) }
    }

    // Unsaved means different from the current profile: an edit back to the stored values, or
    // one that changes nothing, leaves nothing to save.
    function differsFromProfile() {
        var f = storedForm()
        return !Stored.sameNumbers(ui_View.getDataList("mouse/lightValue", false), f.values)
                || !Stored.sameNumbers(ui_View.getDataList("mouse/colorValue", false), f.list)
                || !Stored.sameNumbers(ui_View.getDataList("mouse/fixColor", false), f.fix)
    }
    function edited() {
        isSave = differsFromProfile()
    }

    function saveData(isSendData, isStep) {
        var step = Rules.toInt(isStep, 0)
        var f = storedForm()
        var values = f.values
        if (step === 0 || step === 1)
            ui_View.setDataList("mouse/lightValue", values)

        var list = f.list
        var fix = f.fix
        if (step === 0 || step === 2) {
            ui_View.setDataList("mouse/colorValue", list)
            ui_View.setDataList("mouse/fixColor", fix)
        }

        if (isSendData) {
            if (step === 0 || step === 1)
                ui_View.mouseSetRGBEffect(effect, speed, brightness)
            if (step === 0 || step === 2) {
                ui_View.mouseSetRGBColor(lightControl.isColorful ? 0 : 1, list)
                if (lightControl.is571)
                    ui_View.mouseSetFixColor(fix)
            }
        }
    }

    function lightControlFocus() {
        effectList.closeMenu()
        colorArea.closeFocus()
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
        var s = Rules.panelState(entry, lightControl.is55328, lightControl.is571, onSelection)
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
        edited()
    }

    // A slider released (or set by assistive technology) at segment value.
    function setSpeed(value) {
        speed = Rules.clamp(Rules.toInt(value, speed), 0, 4)
        speedRow.slider.setIndexValue(speed, false)
        edited()
    }
    function setBrightness(value) {
        brightness = Rules.clamp(Rules.toInt(value, brightness), 0, 4)
        brightnessRow.slider.setIndexValue(brightness, false)
        edited()
    }

    // --- colours and the hue bar ---

    // Handle x for a colour, and the colour under a handle at x (its centre is x + 9).
    function handleXFor(color) {
        return Rules.offsetOf(color, colorArea.hueWidth) + colorArea.hueX + 1 - handleWidth / 2
    }
    function colorAtHandle(x) {
        return Rules.colorAt(x + handleWidth / 2 - colorArea.hueX - 1, colorArea.hueWidth)
    }
    readonly property int handleWidth: 18
    readonly property int handleMinX: colorArea.hueX - 8
    readonly property int handleMaxX: colorArea.hueX + colorArea.hueWidth - 10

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
        colorArea.showRgb(color)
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
    function applyRgb(r, g, b) {
        var c = Rules.rgbHex(Rules.component(r, 0), Rules.component(g, 0), Rules.component(b, 0))
        setColor(selectIndex, c)
        placeHandle(selectIndex)
        showRgb(c)
        // The fields confirm their numbers on every loss of focus, changed or not.
        edited()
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

    LightIconButton {
        id: backButton
        objectName: "backButton"
        x: 204
        y: 10
        normal: Theme.imageUrl("lightControl", "back.png")
        hover: Theme.imageUrl("lightControl", "backHover.png")
        hint: lightControl.lang(43)
        Accessible.name: "Back"
        onClicked: {
            lightControl.init(false, true)
            lightControl.edited()
        }
    }

    Column {
        y: 40
        width: parent.width

        LightSliderRow {
            id: speedRow
            objectName: "speedRow"
            visible: lightControl.speedRowVisible
            label: lightControl.lang(5)
            value: lightControl.speed
            onChosen: function (v) { lightControl.setSpeed(v) }
        }
        LightSliderRow {
            id: brightnessRow
            objectName: "brightnessRow"
            visible: lightControl.brightnessRowVisible
            label: lightControl.lang(7)
            value: lightControl.brightness
            onChosen: function (v) { lightControl.setBrightness(v) }
        }
    }

    // Colour section, kept at the bottom of the panel.
    LightColorArea {
        id: colorArea
        objectName: "colorArea"
        width: parent.width
        anchors.bottom: parent.bottom
        title: lightControl.lang(6)
        colorValues: lightControl.colorValues
        handleXs: lightControl.handleXs
        selectIndex: lightControl.selectIndex
        fixedIndex: lightControl.fixedIndex
        handleWidth: lightControl.handleWidth
        handleMinX: lightControl.handleMinX
        isColorDisplay: lightControl.isColorDisplay
        conditions: ({ is571: lightControl.is571, is571ColorBlock: lightControl.is571ColorBlock,
                       dpiCount: lightControl.dpiCount, isColorful: lightControl.isColorful,
                       is55328: lightControl.is55328, effect: lightControl.effect })
        hueBarImage: Theme.imageUrl("lightControl", "hueBar.png")
        handleImage: Theme.imageUrl("lightControl", "handle.png")
        onColorSelected: function (i) { lightControl.selectColor(i) }
        onHandleMoved: function (x) { lightControl.moveHandle(x) }
        onEdited: lightControl.edited()
        onRgbEntered: function (r, g, b) { lightControl.applyRgb(r, g, b) }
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
}
