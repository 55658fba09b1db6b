import QtQuick
import QtTest

Item {
    id: top
    width: 1024
    height: 640

    TestCase {
        id: test
        name: "Profile"
        when: windowShown

        property Component mainPage: Qt.createComponent("qrc:/modules/qml/main.qml")
        readonly property var english: ["config", "New", "Import", "Delete", "Export", "Standard",
            "", "", "", "", "", "", "", "", "", "", "", "", "", ""]

        SignalSpy { id: changeSpy; signalName: "changeProfile" }
        SignalSpy { id: loadedSpy; signalName: "profileLoaded" }

        function init() {
            ui_View.reset()
        }

        // The dialog as the main page holds it, initialised with stored entries `stored`.
        function makeDialog(stored) {
            ui_View.globals = { "common/language": "English" }
            ui_View.langs = { "profile": english }
            if (stored !== undefined)
                ui_View.nameLists = { "2": stored }
            compare(mainPage.status, Component.Ready, mainPage.errorString())
            var page = createTemporaryObject(mainPage, top)
            page.initUI()
            var d = findChild(page, "profileMain")
            d.profileLang = ui_View.getLangStrings("profile", "English")
            d.init()
            d.profileNo = 0
            changeSpy.target = d
            changeSpy.clear()
            loadedSpy.target = d
            loadedSpy.clear()
            return d
        }

        function shown(d) {
            var rows = []
            for (var i = 0; i < d.profileDataModel0.count; ++i) {
                var r = d.profileDataModel0.get(i)
                compare(r.profileNo, r.profileNumber)
                rows.push(r.textValue + "|" + r.profileNumber)
            }
            return rows
        }

        function lastWritten() {
            var w = ui_View.callsOf("updataNameList")
            return w.length ? w[w.length - 1] : ""
        }

        function written(list) {
            return "updataNameList 2 " + JSON.stringify(list)
        }

        function test_readsStoredRows_data() {
            return [
                { tag: "name and digit", stored: ["Standard0", "Work1"],
                  rows: ["Standard|0", "Work|1"] },
                { tag: "name ending in a digit", stored: ["Standard0", "Team73"],
                  rows: ["Standard|0", "Team7|3"] },
                { tag: "single entry with the list marker", stored: ["Standard0", "loadervintor"],
                  rows: ["Standard|0"] },
                { tag: "row 0 follows the language", stored: ["Home0", "Work2"],
                  rows: ["Standard|0", "Work|2"] },
                { tag: "nothing stored", stored: [], rows: ["Standard|0"] },
                { tag: "unusable entries left out",
                  stored: ["Standard0", "", "x", "Dup1", "Again1", "Big7", "Ok2", "loadervintor"],
                  rows: ["Standard|0", "Dup|1", "Ok|2"] },
                { tag: "no standard entry", stored: ["A3", "B1"],
                  rows: ["Standard|0", "A|3", "B|1"] },
                { tag: "standard entry not first", stored: ["A3", "Main0"],
                  rows: ["Standard|0", "A|3"] },
                { tag: "at most six", stored: ["S0", "a1", "b2", "c3", "d4", "e5", "f6"],
                  rows: ["Standard|0", "a|1", "b|2", "c|3", "d|4", "e|5"] }
            ]
        }
        function test_readsStoredRows(data) {
            var d = makeDialog(data.stored)
            compare(shown(d), data.rows)
            compare(d.currentIndex, 0)
            // The list is written back at once, so the stored standard name follows the language.
            compare(lastWritten(), written(data.rows.map(function (r) { return r.replace("|", "") })))
        }

        function test_newTakesTheSmallestFreeNameAndNumber() {
            var d = makeDialog(["Standard0", "profile_01", "X3"])
            ui_View.calls = []
            d.newProfile()
            compare(shown(d), ["Standard|0", "profile_0|1", "X|3", "profile_1|2"])
            compare(d.currentIndex, 3)
            compare(ui_View.calls, [written(["Standard0", "profile_01", "X3", "profile_12"]),
                                    "resetProfile 2"])
        }

        function test_newAndImportWithSixRows() {
            var d = makeDialog(["S0", "a5", "b1", "c2", "d3", "e4"])
            d.selectRow(1)
            ui_View.calls = []
            d.newProfile()
            compare(ui_View.calls, [])
            compare(d.profileDataModel0.count, 6)
            // Import goes into the selected row's own profile: number 5, not position 1.
            d.importProfile()
            compare(ui_View.calls, ["loadProfile 5"])
            compare(loadedSpy.count, 1)
            compare(loadedSpy.signalArguments[0][0], 5)
        }

        function test_importAddsARowAndLoadsItsProfile() {
            var d = makeDialog(["Standard0", "A1", "C3"])
            ui_View.calls = []
            ui_View.loadProfileResult = false        // the user cancels the file dialog
            d.importProfile()
            compare(shown(d), ["Standard|0", "A|1", "C|3", "profile_0|2"])
            compare(ui_View.calls, [written(["Standard0", "A1", "C3", "profile_02"]), "loadProfile 2"])
            compare(loadedSpy.count, 0)
        }

        function test_delete() {
            var d = makeDialog(["Standard0", "A1", "B2", "C3"])
            d.profileNo = 2
            ui_View.calls = []
            d.selectRow(0)
            d.deleteProfile()           // the standard profile stays
            d.selectRow(2)
            d.deleteProfile()           // the active profile stays
            compare(ui_View.calls, [])
            d.selectRow(1)
            d.deleteProfile()
            compare(shown(d), ["Standard|0", "B|2", "C|3"])
            // Only the name goes; the profile file is left as it is.
            compare(ui_View.calls, [written(["Standard0", "B2", "C3"])])
        }

        function test_activationAndExportGoByProfileNumber() {
            var d = makeDialog(["Standard0", "A1", "B2", "C3"])
            d.selectRow(1)
            d.deleteProfile()
            // Row 2 is profile 3 now: activating it must open p4, not p3.
            d.activateRow(2)
            compare(changeSpy.count, 1)
            compare(changeSpy.signalArguments[0][0], 3)
            compare(d.rowOfProfile(3), 2)
            compare(d.rowOfProfile(1), -1)
            d.activateRow(7)            // no such row
            compare(changeSpy.count, 1)

            d.profileNo = 3
            d.selectRow(1)
            ui_View.calls = []
            d.exportProfile()           // the active profile, whichever row is selected
            compare(ui_View.calls, ["saveProfile 3"])
        }

        function rowItem(d, i) {
            return findChild(d, "profileRow" + i)
        }

        function rename(d, row, text) {
            mouseDoubleClickSequence(rowItem(d, row), 40, 16)
            var editor = findChild(d, "profileNameEditor")
            tryCompare(editor, "activeFocus", true)
            compare(editor.selectedText, editor.text)   // the old name is selected for typing over
            keyClick(Qt.Key_A, Qt.ControlModifier)
            keyClick(Qt.Key_Delete)
            for (var i = 0; i < text.length; ++i)
                keyClick(text.charAt(i))
        }

        function test_renameInPlace() {
            var d = makeDialog(["Standard0", "A1", "B3"])
            d.show()
            waitForRendering(d)
            ui_View.calls = []

            rename(d, 2, "Team7")
            keyClick(Qt.Key_Return)
            compare(shown(d), ["Standard|0", "A|1", "Team7|3"])
            compare(ui_View.calls, [written(["Standard0", "A1", "Team73"])])

            // Another row's name, an empty name: the old name stays.
            rename(d, 1, "Team7")
            keyClick(Qt.Key_Return)
            rename(d, 1, "  ")
            keyClick(Qt.Key_Return)
            compare(shown(d), ["Standard|0", "A|1", "Team7|3"])

            // A click elsewhere on the dialog ends editing too; Escape drops the edit.
            rename(d, 1, "Home")
            mouseClick(d, 200, 20)
            compare(shown(d), ["Standard|0", "Home|1", "Team7|3"])
            rename(d, 1, "Gone")
            keyClick(Qt.Key_Escape)
            compare(shown(d)[1], "Home|1")
            compare(d.editingRow, -1)
        }

        function test_contextMenu() {
            var d = makeDialog(["Standard0", "A1", "B2"])
            d.show()
            waitForRendering(d)
            var menu = findChild(d, "profileMenu")
            mouseClick(rowItem(d, 1), 60, 16, Qt.RightButton)
            verify(menu.visible)
            compare(d.currentIndex, 1)
            compare(findChild(d, "profileMenuDelete").textValue, "Delete")
            compare(findChild(d, "profileMenuExport").textValue, "Export")
            d.profileFocus()            // a press on the mask closes it
            verify(!menu.visible)
            mouseClick(rowItem(d, 1), 60, 16, Qt.RightButton)
            mouseClick(findChild(d, "profileMenuDelete"))
            verify(!menu.visible)
            compare(shown(d), ["Standard|0", "B|2"])
        }

        function test_buttonsAndDialogPlace() {
            var d = makeDialog(["Standard0"])
            d.show()
            compare(d.x, Math.round((1024 - 415) / 2))
            compare(d.y, (640 - 288) / 2)
            verify(d.visible)
            ui_View.calls = []
            mouseClick(findChild(d, "profileNew"))
            compare(ui_View.callsOf("resetProfile"), ["resetProfile 1"])
            mouseClick(findChild(d, "profileImport"))
            compare(ui_View.callsOf("loadProfile"), ["loadProfile 2"])

            // Dragged by its title, it stays within the page.
            mouseDrag(d, 100, 20, -2000, -2000)
            compare(d.x, 0)
            compare(d.y, 0)
            mouseDrag(d, 100, 20, 2000, 2000)
            compare(d.x, 1024 - 415)
            compare(d.y, 640 - 288)

            var closed = 0
            d.closed.connect(function () { ++closed })
            mouseClick(findChild(d, "profileClose"))
            verify(!d.visible)
            compare(closed, 1)
        }
    }
}
