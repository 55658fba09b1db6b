import QtQuick
import QtTest
import "qrc:/modules/qml/basic"

// The mouse picture, the key list and the key-assignment dialog, through the real main page.
Item {
    id: top
    width: 1024
    height: 640

    // English key names and texts, handed to the page as its language tables.
    KeyCodeString { id: names }

    TestCase {
        id: test
        name: "Keys"
        when: windowShown

        property Component page: Qt.createComponent("qrc:/modules/qml/main.qml")
        property var p
        property var matrix
        property var dialog
        property var mouse

        readonly property var keyMatrixLang: ["Key", "Key Setting", "Reset", "", ""]
        property var assignLang: []

        function init() {
            ui_View.reset()
        }

        // The page with the given profile, default profile and global values, initialised.
        function open(profile, defaults, globals, nameLists) {
            ui_View.profile = profile || {}
            ui_View.defaults = defaults || {}
            ui_View.globals = globals || {}
            ui_View.nameLists = nameLists || {}
            compare(page.status, Component.Ready, page.errorString())
            p = createTemporaryObject(page, top)
            // The dialog's own texts, taken from a dialog made before the page's start-up.
            dialog = p.keyAssignment()
            if (assignLang.length === 0)
                assignLang = dialog.keyAssignmentLang
            ui_View.langs = { keyCode: names.keyCodeStr, keyMatrix: keyMatrixLang, keyAssigment: assignLang }
            p.initUI()
            p.setProtectUI(0)
            tryCompare(p, "powerOnDone", true)
            matrix = findChild(p, "keyMatrixMain")
            mouse = findChild(p, "mouseMain")
            return p
        }

        function codes(k) {
            var e = matrix.modKeys.get(k)
            return [e.keyCode0, e.keyCode1, e.keyCode2, e.keyCode3]
        }
        function hex(list) {
            return list.map(function (b) { return (b < 16 ? "0" : "") + b.toString(16) }).join("")
        }
        function item(name) {
            var found = findChild(p, name)
            verify(found, "no item " + name)
            return found
        }
        function click(name) {
            var it = item(name)
            verify(it.visible, name + " is hidden")
            mouseClick(it)
        }

        SignalSpy { id: openSpy; signalName: "openDialog" }
        SignalSpy { id: btnSpy; signalName: "btnClick" }
        SignalSpy { id: closedSpy; signalName: "closed" }
        SignalSpy { id: rowClickSpy; signalName: "clickBtn" }

        function test_labels_data() {
            return [
                { tag: "left", c: [0, 0, 0xF0, 0], text: "Left Key" },
                { tag: "middle", c: [0, 0, 0xF2, 0], text: "Middle Key" },
                { tag: "right", c: [0, 0, 0xF1, 0], text: "Right Key" },
                { tag: "forward", c: [0, 0, 0xF4, 0], text: "Forward Key" },
                { tag: "back", c: [0, 0, 0xF3, 0], text: "Back Key" },
                { tag: "double click", c: [0, 0xF0, 0x1E, 2], text: "Double Fire" },
                { tag: "other mouse code", c: [0, 0, 0x55, 0], text: "Double Fire" },
                { tag: "fire", c: [1, 0x04, 10, 0], text: "A" },
                { tag: "combination", c: [2, 0x05, 0x04, 0x1E], text: "LCtrl+LAlt+A+1" },
                { tag: "combination, right modifier only", c: [2, 0x80, 0, 0], text: "RWin" },
                { tag: "combination, second key only", c: [2, 0x02, 0, 0x3A], text: "LShift+F1" },
                { tag: "media", c: [3, 0, 0x83, 1], text: "Player" },
                { tag: "media volume-", c: [3, 0, 0xEA, 0], text: "Volume-" },
                { tag: "media unknown", c: [3, 0, 0x83, 0], text: "" },
                { tag: "macro", c: [4, 1, 3, 0], text: "Macro_7" },
                { tag: "macro unbound", c: [4, 0, 9, 0], text: "" },
                { tag: "dpi loop", c: [5, 0, 3, 0], text: "DPI LOOP" },
                { tag: "sniper", c: [5, 0, 4, 0], text: "Sniper Key" },
                { tag: "maximise", c: [6, 4, 0x2C, 0x1B], text: "Maximize" },
                { tag: "minimise", c: [6, 4, 0x2C, 0x11], text: "Minimize" },
                { tag: "run", c: [6, 0, 0xE3, 0x15], text: "Run" },
                { tag: "select all", c: [7, 0, 0xE0, 0x04], text: "Select all" },
                { tag: "redo", c: [7, 0, 0xE0, 0x1C], text: "Redo" },
                { tag: "two guns", c: [8, 0, 2, 0], text: "Two Gun" },
                { tag: "built-in", c: [255, 0, 1, 0], text: "" }
            ]
        }
        function test_labels(data) {
            open({ "mouseMacroKey/3": "Macro_7" })
            compare(dialog.keyCodeToString(data.c[0], data.c[1], data.c[2], data.c[3]), data.text)
        }

        function test_rowsShowTheStoredFunctions() {
            open({ "mouseKeyMatrix/2": ["5", "0", "3", "0"], "mouseKeyMatrix/4": [4, 0, 4, 0],
                   "mouseMacroKey/4": "Burst" })
            compare(item("keyRow2").Accessible.name, "Key 3")
            compare(item("keyRow2").Accessible.description, "DPI LOOP")
            compare(matrix.modKeys.get(4).keyText, "Burst")
            compare(matrix.modKeys.get(0).keyText, "Left Key")
            compare(matrix.modKeys_tmp.get(2).keyText, "Middle Key")
        }

        // Every fixed choice writes its exact codes into the button's entry when the dialog closes.
        function test_choiceCodes_data() {
            return [
                { tag: "left", category: 0, choice: 1, hex: "0000f000" },
                { tag: "middle", category: 0, choice: 2, hex: "0000f200" },
                { tag: "right", category: 0, choice: 3, hex: "0000f100" },
                { tag: "forward", category: 0, choice: 4, hex: "0000f400" },
                { tag: "back", category: 0, choice: 5, hex: "0000f300" },
                { tag: "double click", category: 0, choice: 6, hex: "00f01e02" },
                { tag: "player", category: 3, choice: 31, hex: "03008301" },
                { tag: "next", category: 3, choice: 32, hex: "0300b500" },
                { tag: "previous", category: 3, choice: 33, hex: "0300b600" },
                { tag: "stop", category: 3, choice: 34, hex: "0300b700" },
                { tag: "mute", category: 3, choice: 35, hex: "0300e200" },
                { tag: "play/pause", category: 3, choice: 36, hex: "0300cd00" },
                { tag: "volume+", category: 3, choice: 37, hex: "0300e900" },
                { tag: "volume-", category: 3, choice: 38, hex: "0300ea00" },
                { tag: "dpi+", category: 5, choice: 21, hex: "05000100" },
                { tag: "dpi-", category: 5, choice: 22, hex: "05000200" },
                { tag: "dpi loop", category: 5, choice: 23, hex: "05000300" },
                { tag: "sniper", category: 5, choice: 30, hex: "05000400" },
                { tag: "my pc", category: 6, choice: 39, hex: "06009401" },
                { tag: "home", category: 6, choice: 40, hex: "06002302" },
                { tag: "search", category: 6, choice: 41, hex: "06002102" },
                { tag: "maximise", category: 6, choice: 42, hex: "06042c1b" },
                { tag: "minimise", category: 6, choice: 43, hex: "06042c11" },
                { tag: "desktop", category: 6, choice: 44, hex: "0600e307" },
                { tag: "run", category: 6, choice: 45, hex: "0600e315" },
                { tag: "new", category: 7, choice: 46, hex: "0700e011" },
                { tag: "cut", category: 7, choice: 47, hex: "0700e01b" },
                { tag: "copy", category: 7, choice: 48, hex: "0700e006" },
                { tag: "paste", category: 7, choice: 49, hex: "0700e019" },
                { tag: "save", category: 7, choice: 50, hex: "0700e016" },
                { tag: "print", category: 7, choice: 51, hex: "0700e013" },
                { tag: "find", category: 7, choice: 52, hex: "0700e009" },
                { tag: "redo", category: 7, choice: 53, hex: "0700e01c" },
                { tag: "undo", category: 7, choice: 54, hex: "0700e01d" },
                { tag: "select all", category: 7, choice: 55, hex: "0700e004" },
                { tag: "one gun", category: 8, choice: 27, hex: "08000100" },
                { tag: "two guns", category: 8, choice: 28, hex: "08000200" },
                { tag: "three guns", category: 8, choice: 29, hex: "08000300" }
            ]
        }
        function test_choiceCodes(data) {
            // Button 8 holds double click at first; "double click" starts from another function.
            open(data.tag === "double click" ? { "mouseKeyMatrix/7": [5, 0, 1, 0] } : {})
            click("mouseLabel7")
            verify(dialog.visible)
            click("keyAssignCategory" + data.category)
            click("keyAssignChoice" + data.choice)
            compare(dialog.title(), "Key 8 : " + assignLang[data.choice])
            click("keyAssignClose")
            verify(!dialog.visible)
            compare(hex(codes(7)), data.hex)
            compare(matrix.modKeys.get(7).keyText, assignLang[data.choice])
            verify(matrix.needsSave)
            compare(ui_View.callsOf("mouseSetKeyMatrix").length, 0)   // sent only by saving
        }

        function test_gunCategoryOnlyForGunMice() {
            open({}, {}, { "mouse/isGun": "false" })
            click("mouseLabel7")
            verify(!item("keyAssignCategory8").visible)
        }

        function test_fireKeyCapture() {
            open()
            click("mouseLabel2")
            click("keyAssignCategory1")
            var rate = item("keyAssignRate")
            compare(rate.textValue, "10ms")
            p.detectKeyboard(true, 0x05)            // not waiting for a key yet
            compare(dialog.codes, [0, 0, 0xF2, 0])
            click("keyAssignFireKey")
            p.detectKeyboard(false, 0x06)           // a release is not a key choice
            p.detectKeyboard(true, 0x04)
            compare(dialog.codes, [1, 0x04, 10, 0])
            compare(dialog.keyText, "A")
            compare(item("keyAssignFireKey").Accessible.description, "A")
            p.detectKeyboard(true, 0x07)            // capture ended with the first key
            compare(dialog.codes[1], 0x04)

            rate.valueChange(24)
            compare(rate.textValue, "25MS")
            compare(dialog.codes, [1, 0x04, 25, 0])

            var times = item("keyAssignTimes")
            times.textValue = "7"
            times.endInput()
            compare(dialog.codes, [1, 0x04, 25, 7])
            verify(!item("keyAssignEndless").isSelect)
            click("keyAssignEndless")
            compare(dialog.codes, [1, 0x04, 25, 0])
            compare(times.textValue, "0")
            verify(item("keyAssignEndless").isSelect)

            click("keyAssignClose")
            compare(codes(2), [1, 0x04, 25, 0])
            compare(matrix.modKeys.get(2).keyText, "A")

            // Reopened, the dialog shows the stored rate and times.
            matrix.modKeys.setProperty(2, "keyCode3", 200)
            click("mouseLabel2")
            compare(rate.textValue, "25MS")
            compare(item("keyAssignTimes").textValue, "200")
            verify(!item("keyAssignEndless").isSelect)
        }

        function test_keyCombination() {
            open()
            click("mouseLabel3")
            click("keyAssignCategory2")
            click("keyAssignComboOk")                // nothing captured: no change
            compare(dialog.codes, [0, 0, 0xF4, 0])
            click("keyAssignCombo")
            var keys = [0xE0, 0xE2, 0xE0, 0x04, 0x05, 0x06, 0xE6]
            for (var i = 0; i < keys.length; ++i)
                p.detectKeyboard(true, keys[i])
            compare(item("keyAssignCombo").Accessible.description, "LCtrl+LAlt+A+B+RAlt")
            compare(dialog.codes, [0, 0, 0xF4, 0])   // taken only by OK
            click("keyAssignComboOk")
            compare(dialog.codes, [2, 0x45, 0x04, 0x05])
            compare(dialog.keyText, "LCtrl+LAlt+RAlt+A+B")
            p.detectKeyboard(true, 0x07)            // capture has ended
            compare(dialog.codes, [2, 0x45, 0x04, 0x05])

            click("keyAssignCombo")
            p.detectKeyboard(true, 0x1E)
            click("keyAssignComboCancel")
            compare(dialog.codes, [2, 0x45, 0x04, 0x05])
            compare(item("keyAssignCombo").Accessible.description, "LCtrl+LAlt+RAlt+A+B")
            click("keyAssignClose")
            compare(codes(3), [2, 0x45, 0x04, 0x05])
        }

        function test_macroSlotIsTheButtonIndex() {
            open({}, {}, {}, { "0": ["Macro_0", "loadervintor"] })
            compare(dialog.macroNames, ["Macro_0"])
            dialog.macroList.addData(["Macro_0", "Macro_1"], false)
            click("mouseLabel3")
            click("keyAssignCategory4")
            click("keyAssignPlayMode2")
            item("keyAssignMacroList").choose(1)
            compare(dialog.codes, [4, 2, 3, 0])
            click("keyAssignPlayMode1")
            compare(dialog.codes, [4, 1, 3, 0])
            click("keyAssignClose")
            compare(codes(3), [4, 1, 3, 0])
            compare(matrix.modKeys.get(3).keyText, "Macro_1")
            compare(ui_View.callsOf("setData"), ["setData mouseMacroKey/3 Macro_1"])
            verify(matrix.needsSave)
        }

        // The slot is the button's own, so another macro keeps the codes: the name still changes.
        function test_otherMacroOnTheSameButton() {
            open({ "mouseKeyMatrix/5": [4, 0, 5, 0], "mouseMacroKey/5": "Macro_0" }, {}, {},
                 { "0": ["Macro_0", "Macro_1"] })
            click("mouseLabel5")
            compare(item("keyAssignMacroList").textValue, "Macro_0")
            item("keyAssignMacroList").choose(1)
            compare(dialog.codes, [4, 0, 5, 0])
            click("keyAssignClose")
            compare(matrix.modKeys.get(5).keyText, "Macro_1")
            compare(ui_View.callsOf("setData"), ["setData mouseMacroKey/5 Macro_1"])
        }

        function test_closeWithoutChange() {
            open()
            closedSpy.target = dialog
            closedSpy.clear()
            click("mouseLabel4")
            compare(mouse.selectKey, 4)
            click("keyAssignCategory3")             // looking at a category changes nothing
            click("keyAssignClose")
            verify(!dialog.visible)
            verify(!matrix.needsSave)
            compare(codes(4), [0, 0, 0xF3, 0])
            compare(ui_View.callsOf("setData"), [])
            compare(closedSpy.count, 1)
            compare(mouse.selectKey, -1)
        }

        function test_backRestoresTheFactoryFunction() {
            open({ "mouseKeyMatrix/1": [5, 0, 3, 0] }, { "mouseKeyMatrix/1": [3, 0, 0xB5, 0] })
            click("mouseLabel1")
            click("keyAssignBack")
            compare(codes(1), [3, 0, 0xB5, 0])
            compare(matrix.modKeys.get(1).keyText, "Next")
            compare(dialog.codes, [3, 0, 0xB5, 0])
            verify(matrix.needsSave)
        }

        function test_resetButton() {
            open({ "mouseKeyMatrix/0": [0, 0, 0xF1, 0], "mouseKeyMatrix/1": [0, 0, 0xF0, 0],
                   "mouseMacroKey/9": "Burst" },
                 { "mouseKeyMatrix/9": [4, 0, 9, 0] })
            click("keyMatrixReset")
            compare(codes(0), [0, 0, 0xF0, 0])
            compare(codes(1), [0, 0, 0xF1, 0])
            compare(codes(9), [4, 0, 9, 0])
            compare(ui_View.callsOf("setData"), ["setData mouseMacroKey/9 Burst"])
            compare(ui_View.callsOf("mouseSetKeyMatrix").length, 0)
            verify(matrix.needsSave)
        }

        function test_oneLeftButtonGuard() {
            open()
            openSpy.target = mouse
            btnSpy.target = mouse
            rowClickSpy.target = matrix
            openSpy.clear(); btnSpy.clear(); rowClickSpy.clear()
            click("mouseLabel0")
            verify(!dialog.visible)
            compare(mouse.selectKey, -1)
            compare(openSpy.count + btnSpy.count, 0)
            click("keyRow0")
            compare(rowClickSpy.count, 0)
            compare(mouse.selectKey, -1)
            verify(!matrix.checkOneLeftKey())

            click("keyRow1")
            compare(rowClickSpy.count, 1)
            compare(rowClickSpy.signalArguments[0][0], 1)
            click("keyAssignClose")
            click("mouseLabel1")
            verify(dialog.visible)
            compare(dialog.keyIndex, 1)
            compare(openSpy.count, 1)
            compare(openSpy.signalArguments[0][0], 1)
            compare(btnSpy.count, 1)
            compare(mouse.selectKey, 1)
        }

        function test_secondLeftButtonLiftsTheGuard() {
            open({ "mouseKeyMatrix/6": [0, 0, 0xF0, 0] })
            click("mouseLabel0")
            verify(dialog.visible)
            compare(dialog.keyIndex, 0)
        }

        function test_keyCountHidesButtons() {
            open()
            mouse.keyCount = 6
            for (var k = 0; k < 8; ++k) {
                compare(item("mouseLabel" + k).visible, k < 6, "label " + k)
                compare(item("mouseImage" + k).visible, k < 6, "image " + k)
                compare(item("keyRow" + k).visible, k < 6, "row " + k)
            }
            var label = item("mouseLabel6")
            mouseClick(p, label.x + 10, label.y + 10)
            verify(!dialog.visible)
            compare(mouse.selectKey, -1)
            verify(matrix.height <= 296)
        }

        function test_saveData() {
            var stored = {}
            for (var k = 0; k < 16; ++k)
                stored["mouseKeyMatrix/" + k] = [k % 9, k, 2 * k, 255 - k]
            open(stored, {}, { "gunData/2": ["AKM", "L-Click", "15", "0", "10", "0"],
                               "mouse/selectGun": ["2", "4", "5"],
                               "gunData/4": ["UNP9", "L-Click", "33", "0", "10", "0"],
                               "gunData/5": ["Thomson", "L-Click", "fast"] })
            // The same periods whether they are read from the store or the gun editor holds them.
            verify(p.gunControlMain === null, "the gun editor was made before it was opened")
            session.profile.buttons.save(true)
            verify(p.gunControlMain === null, "sending the keys made the gun editor")
            p.gunControl()
            session.profile.buttons.save(true)
            var expected = []
            for (k = 0; k < 16; ++k)
                expected.push(k % 9, k, 2 * k, 255 - k)
            var sent = "mouseSetKeyMatrix " + JSON.stringify(expected) + " true [15,33,10]"
            compare(ui_View.callsOf("mouseSetKeyMatrix"), [sent, sent])
        }

        function test_initSendsOnlyWhenAsked() {
            open()
            compare(ui_View.callsOf("mouseSetKeyMatrix").length, 0)
            matrix.init(true)
            compare(ui_View.callsOf("mouseSetKeyMatrix").length, 1)
            verify(String(ui_View.callsOf("mouseSetKeyMatrix")[0]).indexOf(" true [10,10,10]") > 0)
        }

        function test_damagedEntriesFallBack_data() {
            return [
                { tag: "short list", live: [0, 0, 0xF1], factory: [3, 0, 0xB5, 0], expected: [3, 0, 0xB5, 0] },
                { tag: "long list", live: [0, 0, 0xF1, 0, 0], factory: [3, 0, 0xB5, 0], expected: [3, 0, 0xB5, 0] },
                { tag: "not a number", live: ["x", 0, 0xF1, 0], factory: [3, 0, 0xB5, 0], expected: [3, 0, 0xB5, 0] },
                { tag: "empty text", live: ["", "0", "241", "0"], factory: [3, 0, 0xB5, 0], expected: [3, 0, 0xB5, 0] },
                { tag: "above 255", live: [0, 0, 256, 0], factory: [3, 0, 0xB5, 0], expected: [3, 0, 0xB5, 0] },
                { tag: "above 255 as text", live: ["0", "0", "256", "0"], factory: [3, 0, 0xB5, 0], expected: [3, 0, 0xB5, 0] },
                { tag: "negative", live: [0, -1, 0xF1, 0], factory: [3, 0, 0xB5, 0], expected: [3, 0, 0xB5, 0] },
                { tag: "fraction", live: [0, 0, 241.5, 0], factory: [3, 0, 0xB5, 0], expected: [3, 0, 0xB5, 0] },
                { tag: "plain text", live: "garbage", factory: [3, 0, 0xB5, 0], expected: [3, 0, 0xB5, 0] },
                { tag: "texts of numbers", live: ["0", "0", "241", "0"], factory: [3, 0, 0xB5, 0], expected: [0, 0, 0xF1, 0] },
                { tag: "both damaged", live: [1, 2], factory: [0, 0, 999, 0], expected: [0, 0, 0xF1, 0] },
                { tag: "both absent", live: undefined, factory: undefined, expected: [0, 0, 0xF1, 0] }
            ]
        }
        function test_damagedEntriesFallBack(data) {
            failOnWarning(/.*/)
            var profile = {}, defaults = {}
            if (data.live !== undefined)
                profile["mouseKeyMatrix/1"] = data.live
            if (data.factory !== undefined)
                defaults["mouseKeyMatrix/1"] = data.factory
            open(profile, defaults)
            compare(codes(1), data.expected)
            verify(matrix.modKeys.get(1).keyText !== "")
            session.profile.buttons.save(true)
            var sent = String(ui_View.callsOf("mouseSetKeyMatrix")[0]).split(" ")[1]
            compare(JSON.parse(sent).slice(4, 8), data.expected)
        }

        // The macro editor renames or deletes the macro the open dialog shows: closing the
        // dialog untouched then changes nothing (no dead name bound, no deleted macro back).
        function test_openDialogFollowsMacroRenameAndDelete_data() {
            return [ { tag: "rename" }, { tag: "delete" } ]
        }
        function test_openDialogFollowsMacroRenameAndDelete(data) {
            open({ "mouseKeyMatrix/5": [4, 0, 5, 0], "mouseMacroKey/5": "Macro_0" }, {}, {},
                 { "0": ["Macro_0", "Macro_1"] })
            ui_View.macros = { "Macro_0": ["1,A", "2,A", "1"], "Macro_1": ["1"] }
            click("mouseLabel5")
            compare(dialog.macroName, "Macro_0")
            var editor = p.macroEditor()
            click("keyAssignCategory4")
            click("keyAssignMacroEditor")
            verify(editor.visible)
            ui_View.calls = []
            if (data.tag === "rename") {
                verify(editor.renameMacro(0, "Renamed"))
            } else {
                editor.selectMacro(0)
                editor.deleteSelected()
            }
            editor.close()
            var before = ui_View.calls.length
            session.profile.buttons.needsSave = false
            click("keyAssignClose")
            var after = ui_View.calls.slice(before)
            compare(after.filter(function (c) { return /^(setData|mouseSendMacroData)/.test(c) }), [])
            verify(!matrix.needsSave)
            if (data.tag === "rename") {
                compare(codes(5), [4, 0, 5, 0])
                compare(matrix.modKeys.get(5).keyText, "Renamed")
            } else {
                compare(codes(5), [5, 0, 1, 0])         // the factory function of button 6
            }
        }

        // Lifted lists close when their dialog closes, moves, or another dialog opens over it.
        function test_liftedListsCloseWithTheirDialog() {
            open({}, {}, {}, { "0": ["Macro_0", "loadervintor"] })
            click("mouseLabel3")
            click("keyAssignCategory4")
            var macroList = item("keyAssignMacroList")
            macroList.fieldClicked()
            verify(macroList.isDrop)
            click("keyAssignMacroEditor")            // the macro editor takes the mask
            verify(!macroList.isDrop)
            p.macroEditorMain.close()
            tryCompare(macroList, "animating", false)
            macroList.fieldClicked()
            verify(macroList.isDrop)
            dialog.close()
            verify(!macroList.isDrop)
            tryCompare(findChild(macroList, "dropList"), "visible", false)

            click("mouseLabel3")
            click("keyAssignCategory1")
            var rate = item("keyAssignRate")
            rate.fieldClicked()
            verify(rate.isDrop)
            dialog.x += 20                          // dragged by its title bar
            verify(!rate.isDrop)
        }

        // The clicked category shows its dot; only one does.
        function test_clickedCategoryIsSelected() {
            open()
            click("mouseLabel2")
            verify(item("keyAssignCategory0").isSelect)
            click("keyAssignCategory3")
            verify(item("keyAssignCategory3").isSelect)
            verify(!item("keyAssignCategory0").isSelect)
            compare(dialog.codes, [0, 0, 0xF2, 0])
        }

        // Unticking "Endness" ends the endless repeat: times 1, on the entry too.
        function test_untickingEndnessEndsTheEndlessRepeat() {
            open({ "mouseKeyMatrix/2": [1, 0x04, 10, 0] })
            click("mouseLabel2")
            var endless = item("keyAssignEndless")
            verify(endless.isSelect)
            click("keyAssignEndless")
            verify(!endless.isSelect)
            compare(item("keyAssignTimes").textValue, "1")
            compare(dialog.codes, [1, 0x04, 10, 1])
            click("keyAssignClose")
            compare(codes(2), [1, 0x04, 10, 1])
        }
    }
}
