import QtQuick
import QtTest

// The DPI panel, driven through the real main page, showing and editing the profile's DPI stages
// (session.profile.dpi).
Item {
    id: top
    width: 1024
    height: 640

    TestCase {
        id: test
        name: "DpiPanel"
        when: windowShown

        property Component page: Qt.createComponent("qrc:/modules/qml/main.qml")
        readonly property var dpi: session.profile.dpi

        function init() {
            ui_View.reset()
            // The session outlives the pages: each case starts from a program's first state.
            session.setDpiStage(0)
            dpi.load(false)
            // Script errors in the panel (bad values reaching bindings or functions) fail the test.
            failOnWarning(/DpiSetting\.qml.*(Error|Unable|undefined|NaN)/)
        }

        // Main page with the given global and profile keys, initialised; returns the DPI panel.
        function makePanel(globals, profile, defaults) {
            ui_View.globals = globals || {}
            ui_View.profile = profile || {}
            ui_View.defaults = defaults || {}
            compare(page.status, Component.Ready, page.errorString())
            var p = createTemporaryObject(page, top)
            p.initUI()
            p.powerOnDone = true
            return findChild(p, "dpiSettingMain")
        }
        function stage(panel, n) { return findChild(panel, "dpiStage" + n) }
        function slider(panel, n) { return findChild(panel, "dpiSlider" + n) }
        function label(panel, n) { return findChild(panel, "dpiLabel" + n).text }
        function labels(panel) {
            var out = []
            for (var n = 1; n <= 8; ++n)
                out.push(label(panel, n))
            return out
        }

        function test_storedValueShownRoundedToTheStep_data() {
            return [
                { tag: "800", stored: 800, shown: "800", pos: 20 },
                { tag: "lowest", stored: 200, shown: "200", pos: 4 },
                { tag: "highest", stored: 6000, shown: "6000", pos: 161 },
                { tag: "between steps", stored: 810, shown: "800", pos: 20 },
                { tag: "above the range", stored: 9000, shown: "6000", pos: 161 },
                { tag: "below the range", stored: 50, shown: "200", pos: 3 },
                // One knob step spans more than one DPI step: the stored value still shows.
                { tag: "coarse knob steps", stored: 500, shown: "500", pos: 8,
                  globals: { "mouse/minDPI": "200", "mouse/maxDPI": "12000", "mouse/dpiBase": "50" } },
                { tag: "other range", stored: 1600, shown: "1600", pos: 18,
                  globals: { "mouse/minDPI": "100", "mouse/maxDPI": "16000", "mouse/dpiBase": "100" } }
            ]
        }
        function test_storedValueShownRoundedToTheStep(data) {
            var panel = makePanel(data.globals,
                                  { "mouse/dpiValueArray": [data.stored, 1000, 1500, 2000, 3000, 4000, 5000, 6000] })
            compare(label(panel, 1), data.shown)
            compare(stage(panel, 1).position, data.pos)
            compare(slider(panel, 1).knobX, data.pos)
            verify(!dpi.needsSave)
        }

        // Unsaved is what differs from the profile: a count chosen and chosen back, or the
        // defaults when the profile holds them, leave nothing to save.
        function test_unsavedMeansDifferentFromTheProfile() {
            var values = [500, 1000, 1500, 2000, 3000, 4000, 5000, 6000]
            var panel = makePanel({}, { "mouse/dpiCount": "8", "mouse/currentDpiCount": "4", "mouse/dpiValueArray": values },
                                  { "mouse/dpiValueArray": values })
            var list = findChild(panel, "stageList")
            list.choose(3)
            verify(!panel.needsSave)
            list.choose(5)
            verify(panel.needsSave)
            list.choose(3)
            verify(!panel.needsSave)
            findChild(panel, "resetButton").Accessible.pressAction()
            verify(!panel.needsSave)
        }

        // Knob positions as a drag (or assistive technology) leaves them.
        function test_knobPositionShowsItsDpi_data() {
            return [
                { tag: "top", pos: 161, shown: "6000" },
                { tag: "bottom", pos: 3, shown: "200" },
                { tag: "step 17", pos: 20, shown: "800" },
                { tag: "middle", pos: 82, shown: "3100" }
            ]
        }
        function test_knobPositionShowsItsDpi(data) {
            var panel = makePanel()
            var s = slider(panel, 2)
            s.value = data.pos
            compare(label(panel, 2), data.shown)
            compare(s.Accessible.description, data.shown)
            compare(dpi.values[1], Number(data.shown))
            compare(dpi.positions[1], data.pos)
            verify(dpi.needsSave)
            verify(panel.needsSave)
        }

        function test_draggingTheKnobUpRaisesTheValue() {
            var panel = makePanel({}, { "mouse/dpiValueArray": [200, 200, 200, 200, 200, 200, 200, 200] })
            var s = slider(panel, 1)
            var start = s.mapToItem(top, s.knobX + s.knobWidth / 2, s.height / 2)
            mousePress(top, start.x, start.y)
            mouseMove(top, start.x, start.y - 40)
            verify(Number(label(panel, 1)) > 200, label(panel, 1))
            verify(!panel.needsSave)           // only the release marks the panel unsaved
            mouseMove(top, start.x, start.y - 200)
            mouseRelease(top, start.x, start.y - 200)
            compare(label(panel, 1), "6000")
            verify(panel.needsSave)
        }

        function test_accessibleSliders() {
            var panel = makePanel()
            for (var n = 1; n <= 8; ++n) {
                var s = slider(panel, n)
                compare(s.Accessible.role, Accessible.Slider)
                compare(s.Accessible.name, "DPI " + n)
                compare(s.Accessible.description, label(panel, n))
            }
            var list = findChild(panel, "stageList")
            compare(list.Accessible.role, Accessible.ComboBox)
            compare(list.Accessible.name, "DPI stages")
            compare(findChild(panel, "resetButton").Accessible.name, "Reset")
        }

        function test_moreThanEightStagesLeaveThePanelUnchanged() {
            var panel = makePanel({}, { "mouse/dpiCount": "9", "mouse/currentDpiCount": "3",
                                        "mouse/dpiValueArray": [800, 800, 800, 800, 800, 800, 800, 800] })
            compare(labels(panel), ["500", "1000", "1500", "2000", "3000", "4000", "5000", "6000"])
            compare(findChild(panel, "stageList").count, 8)
            compare(ui_View.callsOf("setData"), [])
        }

        function test_hiddenStagesAreStillStoredAndSent() {
            var values = [400, 800, 1200, 1600, 2400, 3200, 4000, 4800]
            var panel = makePanel({ "mouse/sensorType": "3389" },
                                  { "mouse/dpiCount": "8", "mouse/currentDpiCount": "3",
                                    "mouse/dpiValueArray": values })
            for (var n = 1; n <= 8; ++n)
                compare(stage(panel, n).visible, n <= 3, "stage " + n)
            compare(findChild(panel, "stageList").currentSelect, 2)
            compare(ui_View.callsOf("setData"), [])    // loading stores nothing

            dpi.save(true)
            compare(ui_View.callsOf("setData"), [
                "setDataList mouse/dpiValueArray [400,800,1200,1600,2400,3200,4000,4800]",
                "setData mouse/currentDpiCount 3"])
            compare(ui_View.callsOf("mouseSetDpi"),
                    ["mouseSetDpi 3 3389 [400,800,1200,1600,2400,3200,4000,4800]"])
            ui_View.calls = []
            dpi.save(false)
            compare(ui_View.callsOf("mouseSetDpi"), [])
            compare(ui_View.callsOf("setData").length, 2)
        }

        function test_initWithSendingStoresAndSends() {
            var panel = makePanel({}, { "mouse/currentDpiCount": "2",
                                        "mouse/dpiValueArray": [800, 1600, 2400, 3200, 4000, 4800, 5600, 6000] })
            ui_View.calls = []
            dpi.load(true)
            compare(ui_View.callsOf("mouseSetDpi"),
                    ["mouseSetDpi 2 3360 [800,1600,2400,3200,4000,4800,5600,6000]"])
            verify(!dpi.needsSave)
        }

        function test_stageList() {
            var panel = makePanel({}, { "mouse/dpiCount": "6", "mouse/currentDpiCount": "4" })
            var list = findChild(panel, "stageList")
            compare(list.count, 6)
            compare(list.textValue, "4")
            list.choose(1)              // "2"
            compare(dpi.currentDpiCount, 2)
            verify(dpi.needsSave)
            compare(stage(panel, 2).visible, true)
            compare(stage(panel, 3).visible, false)

            // A profile offering more stages gets its entries back.
            ui_View.profile = { "mouse/dpiCount": "8", "mouse/currentDpiCount": "7" }
            dpi.load(true)
            compare(list.count, 8)
            compare(list.textValue, "7")
            compare(stage(panel, 7).visible, true)

            list.fieldClicked()
            verify(list.isDrop)
            panel.closeMenu()
            verify(!list.isDrop)
        }

        function test_resetLoadsTheDefaultValuesAndKeepsTheCounts() {
            var panel = makePanel({}, { "mouse/dpiCount": "6", "mouse/currentDpiCount": "5",
                                        "mouse/dpiValueArray": [800, 800, 800, 800, 800, 800, 800, 800] },
                                  { "mouse/dpiCount": "8", "mouse/currentDpiCount": "2",
                                    "mouse/dpiValueArray": [400, 800, 1200, 1600, 2000, 2400, 2800, 3200] })
            ui_View.calls = []
            var reset = findChild(panel, "resetButton")
            reset.Accessible.pressAction()
            compare(labels(panel), ["400", "800", "1200", "1600", "2000", "2400", "2800", "3200"])
            compare(dpi.currentDpiCount, 5)
            compare(dpi.dpiCount, 6)
            compare(findChild(panel, "stageList").count, 6)
            verify(dpi.needsSave)
            // The defaults, then the current profile's values: unsaved is what differs from them.
            compare(ui_View.callsOf("getDataList"), ["getDataList mouse/dpiValueArray true",
                                                     "getDataList mouse/dpiValueArray false"])
            compare(ui_View.callsOf("setData"), [])
            compare(ui_View.callsOf("mouseSetDpi"), [])
        }

        function test_currentStageIsHighlighted() {
            ui_View.currentDPI = 3
            var panel = makePanel()
            compare(panel.currentDPI, 2)
            for (var n = 1; n <= 4; ++n) {
                compare(slider(panel, n).colorS, n === 3 ? Qt.color("#cf3e00") : Qt.color("#09347f"), "stage " + n)
                compare(slider(panel, n).Accessible.selected, n === 3, "stage " + n)
            }
            panel.parent.parent.setCurrentDPI(1)    // the mouse switched to stage 1
            compare(slider(panel, 1).colorS, Qt.color("#cf3e00"))
            compare(slider(panel, 3).colorS, Qt.color("#09347f"))
        }

        // Hand-edited or imported files: nothing throws, every value lands in range.
        function test_badStoredValues_data() {
            return [
                { tag: "words and a short list", profile: { "mouse/dpiValueArray": ["abc", "", "1600"] },
                  labels: ["500", "1000", "1600", "2000", "3000", "4000", "5000", "6000"], count: 4, stages: 4 },
                { tag: "no list at all", profile: { "mouse/dpiValueArray": "x" },
                  labels: ["500", "1000", "1500", "2000", "3000", "4000", "5000", "6000"], count: 4, stages: 4 },
                { tag: "negative and huge", profile: { "mouse/dpiValueArray": [-5, 1e12, 800, 800, 800, 800, 800, 800] },
                  labels: ["200", "6000", "800", "800", "800", "800", "800", "800"], count: 4, stages: 4 },
                { tag: "counts out of range", profile: { "mouse/dpiCount": "0", "mouse/currentDpiCount": "12" },
                  labels: ["500", "1000", "1500", "2000", "3000", "4000", "5000", "6000"], count: 1, stages: 1 },
                { tag: "counts not numbers", profile: { "mouse/dpiCount": "many", "mouse/currentDpiCount": [] },
                  labels: ["500", "1000", "1500", "2000", "3000", "4000", "5000", "6000"], count: 4, stages: 4 },
                { tag: "empty range and zero step",
                  globals: { "mouse/minDPI": "3000", "mouse/maxDPI": "3000", "mouse/dpiBase": "0" },
                  profile: { "mouse/dpiValueArray": [800, 800, 800, 800, 800, 800, 800, 800] },
                  labels: ["800", "800", "800", "800", "800", "800", "800", "800"], count: 4, stages: 4 },
                { tag: "range not numbers",
                  globals: { "mouse/minDPI": "low", "mouse/maxDPI": "high", "mouse/dpiBase": "fine",
                             "mouse/sensorType": "" },
                  profile: { "mouse/dpiValueArray": [800, 800, 800, 800, 800, 800, 800, 800] },
                  labels: ["800", "800", "800", "800", "800", "800", "800", "800"], count: 4, stages: 4 }
            ]
        }
        function test_badStoredValues(data) {
            var panel = makePanel(data.globals, data.profile)
            compare(labels(panel), data.labels)
            compare(findChild(panel, "stageList").count, data.count)
            compare(dpi.currentDpiCount, data.stages)
            compare(dpi.minDPI, 200)
            dpi.save(true)
            var sent = ui_View.callsOf("mouseSetDpi")[0]
            compare(sent, "mouseSetDpi " + data.stages + " 3360 [" + data.labels.join(",") + "]")
        }
    }
}
