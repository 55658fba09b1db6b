pragma ComponentBehavior: Bound
import QtQuick
import "keyFunctions.js" as K

// The fixed functions of a category, two columns; the one the button has is selected.
Grid {
    id: choiceGrid
    // Choices of the category: { text, codes }.
    required property var choices
    // The dialog's current codes.
    required property var codes
    required property var texts
    signal chosen(var codes)

    columns: 2
    columnSpacing: 16
    rowSpacing: 14
    visible: choices.length > 0
    Repeater {
        model: choiceGrid.choices
        onItemAdded: choiceGrid.forceLayout()
        delegate: RadioButton {
            id: choice
            required property var modelData
            objectName: "keyAssignChoice" + modelData.text
            width: 168
            textValue: K.text(choiceGrid.texts, modelData.text)
            index: modelData.text
            isSelect: K.sameCodes(choiceGrid.codes, modelData.codes)
            onBtnClick: function (i) {
                choiceGrid.chosen(choice.modelData.codes)
                choice.isSelect = Qt.binding(function () { return K.sameCodes(choiceGrid.codes, choice.modelData.codes) })
            }
        }
    }
}
