import QtQuick
import QtTest
import "qrc:/modules/qml/basic"

Item {
    id: top

    KeyCodeString { id: names }

    TestCase {
        name: "KeyCodeString"

        function init() {
            ui_View.reset()
        }

        function test_vocabularyShape() {
            compare(names.keyCode.length, 133)
            compare(names.keyCodeStr.length, 133)
            // Codes rise strictly, so every code has exactly one place.
            for (var i = 1; i < names.keyCode.length; ++i)
                verify(names.keyCode[i] > names.keyCode[i - 1], "code order at " + i)
        }

        function test_codeToName_data() {
            return [
                { tag: "first letter", code: 0x04, name: "A" },
                { tag: "last letter", code: 0x1D, name: "Z" },
                { tag: "digit one", code: 0x1E, name: "1" },
                { tag: "digit zero", code: 0x27, name: "0" },
                { tag: "space", code: 0x2C, name: "Space" },
                { tag: "backslash", code: 0x31, name: "\\" },
                { tag: "non-US backslash", code: 0x32, name: "\\" },
                { tag: "grave", code: 0x35, name: "`" },
                { tag: "F12", code: 0x45, name: "F12" },
                { tag: "right arrow", code: 0x4F, name: "►" },
                { tag: "up arrow", code: 0x52, name: "▲" },
                { tag: "keypad enter", code: 0x58, name: "KPEnter" },
                { tag: "keypad dot", code: 0x63, name: "KP." },
                { tag: "F24", code: 0x73, name: "F24" },
                { tag: "keypad comma", code: 0x85, name: "Keypad" },
                { tag: "Intl5", code: 0x8B, name: "Intl5" },
                { tag: "Lang2", code: 0x91, name: "Lang2" },
                { tag: "left ctrl", code: 0xE0, name: "LCtrl" },
                { tag: "right win", code: 0xE7, name: "RWin" },
                { tag: "middle button", code: 0xF2, name: "MS-M" },
                { tag: "button 5", code: 0xF4, name: "MS-B5" },
                { tag: "gap 0x86", code: 0x86, name: "" },
                { tag: "below table", code: 0x00, name: "" },
                { tag: "gap 0x74", code: 0x74, name: "" },
                { tag: "gap 0xE8", code: 0xE8, name: "" },
                { tag: "beyond mouse codes", code: 0xF5, name: "" },
                { tag: "undefined", code: undefined, name: "" },
                // Codes are numbers: nothing that only converts to one names a key.
                { tag: "decimal text", code: "4", name: "" },
                { tag: "hex text", code: "0x04", name: "" },
                { tag: "list", code: [4], name: "" },
                { tag: "empty text", code: "", name: "" },
                { tag: "true", code: true, name: "" }
            ]
        }
        function test_codeToName(data) {
            compare(names.keycodeTostr(data.code), data.name)
        }

        function test_nameToCode_data() {
            return [
                { tag: "A", name: "A", code: 0x04 },
                { tag: "lower case is unknown", name: "a", code: 0 },
                { tag: "KPEnter", name: "KPEnter", code: 0x58 },
                { tag: "backslash takes the first code", name: "\\", code: 0x31 },
                { tag: "no trimming", name: " A", code: 0 },
                { tag: "mouse button 4", name: "MS-B4", code: 0xF3 },
                { tag: "down arrow", name: "▼", code: 0x51 },
                { tag: "empty", name: "", code: 0 }
            ]
        }
        function test_nameToCode(data) {
            compare(names.strTokeycode(data.name), data.code)
        }

        // A language table replaces the names; an empty one leaves no names at all.
        function test_replacedNames() {
            var saved = names.keyCodeStr
            var german = saved.slice()
            german[0] = "Ä"
            names.keyCodeStr = german
            compare(names.keycodeTostr(0x04), "Ä")
            compare(names.strTokeycode("A"), 0)     // a macro recorded under the old name
            compare(names.strTokeycode("Ä"), 0x04)

            names.keyCodeStr = []
            compare(names.keycodeTostr(0x04), "")
            compare(names.keycodeTostr(0xF0), "")
            compare(names.strTokeycode("A"), 0)
            compare(names.strTokeycode(""), 0)

            names.keyCodeStr = undefined
            compare(names.keycodeTostr(0x04), "")
            compare(names.strTokeycode("A"), 0)
            names.keyCodeStr = saved
        }

        // Through the main page: the table comes from the controller as a string list.
        function test_mainPageLoadsTheLanguageTable() {
            var list = []
            for (var i = 0; i < 133; ++i)
                list.push("k" + i)
            ui_View.langs = { "keyCode": list }
            var page = createTemporaryObject(Qt.createComponent("qrc:/modules/qml/main.qml"), top)
            page.initUI()
            compare(findKeyNames(page).keycodeTostr(0x05), "k1")
            compare(findKeyNames(page).strTokeycode("k132"), 0xF4)

            ui_View.langs = { "keyCode": [] }
            var empty = createTemporaryObject(Qt.createComponent("qrc:/modules/qml/main.qml"), top)
            empty.initUI()
            compare(findKeyNames(empty).keycodeTostr(0x04), "")
        }

        // The page's vocabulary object (an id of the page, so found among its objects).
        function findKeyNames(page) {
            for (var i = 0; i < page.data.length; ++i) {
                var o = page.data[i]
                if (o && typeof o.keycodeTostr === "function" && typeof o.strTokeycode === "function")
                    return o
            }
            return null
        }
    }
}
