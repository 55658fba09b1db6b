import QtQuick
import QtTest
import "qrc:/modules/qml/R3"
import "qrc:/modules/qml/basic"
import "qrc:/modules/qml/R3/macro/macroCode.js" as M

// The macro editor: the device byte stream and its length, naming, recording, editing, and what
// reaches the stores and the other pages.
Item {
    id: top
    width: 1024
    height: 640

    // The built-in key names, which the tests hand to the page as its language table.
    KeyCodeString { id: vocabulary }

    TestCase {
        id: test
        name: "MacroEditor"
        when: windowShown

        property Component page: Qt.createComponent("qrc:/modules/qml/main.qml")
        property var ed: null
        property var pg: null

        SignalSpy { id: deleteSpy; signalName: "deleteMacro" }
        SignalSpy { id: renameSpy; signalName: "modifyMacroName" }
        SignalSpy { id: dataSpy; signalName: "modifyMacroData" }
        SignalSpy { id: closedSpy; signalName: "closed" }

        readonly property var codes: ({ "A": 0x04, "B": 0x05, "MS-L": 0xF0, "MS-M": 0xF2, "MS-R": 0xF1 })
        function codeOf(name) { return codes[name] !== undefined ? codes[name] : 0 }

        function rows(list) {
            return list.map(function (e) { return M.parseEvent(e) })
        }

        // ---- the byte stream ----
        // The encoder is the program's (tst_settings_rules holds its table); these cases check
        // the page's side: rows with their key codes in, the stream and its length back.

        function test_deCode_data() {
            return [
                { tag: "example", rows: ["1,A", "0,50", "2,A"], repeat: 1,
                  bytes: [0, 1, 0x05, 4, 0x81, 4, 0, 0] },
                { tag: "1.5 s after a release", rows: ["1,A", "2,A", "0,1500", "1,B"], repeat: 1,
                  bytes: [0, 1, 0x01, 4, 0x80, 4, 0x00, 0x01, 0x00, 0x4B, 0x01, 5, 0, 0] },
                { tag: "mouse buttons and an unknown name", rows: ["3,MS-L", "4,MS-L", "1,Nope", "2,Nope"],
                  repeat: 300, bytes: [1, 44, 0x01, 0xF0, 0x81, 0xF0, 0x01, 0, 0x81, 0, 0, 0] },
                { tag: "repeat not a number", rows: [], repeat: "x", bytes: [0, 0] },
                { tag: "repeat as text", rows: ["1,A", "2,A"], repeat: "258", bytes: [1, 2, 0x01, 4, 0x81, 4, 0, 0] }
            ]
        }
        function test_deCode(data) {
            var r = rows(data.rows)
            var stream = M.deCode(r, data.repeat, codeOf)
            compare(stream, data.bytes)
            compare(M.recordCount(r), stream.length)
        }

        function test_macroNames() {
            compare(M.nextMacroName([]), "Macro_0")
            compare(M.nextMacroName(["Macro_0", "Macro_2"]), "Macro_1")
            var all = []
            for (var i = 0; i < 100; ++i)
                all.push("Macro_" + i)
            compare(M.nextMacroName(all), "")
            verify(M.isUsableName("Jump shot"))
            for (var bad of ["", ".", "..", "a/b", "a\\b", "tab\there"])
                verify(!M.isUsableName(bad), bad)
        }

        // ---- the page ----

        function init() {
            ui_View.reset()
            deleteSpy.clear(); renameSpy.clear(); dataSpy.clear(); closedSpy.clear()
        }

        // The page with the editor; names: the stored macro list; macros: name -> stored events.
        function makeEditor(names, macros) {
            if (names !== undefined)
                ui_View.nameLists = { "0": names }
            ui_View.macros = macros || {}
            compare(page.status, Component.Ready, page.errorString())
            pg = createTemporaryObject(page, top)
            // The page's key names come from the language file; the test keeps the built-in ones.
            ui_View.langs = { "keyCode": vocabulary.keyCodeStr }
            pg.initUI()
            ed = pg.macroEditor()
            verify(ed, "main page has no macro editor")
            // Until the page's start-up runs the editor's init() (the key assignment reads too).
            if (ui_View.callsOf("getNameList 0").length < 2)
                ed.init()
            deleteSpy.target = ed; renameSpy.target = ed; dataSpy.target = ed; closedSpy.target = ed
            ui_View.calls = []
            return ed
        }

        function shownRows() {
            var out = []
            for (var i = 0; i < ed.actionListModel.count; ++i)
                out.push(M.eventString(ed.actionListModel.get(i)))
            return out
        }
        function shownNames() {
            var out = []
            for (var i = 0; i < ed.macroListModel.count; ++i)
                out.push(ed.macroListModel.get(i).textValue)
            return out
        }

        function test_initShowsStoredNamesAndHandsThemOver() {
            makeEditor(["Macro_0", "loadervintor"])
            compare(shownNames(), ["Macro_0"])
            compare(ed.macroNumber_lv, -1)
            compare(pg.keyAssignment().macroNames, ["Macro_0"])
            makeEditor(["A", "B", "loadervintor", "../setting/p1", "A", ""])
            compare(shownNames(), ["A", "B", "loadervintor"])
            // A key-assignment dialog made later reads the same names from the store.
            compare(pg.keyAssignment().macroNames, ["A", "B", "loadervintor"])
        }

        function test_newAndDeleteFollowTheNamingRule() {
            makeEditor(["Macro_0", "Macro_1", "Macro_2"],
                       { "Macro_0": ["1"], "Macro_1": ["1,A", "2,A", "1"], "Macro_2": ["1,B", "3"] })
            // Made before the changes: the editor hands it every new list.
            var ka = pg.keyAssignment()
            ed.selectMacro(1)
            compare(shownRows(), ["1,A", "2,A"])
            ed.deleteSelected()
            compare(deleteSpy.count, 1)
            compare(deleteSpy.signalArguments[0][0], "Macro_1")
            // One operation of the store deletes it: file, stored list, bindings.
            compare(ui_View.callsOf("deleteMacro"), ["deleteMacro Macro_1"])
            compare(ui_View.callsOf("deleteMacroIni"), [])
            // The row now at the removed position is open.
            compare(ed.macroNumber_lv, 1)
            compare(shownRows(), ["1,B"])
            compare(ed.timesText, "3")
            compare(ui_View.nameLists["0"], ["Macro_0", "Macro_2"])

            ed.newMacro()
            compare(shownNames(), ["Macro_0", "Macro_2", "Macro_1"])
            compare(ed.macroNumber_lv, 2)
            compare(shownRows(), [])
            compare(ui_View.callsOf("createMacroIni"), ["createMacroIni Macro_1 0"])
            compare(ui_View.nameLists["0"], ["Macro_0", "Macro_2", "Macro_1"])
            compare(ka.macroNames, ["Macro_0", "Macro_2", "Macro_1"])

            // Deleting the last row opens the new last row; deleting all leaves nothing open.
            ed.deleteSelected()
            compare(ed.macroNumber_lv, 1)
            ed.deleteSelected(); ed.deleteSelected()
            compare(ed.macroNumber_lv, -1)
            ed.deleteSelected()
            compare(deleteSpy.count, 4)
        }

        function test_hundredMacrosRefuseNewAndImport() {
            var names = []
            for (var i = 0; i < 100; ++i)
                names.push("Macro_" + i)
            makeEditor(names)
            ed.newMacro()
            ed.importMacro()
            compare(ed.macroListModel.count, 100)
            compare(ui_View.callsOf("createMacroIni").length + ui_View.callsOf("loadMacroFile").length, 0)
        }

        function test_importGoesBeforeTheSelectedRow() {
            makeEditor(["Macro_0", "Macro_1"], { "Macro_0": ["1"], "Macro_1": ["1"] })
            ed.selectMacro(1)
            ui_View.importFile = ["1,B", "2,B", "4"]
            ed.importMacro()
            compare(shownNames(), ["Macro_0", "Macro_2", "Macro_1"])
            compare(ed.macroNumber_lv, 1)
            compare(shownRows(), ["1,B", "2,B"])
            compare(ed.timesText, "4")
            // Cancelled: a new, empty macro all the same.
            ui_View.importFile = undefined
            ed.importMacro()
            compare(shownNames(), ["Macro_0", "Macro_3", "Macro_2", "Macro_1"])
            compare(ui_View.callsOf("createMacroIni"), ["createMacroIni Macro_3 0"])
            compare(shownRows(), [])
        }

        function test_rename() {
            makeEditor(["Macro_0", "Macro_1"], { "Macro_0": ["1"], "Macro_1": ["1"], "Stray": ["1"] })
            var refused = ["Macro_1", "Macro_0", "", "a/b", "Stray"]
            for (var i = 0; i < refused.length; ++i)
                verify(!ed.renameMacro(0, refused[i]), refused[i])
            compare(renameSpy.count, 0)
            compare(ui_View.callsOf("updataNameList").length, 0)

            // In place: double-click, type, Enter.
            ed.show()
            var list = findChild(ed, "macroNameList")
            waitForItemPolished(list)
            mouseDoubleClickSequence(list, 40, 12)
            compare(ed.editingName, 0)
            var editor = findChild(ed, "macroNameEditor")
            verify(editor.activeFocus)
            compare(editor.selectedText, "Macro_0")
            keySequence("j,u,m,p")
            keyClick(Qt.Key_Return)
            compare(ed.editingName, -1)
            compare(renameSpy.count, 1)
            compare(renameSpy.signalArguments[0][0], "Macro_0")
            compare(renameSpy.signalArguments[0][1], "jump")
            compare(shownNames(), ["jump", "Macro_1"])
            // The store renames file, list and bindings in one operation; the page writes no list.
            compare(ui_View.callsOf("renameMacro"), ["renameMacro Macro_0 jump"])
            compare(ui_View.callsOf("updataNameList"), [])
            compare(ui_View.nameLists["0"], ["jump", "Macro_1"])
        }

        function test_recordWithoutDelay() {
            makeEditor(["Macro_0"], { "Macro_0": ["1,B", "1"] })
            ed.selectMacro(0)
            ed.startRecord()
            verify(ed.isInputting)
            compare(shownRows(), [])
            pg.detectKeyboard(true, 0x04)
            pg.detectKeyboard(false, 0x04)
            pg.detectKeyboard(true, 0xF0)   // a button code, should one come this way
            pg.detectKeyboard(false, 0x86)  // a code without a name
            compare(shownRows(), ["1,A", "2,A", "3,MS-L", "2,"])
            compare(ui_View.callsOf("saveMacroIni").length, 0)
            ed.stopRecord()
            verify(!ed.isInputting)
            compare(ui_View.callsOf("saveMacroIni"), ['saveMacroIni Macro_0 ["1,A","2,A","3,MS-L","2,"] 1'])
            compare(dataSpy.count, 1)
            compare(dataSpy.signalArguments[0][0], "Macro_0")
            // Not recording: keys are not taken.
            pg.detectKeyboard(true, 0x05)
            compare(ed.actionListModel.count, 4)
        }

        function test_recordWithDelayTakesThePauses() {
            makeEditor(["Macro_0"], { "Macro_0": ["1"] })
            ed.isDelay = true
            ed.selectMacro(0)
            ed.startRecord()
            ed.countStart = Date.now() - 5000   // time before the first key does not count
            pg.detectKeyboard(true, 0x04)
            ed.countStart = Date.now() - 1500
            pg.detectKeyboard(false, 0x04)
            var r = shownRows()
            compare(r.length, 3)
            compare(r[0], "1,A")
            compare(r[1].substring(0, 2), "0,")
            verify(Math.abs(Number(r[1].substring(2)) - 1500) <= 50, r[1])
            ed.stopRecord()
            compare(ui_View.callsOf("saveMacroIni").length, 1)
        }

        function test_nothingIsRecordedWithoutAnOpenMacro() {
            makeEditor(["Macro_0"], { "Macro_0": ["1"] })
            ed.startRecord()
            verify(!ed.isInputting)
            pg.detectKeyboard(true, 0x04)
            compare(ed.actionListModel.count, 0)
        }

        function test_recordingStopsAtTheStreamLimit() {
            makeEditor(["Macro_0"], { "Macro_0": ["1"] })
            ed.selectMacro(0)
            ed.startRecord()
            for (var i = 0; i < 100; ++i)
                pg.detectKeyboard(i % 2 === 0, 0x04)
            // 2 repeat + 2 terminator + 2 per action: 61 actions give 126.
            compare(ed.actionListModel.count, 61)
            compare(ed.recordCount(), 126)

            // With pauses: a long one that would push the stream past the image is not taken.
            ed.stopRecord()
            ed.isDelay = true
            ed.startRecord()
            for (i = 0; i < 60; ++i)
                pg.detectKeyboard(i % 2 === 0, 0x04)
            compare(ed.recordCount(), 124)
            ed.countStart = Date.now() - 3000
            pg.detectKeyboard(true, 0x05)
            compare(ed.recordCount(), 124)
            verify(M.deCode(ed.rows(), 1, codeOf).length <= 128)
        }

        // Right-click a row and choose menu entry `entry` with the pointer.
        function actionMenu(row, entry) {
            var list = findChild(ed, "macroActionList")
            waitForItemPolished(list)
            mouseClick(list, 60, row * 24 + 12, Qt.RightButton)
            var menu = findChild(ed, "macroActionMenu")
            verify(menu.visible)
            mouseClick(findChild(menu, "menuRow" + entry))
            verify(!menu.visible)
        }

        function test_actionMenuInserts() {
            makeEditor(["Macro_0"], { "Macro_0": ["1,A", "0,50", "2,A", "1"] })
            ed.show()
            ed.selectMacro(0)
            actionMenu(1, 3)    // Insert Left Key on the middle row: after it
            compare(shownRows(), ["1,A", "0,50", "3,MS-L", "4,MS-L", "2,A"])
            actionMenu(4, 5)    // Insert Right Key on the last row: appended
            compare(shownRows(), ["1,A", "0,50", "3,MS-L", "4,MS-L", "2,A", "3,MS-R", "4,MS-R"])
            actionMenu(2, 1)    // Insert Delay: before the row, and selected
            compare(shownRows().slice(0, 4), ["1,A", "0,50", "0,50", "3,MS-L"])
            compare(ed.actionSelected, 2)
            actionMenu(0, 0)    // Delete
            compare(shownRows().slice(0, 2), ["0,50", "0,50"])
            compare(ui_View.callsOf("saveMacroIni").length, 4)
            compare(dataSpy.count, 4)
            compare(ui_View.macros["Macro_0"], shownRows().concat(["1"]))
        }

        function test_insertKeyDialog() {
            makeEditor(["Macro_0"], { "Macro_0": ["1,A", "2,A", "1"] })
            ed.show()
            ed.selectMacro(0)
            actionMenu(0, 2)
            var box = findChild(ed, "macroInsertKey")
            verify(box.visible)
            verify(ed.isInsertting)
            pg.detectKeyboard(true, 0x05)
            pg.detectKeyboard(true, 0xF1)   // buttons are not keys
            compare(box.keyName, "B")
            compare(ed.actionListModel.count, 2)
            mouseClick(findChild(box, "insertKeyOk"))
            verify(!box.visible)
            verify(!ed.isInsertting)
            compare(shownRows(), ["1,B", "2,B", "1,A", "2,A"])
            // On the last row: appended; the field keeps the last name.
            actionMenu(3, 2)
            mouseClick(findChild(box, "insertKeyOk"))
            compare(shownRows(), ["1,B", "2,B", "1,A", "2,A", "1,B", "2,B"])
            pg.detectKeyboard(true, 0x04)
            compare(ed.actionListModel.count, 6)
        }

        function test_delayEditor() {
            makeEditor(["Macro_0"], { "Macro_0": ["1,A", "0,50", "2,A", "1"] })
            ed.show()
            ed.selectMacro(0)
            var list = findChild(ed, "macroActionList")
            waitForItemPolished(list)
            mouseDoubleClickSequence(list, 60, 0 * 24 + 12)
            compare(ed.editingDelay, -1)        // not a delay row
            mouseDoubleClickSequence(list, 60, 1 * 24 + 12)
            compare(ed.editingDelay, 1)
            keySequence("1,2,5")
            keyClick(Qt.Key_Return)
            compare(shownRows()[1], "0,125")
            compare(ui_View.callsOf("saveMacroIni").length, 1)
            // Text that is not a number keeps the old value; a click on the panel ends editing.
            ed.editDelay(1)
            findChild(ed, "macroDelayEditor").text = ""
            mouseClick(ed, 620, 60)
            compare(ed.editingDelay, -1)
            compare(shownRows()[1], "0,125")
            compare(ui_View.callsOf("saveMacroIni").length, 1)
        }

        function test_sendMacroRepeatCount() {
            makeEditor(["Macro_0", "Macro_1"],
                       { "Macro_0": ["1,A", "2,A", "3"], "Macro_1": ["1,B", "0,50", "2,B", "7"] })
            ed.selectMacro(0)
            ed.timesText = "5"
            ed.sendMacro(2, "Macro_0")    // the open macro: the field
            ed.sendMacro(3, "Macro_1")    // another: its own stored count
            compare(ui_View.callsOf("mouseSendMacroData"),
                    ["mouseSendMacroData [0,5,1,4,129,4,0,0] 2",
                     "mouseSendMacroData [0,7,5,5,129,5,0,0] 3"])
        }

        // Until the editor is made the page sends a stored macro itself: the bytes the editor
        // sends for the same file, and no editor is made for it.
        function test_storedMacroSentWithoutEditor_data() {
            return [
                { tag: "keys and delay", file: ["1,A", "0,50", "2,A", "7"] },
                { tag: "mouse button, long pause", file: ["3,MS-L", "0,3000", "4,MS-L", "1"] },
                { tag: "rows that do not parse", file: ["9,A", "", "1,A", "0,lots", "x", "2,A", "banana"] },
                { tag: "delay texts", file: ["1,B", "0, 12.7 ", "2,B", "0,0x20", "1,C", "0,1e3", "2,C",
                                             "0,-5", "1,LShift", "0,Infinity", "2,LShift", "+4"] },
                { tag: "unknown key", file: ["1,Nope", "0,30", "2,Nope", "-3"] },
                { tag: "count beyond", file: ["1,A", "2,A", " 70000x"] },
                { tag: "count only", file: ["2"] },
                { tag: "no file", file: [] }
            ]
        }
        function test_storedMacroSentWithoutEditor(data) {
            ui_View.macros = { "Stored": data.file }
            compare(page.status, Component.Ready, page.errorString())
            pg = createTemporaryObject(page, top)
            ui_View.langs = { "keyCode": vocabulary.keyCodeStr }
            pg.initUI()
            ui_View.calls = []
            pg.sendMacro(4, "Stored")
            compare(pg.macroEditorMain, null)
            var sent = ui_View.callsOf("mouseSendMacroData")
            compare(sent.length, 1)
            ui_View.calls = []
            pg.macroEditor().sendMacro(4, "Stored")
            compare(ui_View.callsOf("mouseSendMacroData"), sent)
        }

        function test_timesFieldSavesOnEndOfInput() {
            makeEditor(["Macro_0"], { "Macro_0": ["1,A", "2,A", "1"] })
            ed.show()
            ed.selectMacro(0)
            var times = findChild(ed, "macroTimes")
            mouseClick(times)
            keySequence("4,2")
            keyClick(Qt.Key_Return)
            compare(ui_View.callsOf("saveMacroIni"), ['saveMacroIni Macro_0 ["1,A","2,A"] 42'])
        }

        function test_brokenFileShowsWhatCanBeRead() {
            makeEditor(["Macro_0", "Macro_1"], {
                "Macro_0": ["9,A", "", "1,A", "0,lots", "x", "2,A", "banana"],
                "Macro_1": ["1,A", "2,A", "-3"] })
            ed.selectMacro(0)
            compare(shownRows(), ["1,A", "0,0", "2,A"])
            compare(ed.timesText, "1")
            ed.selectMacro(1)
            compare(ed.timesText, "0")
        }

        function test_showCloseAndFocus() {
            makeEditor(["Macro_0"], { "Macro_0": ["1"] })
            ed.show()
            verify(ed.visible)
            compare(ed.x, (1024 - 640) / 2)
            compare(ed.y, (640 - 448) / 2)
            // Dragged by the title, kept on the page.
            mouseDrag(ed, 300, 10, -2000, -2000)
            compare(ed.x, 0)
            compare(ed.y, 0)

            ed.selectMacro(0)
            var list = findChild(ed, "macroActionList")
            waitForItemPolished(list)
            mouseClick(list, 60, 12, Qt.RightButton)
            verify(findChild(ed, "macroActionMenu").visible)
            ed.macroEditorFocus()
            verify(!findChild(ed, "macroActionMenu").visible)
            ed.startRecord()
            pg.detectKeyboard(true, 0x04)
            mouseClick(findChild(ed, "macroEditorClose"))
            verify(!ed.visible)
            verify(!ed.isInputting)
            compare(closedSpy.count, 1)
            compare(ui_View.callsOf("saveMacroIni"), ['saveMacroIni Macro_0 ["1,A"] 1'])
        }
    }
}
