import QtQuick
import QtTest
import "qrc:/modules/qml/R3/gunRules.js" as Rules

// The gun editor on the real main page, against the recording stand-in controller.
Item {
    id: top
    width: 1024
    height: 640

    TestCase {
        id: test
        name: "GunControl"
        when: windowShown

        property Component page: Qt.createComponent("qrc:/modules/qml/main.qml")

        function init() {
            ui_View.reset()
            hid.reset()
            ui_Ctl.reset()
        }

        function record(name, period, y, times) {
            return [name, "L-Click", String(period), "0", String(y), String(times)]
        }

        // The page after initUI(), with gun records and slots stored; returns the editor.
        function makeEditor(records, slots) {
            var globals = { "mouse/isGun": "true", "common/language": "English" }
            for (var i = 0; i < 6; ++i)
                if (records && records[i] !== undefined)
                    globals["gunData/" + i] = records[i]
            if (slots !== undefined)
                globals["mouse/selectGun"] = slots
            ui_View.globals = globals
            ui_View.langs = { "gunControl": ["Gun editor", "Gun", "Select gun", "Cursor Adjust",
                    "X Axis", "Y axis", "Fire adjust", "Rate", "Times", "Endness"] }
            compare(page.status, Component.Ready, page.errorString())
            var p = createTemporaryObject(page, top)
            p.initUI()
            var gun = p.gunControl()
            verify(gun, "no gun editor on the page")
            // The editor's own start-up, whether or not initUI() has run it already: it only reads.
            gun.init()
            gun.show()
            ui_View.calls = []
            return gun
        }

        function child(gun, name) {
            var c = findChild(gun, name)
            verify(c, "no " + name)
            return c
        }

        // Presses item at (x, y) and moves the pointer by (dx, dy) in steps; the item may move.
        function drag(item, x, y, dx, dy, release) {
            var w = item.Window.window.contentItem
            var start = item.mapToItem(w, x, y)
            mousePress(w, start.x, start.y)
            for (var i = 1; i <= 10; ++i)
                mouseMove(w, start.x + dx * i / 10, start.y + dy * i / 10, -1, Qt.LeftButton)
            if (release)
                mouseRelease(w, start.x + dx, start.y + dy)
        }

        function row(gun, r) {
            var g = gun.gunNumberModel.get(r)
            return [g.gunName, g.gunKey, g.gunPeriod, g.gunX, g.gunY, g.gunTimes]
        }

        function test_initShowsStoredGunsAndTheFirstSlot() {
            var gun = makeEditor({ 0: record("M416", 10, 10, 0), 3: record("SCAR-L", 42, 20, 30) },
                                 ["3", "1", "2"])
            compare(row(gun, 3), ["SCAR-L", "L-Click", "42", "0", "20", "30"])
            compare([gun.selectGun1, gun.selectGun2, gun.selectGun3], [3, 1, 2])
            compare(gun.currentGun, 3)
            compare(child(gun, "gunY").textValue, "20")
            compare(child(gun, "gunTimes").textValue, "30")
            verify(!child(gun, "gunEndness").isSelect)      // ticked for the factory gun before
            compare(child(gun, "gunRate").textValue, "42MS")
            compare(child(gun, "gunDot").y, Rules.dotFromY(20))
            compare(child(gun, "gunSlot").textValue, "Gun1")
            compare(gun.gunNumberModel.get(4).gunImage, "qrc:/gun/modules/img/skin1/gun/UNP9.png")
            verify(!gun.needsSave)
            compare(ui_View.callsOf("mouseSend").length, 0)
        }

        // Hand-edited records and slot lists: the damaged parts keep the factory values.
        function test_damagedStoredValues_data() {
            return [
                { tag: "absent", rec: undefined, slots: undefined,
                  row: ["M16A4", "L-Click", "10", "0", "10", "0"], rows: [0, 1, 2] },
                { tag: "short record", rec: ["Mine", "R-Click", "7"], slots: "5",
                  row: ["Mine", "R-Click", "7", "0", "10", "0"], rows: [5, 1, 2] },
                { tag: "not numbers", rec: ["", "", "fast", "x", "1e3", "-"], slots: ["a", "4", "-1"],
                  row: ["M16A4", "L-Click", "10", "0", "10", "0"], rows: [0, 4, 2] },
                { tag: "out of range", rec: ["M16A4", "L-Click", "300", "-4", "99", "999"],
                  slots: ["6", "2, 0", "5"],
                  row: ["M16A4", "L-Click", "99", "0", "64", "255"], rows: [0, 1, 5] },
                { tag: "slots as text", rec: undefined, slots: "4, 3, 2",
                  row: ["M16A4", "L-Click", "10", "0", "10", "0"], rows: [4, 3, 2] }
            ]
        }
        function test_damagedStoredValues(data) {
            var gun = makeEditor({ 2: data.rec }, data.slots)
            compare(row(gun, 2), data.row)
            compare([gun.selectGun1, gun.selectGun2, gun.selectGun3], data.rows)
        }

        function test_choosingAGunFillsTheSlotOnShow() {
            var gun = makeEditor({ 4: record("UNP9", 20, 33, 5) }, ["0", "1", "2"])
            var slot = child(gun, "gunSlot")
            slot.choose(1)
            tryCompare(gun, "currentGun", 1)
            verify(!gun.needsSave)                 // choosing a slot saves nothing
            compare(ui_View.callsOf("set").length, 0)
            mouseClick(child(gun, "gunRow4"))
            compare(ui_View.callsOf("setGlobalData"), ['setGlobalData mouse/selectGun [0,4,2]'])
            compare([gun.selectGun1, gun.selectGun2, gun.selectGun3], [0, 4, 2])
            compare(gun.currentGun, 4)
            compare(child(gun, "gunY").textValue, "33")
            verify(gun.needsSave)
            compare(gun.gunPeriods(), [10, 20, 10])
        }

        function test_dotAndYField() {
            var gun = makeEditor({}, ["0", "1", "2"])
            var dot = child(gun, "gunDot")
            // Drag far past the bottom, then past the top.
            drag(dot, 6, 6, 0, 400, false)
            compare(child(gun, "gunY").textValue, "64")     // shown while dragging
            var w = dot.Window.window.contentItem
            var end = dot.mapToItem(w, 6, 6)
            mouseRelease(w, end.x, end.y)
            compare(dot.y, Rules.dotBottom)
            compare(gun.gunNumberModel.get(0).gunY, "64")
            compare(ui_View.callsOf("mouseSaveGundata"),
                    ['mouseSaveGundata 0 ["M416","L-Click","10","0","64","0"]'])
            drag(dot, 6, 6, 0, -400, true)
            compare(dot.y, Rules.dotTop)
            compare(gun.gunNumberModel.get(0).gunY, "0")

            // Typing a value moves the dot when the field is left.
            var field = child(gun, "gunY")
            field.txtInput.forceActiveFocus()
            field.textValue = "32"
            gun.gunControlFocus()
            compare(dot.y, Rules.dotFromY(32))
            compare(gun.gunNumberModel.get(0).gunY, "32")

            // The accessible value of the dot acts like a drag and release.
            dot.value = 48
            compare(dot.y, Rules.dotFromY(48))
            compare(field.textValue, "48")
            compare(gun.gunNumberModel.get(0).gunY, "48")
            compare(ui_View.callsOf("mouseSaveGundata").length, 4)
        }

        function test_dotPositionRule() {
            compare(Rules.yFromDot(Rules.dotTop), 0)
            compare(Rules.yFromDot(Rules.dotBottom), 64)
            compare(Rules.dotFromY(32), 136)
            compare(Rules.yFromDot(135.9), 31)
            for (var y = 0; y <= 64; ++y)
                compare(Rules.yFromDot(Rules.dotFromY(y)), y, "Y " + y + " does not come back")
        }

        function test_periodTextRule_data() {
            return [
                { tag: "one digit", text: "9MS", period: 9 },
                { tag: "two digits", text: "42MS", period: 42 },
                { tag: "lowest", text: "4MS", period: 4 },
                { tag: "no digits", text: "MS", period: 0 }
            ]
        }
        function test_periodTextRule(data) {
            compare(Rules.periodFromText(data.text), data.period)
        }

        function test_rateSlider() {
            var gun = makeEditor({ 1: record("AKM", 30, 10, 0) }, ["1", "0", "2"])
            var rate = child(gun, "gunRate")
            var slider = rate.sliderControl
            compare(slider.width, 104)
            compare(slider.knobX, 29)               // period 30 at (30 - 5) / 86 of 86 px, + 4
            compare(rate.textValue, "30MS")
            slider.value = 41                       // a drag released at x 41
            compare(rate.textValue, "42MS")
            compare(gun.gunNumberModel.get(1).gunPeriod, "42")
            compare(ui_View.callsOf("mouseSaveGundata"),
                    ['mouseSaveGundata 1 ["AKM","L-Click","42","0","10","0"]'])
            slider.value = 8
            compare(rate.textValue, "9MS")
            compare(gun.gunNumberModel.get(1).gunPeriod, "9")
            compare(gun.gunPeriods(), [9, 10, 10])
            verify(gun.needsSave)
        }

        function test_timesAndEndness() {
            var gun = makeEditor({ 0: record("M416", 10, 10, 0) }, ["0", "1", "2"])
            var times = child(gun, "gunTimes")
            var endness = child(gun, "gunEndness")
            verify(endness.isSelect)                // shots 0 = endless
            times.txtInput.forceActiveFocus()
            times.textValue = "30"
            gun.gunControlFocus()
            compare(gun.gunNumberModel.get(0).gunTimes, "30")
            verify(!endness.isSelect)
            times.txtInput.forceActiveFocus()
            times.textValue = ""                    // empty reads 0
            gun.gunControlFocus()
            compare(gun.gunNumberModel.get(0).gunTimes, "0")
            verify(endness.isSelect)
            times.txtInput.forceActiveFocus()
            times.textValue = "12"
            gun.gunControlFocus()
            ui_View.calls = []
            mouseClick(endness)                     // ticking it: endless
            verify(endness.isSelect)
            compare(times.textValue, "0")
            compare(ui_View.callsOf("mouseSaveGundata"),
                    ['mouseSaveGundata 0 ["M416","L-Click","10","0","10","0"]'])
            mouseClick(endness)                     // unticking: no longer endless
            verify(!endness.isSelect)
            compare(times.textValue, "1")
            compare(gun.gunNumberModel.get(0).gunTimes, "1")
            compare(ui_View.callsOf("mouseSaveGundata")[1],
                    'mouseSaveGundata 0 ["M416","L-Click","10","0","10","1"]')
        }

        SignalSpy { id: closedSpy; signalName: "closed" }

        function test_closeSendsOnlyAfterAnEdit() {
            var gun = makeEditor({ 0: record("M416", 12, 10, 0), 3: record("SCAR-L", 40, 20, 30),
                                   2: record("M16A4", 15, 7, 3) }, ["0", "3", "2"])
            closedSpy.target = gun
            closedSpy.clear()
            // Opening fields and dropping their focus changes nothing.
            child(gun, "gunY").txtInput.forceActiveFocus()
            mouseClick(child(gun, "gunClose"))
            verify(!gun.visible)
            compare(closedSpy.count, 1)
            compare(ui_View.callsOf("mouseSendGundata").length, 0)
            compare(ui_View.callsOf("mouseSetKeyMatrix").length, 0)
            compare(ui_View.callsOf("mouseSaveGundata").length, 0)

            gun.show()
            child(gun, "gunDot").value = 40
            // A value still being typed when the editor closes is kept.
            var times = child(gun, "gunTimes")
            times.txtInput.forceActiveFocus()
            times.textValue = "7"
            ui_View.calls = []
            ui_View.enabledLog = []
            gun.close()
            compare(ui_View.callsOf("mouseSaveGundata"),
                    ['mouseSaveGundata 0 ["M416","L-Click","12","0","40","7"]'])
            compare(ui_View.callsOf("mouseSendGundata"),
                    ["mouseSendGundata 1 [7,0,40]", "mouseSendGundata 2 [30,0,20]",
                     "mouseSendGundata 3 [3,0,7]"])
            var matrix = ui_View.callsOf("mouseSetKeyMatrix")
            compare(matrix.length, 1)
            verify(/ true \[12,40,15\]$/.test(matrix[0]), matrix[0])
            compare(ui_View.enabledLog, [false, true])
            verify(!gun.needsSave)

            gun.show()
            ui_View.calls = []
            gun.close()
            compare(ui_View.callsOf("mouseSend").length, 0)
        }

        function test_factoryReset() {
            var gun = makeEditor({ 0: record("M416", 30, 20, 4), 1: record("AKM", 30, 20, 0),
                                   2: record("M16A4", 30, 20, 0), 4: record("UNP9", 50, 40, 9) },
                                 ["4", "3", "5"])
            child(gun, "gunSlot").currentSelect = 2
            gun.close()
            ui_View.calls = []
            gun.resetData()
            compare(ui_View.callsOf("setGlobalData"), ["setGlobalData mouse/selectGun [0,1,2]"])
            compare(ui_View.callsOf("mouseSaveGundata"),
                    ['mouseSaveGundata 0 ["M416","L-Click","9","0","5","4"]',
                     'mouseSaveGundata 1 ["AKM","L-Click","9","0","7","0"]',
                     'mouseSaveGundata 2 ["M16A4","L-Click","9","0","8","0"]'])
            compare(ui_View.callsOf("mouseSendGundata"),
                    ["mouseSendGundata 1 [4,0,5]", "mouseSendGundata 2 [0,0,7]",
                     "mouseSendGundata 3 [0,0,8]"])
            compare(row(gun, 4), ["UNP9", "L-Click", "50", "0", "40", "9"])
            compare(child(gun, "gunSlot").currentSelect, 0)
            compare(gun.currentGun, 0)
            compare(child(gun, "gunY").textValue, "5")
            compare(child(gun, "gunRate").textValue, "9MS")
        }

        function test_openCentredMovableWithinThePageAndFocus() {
            var gun = makeEditor({}, ["0", "1", "2"])
            compare(gun.width, 640)
            compare(gun.height, 448)
            compare(gun.x, 192)
            compare(gun.y, 96)
            compare(gun.z, 50)
            var slot = child(gun, "gunSlot")
            slot.fieldClicked()
            verify(slot.isDrop)
            gun.gunControlFocus()
            verify(!slot.isDrop)
            var title = child(gun, "gunTitle")
            drag(title, 100, 10, -600, 900, true)
            compare(gun.x, 0)
            compare(gun.y, 640 - 448)
        }
    }
}
