pragma ComponentBehavior: Bound
import QtQuick
import ".."
import "keyFunctions.js" as K

// Macro function: which macro, the way to the macro editor, and how the macro plays.
Column {
    id: panel
    required property var texts
    required property var macroNames
    required property int playMode
    signal macroChosen(string name)
    signal playModeChosen(int mode)
    signal editorRequested()

    function lang(i) {
        return K.text(panel.texts, i)
    }
    // The drop-down shows name, also one that is not in the list.
    function showMacro(name) {
        macroDrop.currentSelect = panel.macroNames.indexOf(name)
        macroDrop.textValue = name
    }
    function closeMenu() {
        macroDrop.closeMenu()
    }

    spacing: 12
    Row {
        spacing: 16
        z: 2
        DropDownList {
            id: macroDrop
            objectName: "keyAssignMacroList"
            width: 200
            accessibleName: panel.lang(15) !== "" ? panel.lang(15) : "Macro Function"
            mdItems: panel.macroNames
            onValueChange: function (i) {
                if (panel.macroNames[i] !== undefined)
                    panel.macroChosen(panel.macroNames[i])
            }
        }
        KeyAssignButton {
            objectName: "keyAssignMacroEditor"
            width: 120
            text: panel.lang(16)
            accessibleName: panel.lang(16) !== "" ? panel.lang(16) : "Macro Editor"
            onClicked: panel.editorRequested()
        }
    }
    Text {
        text: panel.lang(59)
        color: Theme.colorGray3
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontNormalSize
    }
    Repeater {
        model: 3
        delegate: RadioButton {
            id: modeButton
            required property int modelData
            objectName: "keyAssignPlayMode" + modelData
            textValue: panel.lang(K.playModeTexts[modelData])
            index: modelData
            isSelect: panel.playMode === modelData
            onBtnClick: function (i) {
                panel.playModeChosen(i)
                modeButton.isSelect = Qt.binding(function () { return panel.playMode === modeButton.modelData })
            }
        }
    }
}
