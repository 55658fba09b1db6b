pragma ComponentBehavior: Bound
import QtQuick
import "keyFunctions.js" as K

// Key combination: capture it, then confirm or cancel. The panel keeps the combination being
// captured and its text.
Column {
    id: panel
    required property var texts
    required property bool waiting
    property var combo: ({ bits: 0, first: 0, second: 0 })
    property string comboText: ""
    signal captureRequested()
    signal confirmed()
    signal cancelled()

    function lang(i) {
        return K.text(panel.texts, i)
    }
    // Shows the combination of entry `codes` with its label; another function shows none.
    function show(codes, label) {
        var isCombo = codes[0] === K.TYPE_COMBO
        panel.combo = isCombo ? { bits: codes[1], first: codes[2], second: codes[3] }
                              : { bits: 0, first: 0, second: 0 }
        panel.comboText = isCombo ? label : ""
    }
    function clear() {
        panel.show([], "")
    }
    // A key pressed during capture joins the combination, when it still has room for it.
    function addKey(code, name) {
        var next = K.addComboKey(panel.combo, code)
        if (!next)
            return
        panel.combo = next
        panel.comboText = panel.comboText === "" ? name : panel.comboText + "+" + name
    }
    // The entry's codes of the captured combination; null while it holds no key.
    function chosenCodes() {
        var c = panel.combo
        return (c.bits !== 0 || c.first !== 0) ? [K.TYPE_COMBO, c.bits, c.first, c.second] : null
    }

    spacing: 16
    KeyAssignKeyField {
        objectName: "keyAssignCombo"
        width: panel.width
        accessibleName: panel.lang(9) !== "" ? panel.lang(9) : "Click Input"
        waiting: panel.waiting
        shownText: panel.comboText
        promptText: panel.lang(9)
        onClicked: panel.captureRequested()
    }
    Row {
        spacing: 16
        KeyAssignButton {
            objectName: "keyAssignComboOk"
            text: panel.lang(57)
            accessibleName: panel.lang(57) !== "" ? panel.lang(57) : "OK"
            onClicked: panel.confirmed()
        }
        KeyAssignButton {
            objectName: "keyAssignComboCancel"
            text: panel.lang(58)
            accessibleName: panel.lang(58) !== "" ? panel.lang(58) : "Cancel"
            onClicked: panel.cancelled()
        }
    }
}
