import QtQuick
import ".."

// Lighting panel: shows the profile's lighting (session.profile.lighting) and hands it the edits:
// effect, speed, brightness and the colours of the colour blocks (or, on is571 models, the fixed
// colour). Edits only mark the lighting unsaved; the main page saves it.
Rectangle {
    id: lightControl
    width: 232
    height: (lighting.speedShown && lighting.brightnessShown) ? 264
            : (!lighting.speedShown && !lighting.brightnessShown) ? 176 : 224
    color: Theme.colorBlack
    radius: 4
    border.color: Theme.colorGray1

    readonly property var lighting: session.profile.lighting
    // The DPI stages in use (the colour blocks follow them); the page sets this.
    required property int dpiCount

    // Edits not saved yet (the model's).
    readonly property bool needsSave: lighting.needsSave
    readonly property int effect: lighting.effect
    property var lightControlLang: ["Light", "Static", "Breath", "Neon", "OFF", "Speed", "Color",
        "Brightness", "Twinkling", "Wave", "Gliding", "Finger Moving", "Vertical Flipping", "YO-YO",
        "Spotlight", "Streamer", "OFF", "Static", "Multicolor Static", "DPI Colors", "Breath",
        "Multicolor Breath", "Color Breath", "Neon", "Wave", "Reactive", "Multicolor Reactive",
        "Ripple", "Flash", "Multicolor Flash", "Trail", "Heartbeat", "Multicolor Heartbeat",
        "Meteor", "Glow", "Multicolor Glow", "Pulse", "Multicolor Pulse", "Tide", "Spectrum",
        "Beacon", "Multicolor Beacon", "Starlight", "Back", ""]
    property alias lightModel: effectList

    // Where each colour's hue-bar handle is drawn: at its colour's place, or where a drag left it.
    property var handleXs: [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]
    readonly property int handleWidth: 18
    readonly property int handleMinX: colorArea.hueX - 8
    readonly property int handleMaxX: colorArea.hueX + colorArea.hueWidth - 10

    Binding { target: lightControl.lighting; property: "texts"; value: lightControl.lightControlLang }
    Binding { target: lightControl.lighting; property: "dpiCount"; value: lightControl.dpiCount }

    function lang(i) {
        return (lightControlLang && i < lightControlLang.length) ? String(lightControlLang[i]) : ""
    }

    // Read the current profile again; isSendData: and store and send it.
    function init(isSendData) {
        lighting.load(isSendData)
    }
    function saveData(isSendData) {
        lighting.save(isSendData)
    }

    function lightControlFocus() {
        effectList.closeMenu()
        colorArea.closeFocus()
    }

    function buildEffects() {
        var names = lighting.effectNames
        effectModel.clear()
        for (var i = 0; i < names.length; ++i)
            effectModel.append({ "textValue": names[i] })
        effectList.closeMenu()
        showValues()
    }

    // The effect in the list and the sliders on the held values.
    function showValues() {
        effectList.currentSelect = lighting.effect
        speedRow.slider.setIndexValue(lighting.speed, false)
        brightnessRow.slider.setIndexValue(lighting.brightness, false)
    }

    function setHandleX(i, x) {
        var a = handleXs.slice()
        a[i] = x
        handleXs = a
    }
    // The handle of colour i at its colour's place (the handle's centre is x + 9).
    function placeHandle(i) {
        setHandleX(i, lighting.huePlace(i, colorArea.hueWidth) + colorArea.hueX + 1 - handleWidth / 2)
    }

    // The selected handle dragged to x: its colour becomes the hue under it.
    function moveHandle(x) {
        var hx = Math.max(handleMinX, Math.min(handleMaxX, Math.floor(x)))
        lighting.pickHue(hx + handleWidth / 2 - colorArea.hueX - 1, colorArea.hueWidth)
        setHandleX(lighting.selected, hx)
        colorArea.showRgb(lighting.rgb(lighting.selected))
    }

    Connections {
        target: lightControl.lighting
        function onEffectNamesChanged() { lightControl.buildEffects() }
        function onEffectChanged() { effectList.currentSelect = lightControl.lighting.effect }
        function onSpeedChanged() { speedRow.slider.setIndexValue(lightControl.lighting.speed, false) }
        function onBrightnessChanged() {
            brightnessRow.slider.setIndexValue(lightControl.lighting.brightness, false)
        }
        function onColorShown(index) {
            lightControl.placeHandle(index)
            colorArea.showRgb(lightControl.lighting.rgb(index))
        }
    }
    Component.onCompleted: {
        buildEffects()
        placeHandle(lighting.selected)
        colorArea.showRgb(lighting.rgb(lighting.selected))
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
        onClicked: lightControl.lighting.defaults()
    }

    Column {
        y: 40
        width: parent.width

        LightSliderRow {
            id: speedRow
            objectName: "speedRow"
            visible: lightControl.lighting.speedShown
            label: lightControl.lang(5)
            value: lightControl.lighting.speed
            onChosen: function (v) {
                lightControl.lighting.setSpeed(v)
                speedRow.slider.setIndexValue(lightControl.lighting.speed, false)
            }
        }
        LightSliderRow {
            id: brightnessRow
            objectName: "brightnessRow"
            visible: lightControl.lighting.brightnessShown
            label: lightControl.lang(7)
            value: lightControl.lighting.brightness
            onChosen: function (v) {
                lightControl.lighting.setBrightness(v)
                brightnessRow.slider.setIndexValue(lightControl.lighting.brightness, false)
            }
        }
    }

    // Colour section, kept at the bottom of the panel.
    LightColorArea {
        id: colorArea
        objectName: "colorArea"
        width: parent.width
        anchors.bottom: parent.bottom
        title: lightControl.lang(6)
        colorValues: lightControl.lighting.colors
        handleXs: lightControl.handleXs
        selectIndex: lightControl.lighting.selected
        fixedIndex: lightControl.lighting.fixedIndex
        handleWidth: lightControl.handleWidth
        handleMinX: lightControl.handleMinX
        isColorDisplay: lightControl.lighting.colorsShown
        shown: lightControl.lighting.shownColors
        hueBarImage: Theme.imageUrl("lightControl", "hueBar.png")
        handleImage: Theme.imageUrl("lightControl", "handle.png")
        onColorSelected: function (i) { lightControl.lighting.select(i) }
        onHandleMoved: function (x) { lightControl.moveHandle(x) }
        onEdited: lightControl.lighting.editDone()
        onRgbEntered: function (r, g, b) { lightControl.lighting.setRgb(r, g, b) }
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
        onValueChange: function (index) { lightControl.lighting.chooseEffect(index) }
    }
}
