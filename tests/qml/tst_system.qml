import QtQuick
import QtTest

Item {
    id: top
    width: 1024
    height: 640

    TestCase {
        id: test
        name: "SystemSetting"
        when: windowShown

        property Component mainPage: Qt.createComponent("qrc:/modules/qml/main.qml")

        function init() {
            ui_View.reset()
        }

        // The dialog as the main page holds it after start-up (values shown, nothing sent).
        function makeDialog(profile, defaults) {
            ui_View.globals = { "common/language": "English" }
            ui_View.profile = profile || {}
            ui_View.defaults = defaults || {}
            compare(mainPage.status, Component.Ready, mainPage.errorString())
            var page = createTemporaryObject(mainPage, top)
            page.initUI()
            var d = page.systemSetting()
            d.init(false, false)
            d.show()
            waitForRendering(d)
            ui_View.calls = []
            return d
        }

        function applied() {
            return ui_View.calls.filter(function (c) { return String(c).indexOf("mouseSet") === 0 })
        }
        function stored() {
            return ui_View.callsOf("setData")
        }

        function test_positionToIndex() {
            var d = makeDialog()
            var table = [[3, 0], [4, 1], [36, 1], [37, 2], [69, 2], [70, 3], [103, 3], [104, 4],
                         [137, 4], [138, 5], [171, 5], [172, 6], [204, 6], [205, 7], [238, 7],
                         [239, 8], [271, 8], [272, 9], [304, 9], [305, 10], [337, 10], [338, 0]]
            for (var i = 0; i < table.length; ++i)
                compare(d.speedIndex(table[i][0]), table[i][1], "position " + table[i][0])
        }

        function test_initShowsAndAppliesStoredValues_data() {
            return [
                { tag: "slowest and fastest", profile: { "mouse/mouseRate": "3", "mouse/doubleRate": "337",
                      "mouse/scrollRate": "7" },
                  store: [3, 337, 7], apply: [0, 10, 7], screen: false, field: "7" },
                { tag: "one screen", profile: { "mouse/mouseRate": "170", "mouse/doubleRate": "240",
                      "mouse/scrollRate": "1000" },
                  store: [170, 240, 1000], apply: [5, 8, 1000], screen: true, field: "1" },
                { tag: "out of range", profile: { "mouse/mouseRate": "-40", "mouse/doubleRate": "9999",
                      "mouse/scrollRate": "0" },
                  store: [3, 337, 1], apply: [0, 10, 1], screen: false, field: "1" },
                { tag: "not numbers: factory values", profile: { "mouse/mouseRate": "fast",
                      "mouse/doubleRate": "", "mouse/scrollRate": "1, 2" },
                  defaults: { "mouse/mouseRate": "40", "mouse/doubleRate": "300", "mouse/scrollRate": "5" },
                  store: [40, 300, 5], apply: [2, 9, 5], screen: false, field: "5" },
                { tag: "nothing anywhere", profile: {}, defaults: { "mouse/mouseRate": "x" },
                  store: [170, 170, 3], apply: [5, 5, 3], screen: false, field: "3" }
            ]
        }
        function test_initShowsAndAppliesStoredValues(data) {
            var d = makeDialog(data.profile, data.defaults)
            compare(findChild(d, "screenRadio").isSelect, data.screen)
            compare(findChild(d, "linesRadio").isSelect, !data.screen)
            compare(findChild(d, "linesInput").text, data.field)
            compare(applied(), [])

            // What a profile change does: store and apply all three.
            d.init(true, false)
            compare(stored(), ["setData mouse/mouseRate " + data.store[0],
                               "setData mouse/doubleRate " + data.store[1],
                               "setData mouse/scrollRate " + data.store[2]])
            compare(applied(), ["mouseSetCursorSpeed " + data.apply[0],
                                "mouseSetDoubleClickSpeed " + data.apply[1],
                                "mouseSetVerticalScrollLines " + data.apply[2]])
        }

        function test_resetAppliesTheFactoryValues() {
            var d = makeDialog({ "mouse/mouseRate": "300", "mouse/doubleRate": "300", "mouse/scrollRate": "1000" },
                               { "mouse/mouseRate": "170", "mouse/doubleRate": "104", "mouse/scrollRate": "3" })
            mouseClick(findChild(d, "systemSettingReset"))
            compare(ui_View.callsOf("getData"), ["getData mouse/mouseRate true",
                                                 "getData mouse/doubleRate true",
                                                 "getData mouse/scrollRate true"])
            compare(stored(), ["setData mouse/mouseRate 170", "setData mouse/doubleRate 104",
                               "setData mouse/scrollRate 3"])
            compare(applied(), ["mouseSetCursorSpeed 5", "mouseSetDoubleClickSpeed 4",
                                "mouseSetVerticalScrollLines 3"])
            verify(findChild(d, "linesRadio").isSelect)
        }

        function test_sliderAppliesOnlyItsSetting() {
            var d = makeDialog({ "mouse/mouseRate": "170", "mouse/doubleRate": "170", "mouse/scrollRate": "3" })
            // Assistive technology writes the value: like a drag and release.
            findChild(d, "speedSlider").value = 240
            compare(applied(), ["mouseSetCursorSpeed 8"])
            compare(stored(), ["setData mouse/mouseRate 240", "setData mouse/doubleRate 170",
                               "setData mouse/scrollRate 3"])
            ui_View.calls = []
            // A click near the right end of the double-click track.
            var slider = findChild(d, "doubleSlider")
            mouseClick(slider, slider.width - 2, slider.height / 2)
            tryCompare(ui_View, "calls", ["setData mouse/mouseRate 240", "setData mouse/doubleRate 337",
                                          "setData mouse/scrollRate 3", "mouseSetDoubleClickSpeed 10"])
        }

        function test_linesField() {
            var d = makeDialog({ "mouse/mouseRate": "170", "mouse/doubleRate": "170", "mouse/scrollRate": "1000" })
            var input = findChild(d, "linesInput")
            var entries = [["0", "1"], ["", "1"], ["55", "55"]]
            mouseClick(findChild(d, "linesRadio"))
            compare(applied(), ["mouseSetVerticalScrollLines 1"])
            for (var i = 0; i < entries.length; ++i) {
                ui_View.calls = []
                input.forceActiveFocus()
                input.selectAll()
                keyClick(Qt.Key_Delete)
                for (var k = 0; k < entries[i][0].length; ++k)
                    keyClick(entries[i][0].charAt(k))
                if (i % 2)
                    keyClick(Qt.Key_Return)
                else
                    d.systemSettingFocus()      // a press elsewhere takes the focus
                compare(input.text, entries[i][1], "typed " + entries[i][0])
                compare(stored()[2], "setData mouse/scrollRate " + entries[i][1])
                compare(applied(), ["mouseSetVerticalScrollLines " + entries[i][1]])
            }
            // Beyond 100 the field holds 100 once the input ends.
            input.forceActiveFocus()
            input.selectAll()
            keyClick("7"); keyClick("7"); keyClick("7")
            keyClick(Qt.Key_Return)
            compare(input.text, "100")

            ui_View.calls = []
            mouseClick(findChild(d, "screenRadio"))
            verify(!findChild(d, "linesRadio").isSelect)
            compare(applied(), ["mouseSetVerticalScrollLines 1000"])
            compare(input.text, "100")
            ui_View.calls = []
            findChild(d, "linesRadio").click()
            compare(applied(), ["mouseSetVerticalScrollLines 100"])

            // The field's numeric twin for assistive technology.
            ui_View.calls = []
            findChild(d, "linesValue").value = 42
            compare(input.text, "42")
            compare(applied(), ["mouseSetVerticalScrollLines 42"])
        }

        function test_placeDragAndClose() {
            var d = makeDialog()
            compare(d.x, (1024 - 416) / 2)
            compare(d.y, (640 - 312) / 2)
            mouseDrag(d, 200, 20, -2000, 3000)
            compare(d.x, 0)
            compare(d.y, 640 - 312)
            var closed = 0
            d.closed.connect(function () { ++closed })
            mouseClick(findChild(d, "systemSettingClose"))
            verify(!d.visible)
            compare(closed, 1)
            compare(applied(), [])
        }
    }
}
