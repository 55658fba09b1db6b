import QtQuick
import QtTest

// The lighting panel, driven through the real main page.
Item {
    id: top
    width: 1024
    height: 640

    TestCase {
        id: test
        name: "LightPanel"
        when: windowShown

        property Component page: Qt.createComponent("qrc:/modules/qml/main.qml")
        property var defaultLang: []
        // What the panel shows and edits.
        readonly property var lighting: session.profile.lighting

        function init() {
            ui_View.reset()
            failOnWarning(/LightControl\.qml.*(Error|Unable|undefined|NaN)/)
        }

        // Main page for a model (flags: colorful, is55328, is571) with the given profile keys,
        // initialised with the panel's own English texts; returns the lighting panel.
        function makePanel(flags, profile, defaults, dpiCount) {
            flags = flags || {}
            ui_View.globals = { "mouse/isColorful": flags.colorful ? "true" : "false",
                                "mouse/is55328": flags.is55328 ? "true" : "false",
                                "mouse/is571": flags.is571 ? "true" : "false" }
            profile = profile || {}
            if (dpiCount !== undefined)
                profile["mouse/dpiCount"] = String(dpiCount)
            ui_View.profile = profile
            ui_View.defaults = defaults || {}
            compare(page.status, Component.Ready, page.errorString())
            var p = createTemporaryObject(page, top)
            var panel = findChild(p, "lightControlMain")
            if (defaultLang.length === 0)
                defaultLang = panel.lightControlLang
            ui_View.langs = { "lightControl": defaultLang }
            p.initUI()
            p.powerOnDone = true
            // The rows and blocks the profile shows are laid out before a test clicks them (the
            // panel's model may have shown another effect before).
            var layouts = [item(panel, "speedRow").parent, item(panel, "colorBlock1").parent]
            tryVerify(function () { return !layouts.some(isPolishScheduled) })
            return panel
        }
        function item(panel, name) {
            var found = findChild(panel, name)
            verify(found !== null, name)
            return found
        }
        function effectTexts(panel) {
            var m = panel.lightModel.mdItems
            var out = []
            for (var i = 0; i < m.count; ++i)
                out.push(m.get(i).textValue)
            return out
        }
        function block(panel, k) { return item(panel, "colorBlock" + k) }
        function rgbTexts(panel) {
            return [item(panel, "inputRField").textValue, item(panel, "inputGField").textValue,
                    item(panel, "inputBField").textValue]
        }
        function enterRgb(panel, r, g, b) {
            item(panel, "inputRField").textValue = String(r)
            item(panel, "inputGField").textValue = String(g)
            var field = item(panel, "inputBField")
            field.textValue = String(b)
            field.endInput()
        }
        function lightValue(effect, speed, brightness) {
            return { "mouse/lightValue": [effect, speed, brightness] }
        }

        function test_effectListOfEachModel_data() {
            return [
                { tag: "single colour", flags: {},
                  texts: ["Static", "Breath", "Neon", "OFF"] },
                { tag: "single colour, 55328", flags: { is55328: true },
                  texts: ["Static", "Breath", "Neon", "OFF", "Streamer"] },
                { tag: "full colour", flags: { colorful: true },
                  texts: ["Static", "Breath", "Neon", "OFF", "Twinkling", "Wave", "Gliding",
                          "Finger Moving", "Vertical Flipping", "YO-YO", "Spotlight"] },
                { tag: "full colour, 55328", flags: { colorful: true, is55328: true },
                  texts: ["Static", "Breath", "Neon", "OFF", "Twinkling", "Wave", "Gliding",
                          "Finger Moving", "Vertical Flipping", "YO-YO", "Spotlight", "Streamer"] },
                { tag: "571", flags: { colorful: true, is571: true },
                  texts: ["OFF", "Static", "Multicolor Static", "DPI Colors", "Breath",
                          "Multicolor Breath", "Color Breath", "Neon", "Wave", "Reactive",
                          "Multicolor Reactive", "Ripple", "Flash", "Multicolor Flash", "Trail",
                          "Heartbeat", "Multicolor Heartbeat", "Meteor", "Glow", "Multicolor Glow",
                          "Pulse", "Multicolor Pulse", "Tide", "Spectrum", "Beacon",
                          "Multicolor Beacon", "Starlight"] }
            ]
        }
        function test_effectListOfEachModel(data) {
            var panel = makePanel(data.flags, lightValue(2, 0, 4))
            compare(effectTexts(panel), data.texts)
            compare(panel.lightModel.textValue, data.texts[2])
            // Reloading (profile change, reset, back button) builds nothing again.
            lighting.load(true)
            item(panel, "backButton").Accessible.pressAction()
            lighting.load(false)
            compare(effectTexts(panel), data.texts)
        }

        function test_defaultTexts() {
            var panel = makePanel()
            compare(defaultLang.length, 45)
            compare(defaultLang.slice(0, 16), ["Light", "Static", "Breath", "Neon", "OFF", "Speed",
                    "Color", "Brightness", "Twinkling", "Wave", "Gliding", "Finger Moving",
                    "Vertical Flipping", "YO-YO", "Spotlight", "Streamer"])
            compare(defaultLang.slice(43), ["Back", ""])
        }

        // Hue bar, position -> colour: the accessible value is the handle's place on the bar.
        function test_handlePositionGivesItsColour_data() {
            return [
                { tag: "left end", p: 0, color: "#ff0000", rgb: ["255", "0", "0"] },
                { tag: "sixth 1", p: 16, color: "#ff7b00", rgb: ["255", "123", "0"] },
                { tag: "sixth 2 start", p: 33, color: "#ffff00", rgb: ["255", "255", "0"] },
                { tag: "sixth 2", p: 50, color: "#7cff00", rgb: ["124", "255", "0"] },
                { tag: "sixth 3", p: 70, color: "#00ff1e", rgb: ["0", "255", "30"] },
                { tag: "sixth 4 start", p: 99, color: "#00ffff", rgb: ["0", "255", "255"] },
                { tag: "sixth 5", p: 140, color: "#3d00ff", rgb: ["61", "0", "255"] },
                { tag: "sixth 6 end", p: 197, color: "#ff0008", rgb: ["255", "0", "8"] },
                { tag: "right end", p: 198, color: "#ffffff", rgb: ["255", "255", "255"] },
                { tag: "past the end", p: 400, color: "#ffffff", rgb: ["255", "255", "255"] }
            ]
        }
        function test_handlePositionGivesItsColour(data) {
            var panel = makePanel({ colorful: true }, lightValue(0, 0, 4))
            var bar = item(panel, "hueBar")
            compare(bar.Accessible.role, Accessible.Slider)
            block(panel, 2).Accessible.pressAction()
            compare(bar.value, 65)          // green
            bar.value = data.p
            compare(block(panel, 2).color, Qt.color(data.color))
            compare(block(panel, 2).Accessible.description, data.color)
            compare(bar.Accessible.description, data.color)
            compare(rgbTexts(panel), data.rgb)
            verify(lighting.needsSave)
        }

        // Colour -> handle position, through the R/G/B inputs.
        function test_colourPlacesItsHandle_data() {
            return [
                { tag: "red, green rising", rgb: [255, 64, 0], p: 8 },
                { tag: "green, red falling", rgb: [64, 255, 0], p: 57 },
                { tag: "green, blue rising", rgb: [0, 255, 64], p: 74 },
                { tag: "blue, green falling", rgb: [0, 64, 255], p: 123 },
                { tag: "blue, red rising", rgb: [64, 0, 255], p: 140 },
                { tag: "red, blue falling", rgb: [255, 0, 64], p: 189 },
                { tag: "pure red", rgb: [255, 0, 0], p: 0 },
                { tag: "white", rgb: [255, 255, 255], p: 198 },
                { tag: "grey", rgb: [128, 128, 128], p: 0 },
                { tag: "dark", rgb: [10, 11, 12], p: 0 }
            ]
        }
        function test_colourPlacesItsHandle(data) {
            var panel = makePanel({ colorful: true }, lightValue(0, 0, 4))
            var bar = item(panel, "hueBar")
            block(panel, 3).Accessible.pressAction()
            enterRgb(panel, data.rgb[0], data.rgb[1], data.rgb[2])
            var hex = "#" + data.rgb.map(function (v) { return (v < 16 ? "0" : "") + v.toString(16) }).join("")
            compare(block(panel, 3).Accessible.description, hex)
            compare(bar.value, data.p)
            var handle = item(panel, "hueHandle3")
            verify(handle.visible)
            compare(handle.x, data.p + bar.x - 8)
            verify(lighting.needsSave)
        }

        // Unsaved is what differs from the profile: a field confirming the number it showed (it
        // does on every loss of the focus), or an edit taken back, leaves nothing to save.
        function test_unsavedMeansDifferentFromTheProfile() {
            var colors = []
            for (var k = 0; k < 12; ++k)
                colors.push(1, 2, 3)
            var panel = makePanel({ colorful: true }, { "mouse/lightValue": [1, 2, 4], "mouse/colorValue": colors,
                                                        "mouse/fixColor": [255, 255, 255] })
            verify(!lighting.needsSave)
            var field = item(panel, "inputGField")
            field.txtInput.forceActiveFocus()
            verify(field.txtInput.activeFocus)
            panel.lightControlFocus()
            verify(!field.txtInput.activeFocus)
            compare(rgbTexts(panel), ["1", "2", "3"])
            verify(!lighting.needsSave)
            enterRgb(panel, 1, 9, 3)
            verify(lighting.needsSave)
            enterRgb(panel, 1, 2, 3)
            verify(!lighting.needsSave)
            lighting.chooseEffect(0)                 // Static: brightness 4, as stored
            verify(lighting.needsSave)
            lighting.chooseEffect(1)                 // Breath: speed 0, the profile holds 2
            verify(lighting.needsSave)
            lighting.setSpeed(2)
            verify(!lighting.needsSave)
        }

        function test_storedColoursLoadWithTwoDigits() {
            var colors = [10, 11, 12, 0, 255, 0]
            var panel = makePanel({ colorful: true }, { "mouse/lightValue": [0, 0, 4], "mouse/colorValue": colors })
            compare(block(panel, 1).Accessible.description, "#0a0b0c")
            compare(block(panel, 2).Accessible.description, "#00ff00")
            compare(block(panel, 3).Accessible.description, "#0000ff")   // missing: factory colour
            compare(rgbTexts(panel), ["10", "11", "12"])
            compare(item(panel, "hueBar").value, 0)
            verify(item(panel, "hueHandle1").visible)
        }

        function test_greyInputGivesExactGreyAtTheLeftEnd() {
            var panel = makePanel({ colorful: true }, lightValue(0, 0, 4))
            enterRgb(panel, 128, 128, 128)
            compare(block(panel, 1).Accessible.description, "#808080")
            compare(item(panel, "hueHandle1").x, item(panel, "hueBar").x - 8)
            lighting.save(false)
            compare(ui_View.callsOf("setDataList mouse/colorValue")[0].indexOf("[128,128,128,"), 29)
        }

        function test_draggingTheHandleRecoloursTheBlock() {
            var panel = makePanel({ colorful: true }, lightValue(0, 0, 4))
            block(panel, 2).Accessible.pressAction()
            var handle = item(panel, "hueHandle2")
            var bar = item(panel, "hueBar")
            var start = handle.mapToItem(top, handle.width / 2, handle.height / 2)
            mousePress(top, start.x, start.y)
            mouseMove(top, start.x - 200, start.y)      // to the left end (clamped)
            compare(handle.x, bar.x - 8)
            compare(block(panel, 2).Accessible.description, "#ff0000")
            compare(rgbTexts(panel), ["255", "0", "0"])
            verify(!lighting.needsSave)                       // only the release marks it unsaved
            mouseMove(top, start.x + 1, start.y)           // one past where it started: third sixth
            compare(handle.x, bar.x - 8 + 66)
            compare(block(panel, 2).Accessible.description, "#00ff00")
            mouseRelease(top, start.x + 1, start.y)
            verify(lighting.needsSave)
        }

        function test_571HandleTwelveRecoloursBlockTwelve() {
            var panel = makePanel({ colorful: true, is571: true }, lightValue(2, 0, 4))
            verify(lighting.blocksShown)
            verify(block(panel, 12).visible)
            mouseClick(block(panel, 12))
            var handle = item(panel, "hueHandle12")
            verify(handle.visible)
            var start = handle.mapToItem(top, handle.width / 2, handle.height / 2)
            mousePress(top, start.x, start.y)
            mouseMove(top, start.x + 500, start.y)      // right end: white
            mouseRelease(top, start.x + 500, start.y)
            compare(block(panel, 12).Accessible.description, "#ffffff")
            compare(block(panel, 11).Accessible.description, "#0000ff")
            verify(lighting.needsSave)
        }

        // Panel states of single-colour and full-colour models without is571.
        function test_panelStates_data() {
            return [
                { tag: "load Static", flags: { colorful: true }, load: 0,
                  speed: false, brightness: true, height: 224, colours: true },
                { tag: "load OFF", flags: { colorful: true }, load: 3,
                  speed: false, brightness: false, height: 176, colours: false },
                { tag: "load Neon", flags: {}, load: 2,
                  speed: true, brightness: false, height: 224, colours: false },
                { tag: "load Gliding", flags: { colorful: true }, load: 6,
                  speed: false, brightness: false, height: 176, colours: true },
                { tag: "load Vertical Flipping keeps the rows", flags: { colorful: true }, first: 3, load: 8,
                  speed: false, brightness: false, height: 176, colours: true },
                { tag: "choose Breath", flags: { colorful: true }, load: 3, choose: 1,
                  speed: true, brightness: false, height: 224, colours: true, values: [0, 2] },
                { tag: "choose Wave keeps the mask", flags: { colorful: true }, load: 3, choose: 5,
                  speed: true, brightness: true, height: 264, colours: false, values: [0, 4] },
                { tag: "choose Vertical Flipping keeps the colours", flags: { colorful: true }, load: 0, choose: 8,
                  speed: true, brightness: true, height: 264, colours: true, values: [0, 4] },
                { tag: "choose Gliding keeps the colours", flags: { colorful: true }, load: 0, choose: 6,
                  speed: false, brightness: false, height: 176, colours: true, values: [0, 4] },
                { tag: "choose YO-YO", flags: { colorful: true }, load: 0, choose: 9,
                  speed: true, brightness: true, height: 264, colours: false, values: [0, 4] },
                { tag: "choose Twinkling", flags: { colorful: true }, load: 0, choose: 4,
                  speed: false, brightness: true, height: 224, colours: false, values: [2, 4] },
                { tag: "choose Streamer, 55328", flags: { is55328: true }, load: 0, choose: 4,
                  speed: true, brightness: false, height: 224, colours: false, values: [0, 2] },
                { tag: "choose OFF", flags: {}, load: 0, choose: 3,
                  speed: false, brightness: false, height: 176, colours: false, values: [2, 0] },
                { tag: "choose the extra entry", flags: { colorful: true, is55328: true }, load: 2, choose: 11,
                  speed: true, brightness: false, height: 224, colours: false, values: [2, 2] }
            ]
        }
        function test_panelStates(data) {
            var panel = makePanel(data.flags, lightValue(data.first !== undefined ? data.first : data.load, 2, 2))
            if (data.first !== undefined) {
                ui_View.profile = lightValue(data.load, 2, 2)
                lighting.load(false)
            }
            if (data.choose !== undefined) {
                lighting.select(1)
                panel.lightModel.choose(data.choose)
                compare(lighting.effect, data.choose)
                verify(lighting.needsSave)
                // A selection edits block 1 again; the extra entry changes nothing.
                compare(lighting.selected, data.choose === 11 ? 1 : 0)
            } else {
                verify(!lighting.needsSave)
            }
            compare(item(panel, "speedRow").visible, data.speed, "speed row")
            compare(item(panel, "brightnessRow").visible, data.brightness, "brightness row")
            compare(panel.height, data.height)
            compare(lighting.colorsShown, data.colours, "colour area")
            compare(item(panel, "colorMask").visible, !data.colours)
            if (data.values) {
                compare([lighting.speed, lighting.brightness], data.values)
                compare(item(panel, "speedRowReadout").text, (data.values[0] * 25) + "%")
                compare(item(panel, "brightnessRowReadout").text, (data.values[1] * 25) + "%")
            }
            compare(ui_View.callsOf("mouseSet"), [])     // choosing sends nothing
        }

        function test_571PanelStates_data() {
            return [
                { tag: "OFF", entry: 0, speed: false, brightness: false, colours: false, blocks: true },
                { tag: "Static", entry: 1, speed: false, brightness: true, colours: true, blocks: false },
                { tag: "Breath", entry: 4, speed: true, brightness: false, colours: true, blocks: false },
                { tag: "Multicolor Breath", entry: 5, speed: true, brightness: false, colours: true, blocks: true },
                { tag: "Neon", entry: 7, speed: true, brightness: true, colours: false, blocks: true },
                { tag: "Flash", entry: 12, speed: false, brightness: false, colours: true, blocks: false },
                { tag: "Pulse", entry: 20, speed: true, brightness: true, colours: true, blocks: false },
                { tag: "Tide", entry: 23, speed: true, brightness: true, colours: false, blocks: true },
                { tag: "Starlight", entry: 26, speed: false, brightness: true, colours: true, blocks: true }
            ]
        }
        function test_571PanelStates(data) {
            var profile = { "mouse/lightValue": [data.entry, 1, 2], "mouse/fixColor": [0, 0, 255],
                            "mouse/colorValue": [0, 255, 0] }
            var states = []
            var panel = makePanel({ colorful: true, is571: true }, profile)
            for (var round = 0; round < 2; ++round) {
                compare(item(panel, "speedRow").visible, data.speed, "speed row")
                compare(item(panel, "brightnessRow").visible, data.brightness, "brightness row")
                compare(lighting.colorsShown, data.colours, "colour area")
                compare(lighting.blocksShown, data.blocks)
                compare(block(panel, 1).visible, data.blocks)
                compare(block(panel, 12).visible, data.blocks)
                compare(item(panel, "fixColorBlock").visible, !data.blocks)
                compare(item(panel, "hueHandleS").visible, !data.blocks)
                compare(item(panel, "hueHandle1").visible, data.blocks)
                // R/G/B show the colour being edited: the fixed colour or block 1.
                compare(rgbTexts(panel), data.blocks ? ["0", "255", "0"] : ["0", "0", "255"])
                // On load the sliders keep the stored values, a selection sets both to 4.
                compare([lighting.speed, lighting.brightness], round === 0 ? [1, 2] : [4, 4])
                // The same state again when the entry is chosen from another one.
                panel.lightModel.choose(data.entry === 0 ? 1 : 0)
                panel.lightModel.choose(data.entry)
            }
        }

        function test_blockVisibility_data() {
            return [
                { tag: "three stages", flags: {}, dpiCount: 3, effect: 0, shown: [1, 2, 3] },
                { tag: "full colour", flags: { colorful: true }, dpiCount: 3, effect: 0,
                  shown: [1, 2, 3, 4, 5, 6, 7, 8] },
                { tag: "55328 Static", flags: { is55328: true }, dpiCount: 8, effect: 0, shown: [1] },
                { tag: "55328 Streamer", flags: { is55328: true }, dpiCount: 8, effect: 4,
                  shown: [1, 2, 3, 4, 5, 6, 7] },
                { tag: "55328 Streamer, two stages", flags: { is55328: true }, dpiCount: 2, effect: 4,
                  shown: [1, 2] },
                { tag: "571 blocks", flags: { colorful: true, is571: true }, dpiCount: 2, effect: 2,
                  shown: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12] },
                { tag: "571 fixed colour", flags: { colorful: true, is571: true }, dpiCount: 8, effect: 1,
                  shown: [] }
            ]
        }
        function test_blockVisibility(data) {
            var panel = makePanel(data.flags, lightValue(data.effect, 0, 4), {}, data.dpiCount)
            var shown = []
            for (var k = 1; k <= 12; ++k)
                if (block(panel, k).visible)
                    shown.push(k)
            compare(shown, data.shown)
            compare(item(panel, "fixColorBlock").visible, data.shown.length === 0)
        }

        function test_maskSwallowsClicks() {
            var panel = makePanel({ colorful: true }, lightValue(3, 0, 0))   // OFF: masked
            verify(item(panel, "colorMask").visible)
            mouseClick(block(panel, 2))
            compare(lighting.selected, 0)
            verify(!lighting.needsSave)
            panel.lightModel.choose(0)                                      // Static: shown
            mouseClick(block(panel, 2))
            compare(lighting.selected, 1)
            verify(item(panel, "hueHandle2").visible)
            verify(!item(panel, "hueHandle1").visible)
        }

        function test_saveStoresAndSends_data() {
            return [
                { tag: "all, single colour", flags: {}, send: true, type: 1, fix: false },
                { tag: "all, full colour", flags: { colorful: true }, send: true, type: 0,
                  fix: false },
                { tag: "all, 571", flags: { colorful: true, is571: true }, send: true, type: 0,
                  fix: true },
                { tag: "store only", flags: { colorful: true, is571: true }, send: false,
                  type: 0, fix: true }
            ]
        }
        function test_saveStoresAndSends(data) {
            var colors = []
            for (var i = 0; i < 36; ++i)
                colors.push(i * 7)
            var panel = makePanel(data.flags, { "mouse/lightValue": [2, 3, 1], "mouse/colorValue": colors,
                                                "mouse/fixColor": [1, 2, 3] })
            ui_View.calls = []
            lighting.save(data.send)
            var list = JSON.stringify(colors)
            var expected = ["setDataList mouse/lightValue [2,3,1]", "setDataList mouse/colorValue " + list,
                            "setDataList mouse/fixColor [1,2,3]"]
            if (data.send) {
                expected.push("mouseSetRGBEffect 2 3 1", "mouseSetRGBColor " + data.type + " " + list)
                if (data.fix)
                    expected.push("mouseSetFixColor [1,2,3]")
            }
            compare(ui_View.calls, expected)
        }

        function test_55328KeepsTheEighthColourOnlyForEntryFour() {
            var colors = []
            for (var i = 0; i < 36; ++i)
                colors.push(100 + i)
            var panel = makePanel({ is55328: true }, { "mouse/lightValue": [0, 0, 4], "mouse/colorValue": colors })
            lighting.save(true)
            var zeroed = colors.slice()
            zeroed[21] = zeroed[22] = zeroed[23] = 0
            compare(ui_View.callsOf("setDataList mouse/colorValue"), ["setDataList mouse/colorValue " + JSON.stringify(zeroed)])
            compare(ui_View.callsOf("mouseSetRGBColor"), ["mouseSetRGBColor 1 " + JSON.stringify(zeroed)])
            compare(block(panel, 8).Accessible.description, "#797a7b")     // the block itself keeps it

            ui_View.calls = []
            panel.lightModel.choose(4)
            lighting.save(true)
            compare(ui_View.callsOf("mouseSetRGBColor"), ["mouseSetRGBColor 1 " + JSON.stringify(colors)])
        }

        // The page's Save and a profile change see the panel's edits; Save stores and sends them
        // once, and clearing the page's flag cannot hide an edit.
        function test_pageSavesTheEdits() {
            var panel = makePanel({ colorful: true }, lightValue(0, 0, 4))
            var p = panel.parent.parent
            verify(!p.unsaved)
            panel.lightModel.choose(5)
            verify(panel.needsSave)
            verify(p.unsaved)
            ui_View.calls = []
            mouseClick(findChild(p, "mainSaveButton"))
            compare(ui_View.callsOf("mouseSetRGBEffect"), ["mouseSetRGBEffect 5 0 4"])
            compare(ui_View.callsOf("setDataList mouse/lightValue"), ["setDataList mouse/lightValue [5,0,4]"])
            verify(!lighting.needsSave)
            verify(!panel.needsSave)
            verify(!p.unsaved)
        }

        function test_initWithSendingStoresAndSendsEverything() {
            var panel = makePanel({ colorful: true, is571: true }, lightValue(5, 2, 3))
            ui_View.calls = []
            lighting.load(true)
            compare(ui_View.callsOf("mouseSetRGBEffect"), ["mouseSetRGBEffect 5 2 3"])
            compare(ui_View.callsOf("mouseSetRGBColor").length, 1)
            compare(ui_View.callsOf("mouseSetFixColor").length, 1)
            compare(ui_View.callsOf("setDataList").length, 3)
            verify(!lighting.needsSave)
        }

        function test_backButtonShowsTheDefaults() {
            var panel = makePanel({ colorful: true }, { "mouse/lightValue": [0, 1, 1], "mouse/colorValue": [1, 2, 3] },
                                  { "mouse/lightValue": [5, 3, 2], "mouse/colorValue": [0, 0, 255] })
            ui_View.calls = []
            var back = item(panel, "backButton")
            compare(back.Accessible.name, "Back")
            mouseClick(back)
            compare([lighting.effect, lighting.speed, lighting.brightness], [5, 3, 2])
            compare(panel.lightModel.textValue, "Wave")
            compare(block(panel, 1).Accessible.description, "#0000ff")
            verify(lighting.needsSave)
            // The defaults, then the current profile's values: unsaved is what differs from them.
            compare(ui_View.callsOf("getDataList").length, 4)
            compare(ui_View.callsOf("getDataList mouse/lightValue"), ["getDataList mouse/lightValue true",
                                                                     "getDataList mouse/lightValue false"])
            compare(ui_View.callsOf("setData"), [])
            compare(ui_View.callsOf("mouseSet"), [])
        }

        function test_slidersAndReadouts() {
            var panel = makePanel({ colorful: true }, lightValue(5, 1, 3))
            var speed = item(panel, "speedRowSlider")
            var bright = item(panel, "brightnessRowSlider")
            compare(item(panel, "speedRowReadout").text, "25%")
            compare(item(panel, "brightnessRowReadout").text, "75%")
            // The knobs sit on the loaded values.
            compare([speed.segmentValue, bright.segmentValue], [1, 3])
            compare([speed.knobX, bright.knobX], [speed.boundary(1), bright.boundary(3)])
            compare(speed.Accessible.name, "Speed")
            compare(bright.Accessible.name, "Brightness")
            compare(bright.Accessible.description, "75%")
            verify(!lighting.needsSave)
            // A click near the right end of the track snaps to the last segment.
            mouseClick(speed, speed.width - 2, speed.height / 2)
            tryCompare(lighting, "speed", 4)
            compare(item(panel, "speedRowReadout").text, "100%")
            verify(lighting.needsSave)
            // Assistive technology writes the knob position: the segment it lands in counts.
            bright.value = bright.minimumValue
            compare(lighting.brightness, 0)
            compare(item(panel, "brightnessRowReadout").text, "0%")
        }

        function test_accessibleNames() {
            var panel = makePanel({ colorful: true }, lightValue(0, 0, 4))
            var list = panel.lightModel
            compare(list.Accessible.role, Accessible.ComboBox)
            compare(list.Accessible.name, "Light")
            compare(list.Accessible.description, "Static")
            for (var k = 1; k <= 12; ++k) {
                compare(block(panel, k).Accessible.role, Accessible.Button)
                compare(block(panel, k).Accessible.name, "Color " + k)
            }
            compare(item(panel, "inputRField").accessibleName, "R")
            compare(item(panel, "inputGField").accessibleName, "G")
            compare(item(panel, "inputBField").accessibleName, "B")
            compare(item(panel, "hueBar").Accessible.name, "Hue")
        }

        function test_focusFunctionClosesTheList() {
            var panel = makePanel({ colorful: true }, lightValue(0, 0, 4))
            panel.lightModel.fieldClicked()
            verify(panel.lightModel.isDrop)
            panel.lightControlFocus()
            verify(!panel.lightModel.isDrop)
        }

        // Hand-edited or imported files: nothing throws, values clamp or take the factory value.
        function test_badStoredValues_data() {
            return [
                { tag: "words", profile: { "mouse/lightValue": ["x", "fast", ""],
                                           "mouse/colorValue": ["red", 0, 0, 1, 2, 3],
                                           "mouse/fixColor": "blue" },
                  values: [1, 0, 4], block1: "#ff0000", block2: "#010203", fix: "#ff0000" },
                { tag: "out of range", profile: { "mouse/lightValue": [99, 9, -3],
                                                  "mouse/colorValue": [300, -1, 12.7],
                                                  "mouse/fixColor": [1, 2, 999] },
                  values: [26, 4, 0], block1: "#ff000c", block2: "#00ff00", fix: "#0102ff" },
                { tag: "short lists", profile: { "mouse/lightValue": [2], "mouse/colorValue": [1, 2],
                                                 "mouse/fixColor": [] },
                  values: [2, 0, 4], block1: "#ff0000", block2: "#00ff00", fix: "#ff0000" },
                { tag: "nothing stored", profile: {},
                  values: [1, 0, 4], block1: "#ff0000", block2: "#00ff00", fix: "#ff0000" }
            ]
        }
        function test_badStoredValues(data) {
            var panel = makePanel({ colorful: true, is571: true }, data.profile)
            compare([lighting.effect, lighting.speed, lighting.brightness], data.values)
            compare(block(panel, 1).Accessible.description, data.block1)
            compare(block(panel, 2).Accessible.description, data.block2)
            compare(item(panel, "fixColorBlock").Accessible.description, data.fix)
            lighting.save(true)
            compare(ui_View.callsOf("mouseSetRGBEffect").length, 1)
        }
    }
}
