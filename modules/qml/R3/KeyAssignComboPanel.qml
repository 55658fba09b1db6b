pragma ComponentBehavior: Bound
import QtQuick
import "keyFunctions.js" as K

// Key combination: capture it, then confirm or cancel.
Column {
    id: panel
    required property var texts
    required property bool waiting
    required property string comboText
    signal captureRequested()
    signal confirmed()
    signal cancelled()

    function lang(i) {
        return K.text(panel.texts, i)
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
