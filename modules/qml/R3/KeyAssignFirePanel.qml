pragma ComponentBehavior: Bound
import QtQuick
import ".."
import "keyFunctions.js" as K

// Fire function: the key fired, its rate and how many times (or endless).
Column {
    id: panel
    required property var texts
    // The key's text while the dialog holds a fire function, else "".
    required property string keyText
    // Waiting for the fire key.
    required property bool waiting
    required property string rateText
    signal captureRequested()
    signal rateMoved(real x)
    signal timesEntered(string text)
    // The box reports a click before it toggles itself.
    signal endlessClicked(bool wasTicked)

    function lang(i) {
        return K.text(panel.texts, i)
    }
    // The knob of the rate panel at position x.
    function placeKnob(x) {
        if (rateSlider.sliderControl)
            rateSlider.sliderControl.setValue(x)
    }
    function showTimes(text, endless) {
        if (endless !== undefined)
            endlessBox.isSelect = endless
        timesInput.textValue = text
    }
    function closeMenu() {
        rateSlider.closeMenu()
    }
    function closeFocus() {
        timesInput.closeFocus()
    }

    spacing: 16
    KeyAssignFieldRow {
        label: panel.lang(8)
        KeyAssignKeyField {
            objectName: "keyAssignFireKey"
            width: 200
            accessibleName: panel.lang(8) !== "" ? panel.lang(8) : "Key Value"
            waiting: panel.waiting
            shownText: panel.keyText
            promptText: panel.lang(9)
            onClicked: panel.captureRequested()
        }
    }
    KeyAssignFieldRow {
        label: panel.lang(10)
        z: 2
        DropDownSlider {
            id: rateSlider
            objectName: "keyAssignRate"
            width: 200
            accessibleName: panel.lang(10) !== "" ? panel.lang(10) : "Rate"
            textValue: panel.rateText
            onValueChange: function (x) { panel.rateMoved(x) }
        }
    }
    KeyAssignFieldRow {
        label: panel.lang(11)
        Row {
            spacing: 16
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 56
                height: 28
                radius: 3
                color: Theme.colorBlack
                border.color: timesInput.txtInput.activeFocus ? Theme.colorOrange : Theme.colorGray1
                RectInput {
                    id: timesInput
                    objectName: "keyAssignTimes"
                    anchors.centerIn: parent
                    accessibleName: panel.lang(11) !== "" ? panel.lang(11) : "Times"
                    minValue: 0
                    maxValue: 255
                    onEndInputSignal: panel.timesEntered(timesInput.textValue)
                }
            }
            CheckBox {
                id: endlessBox
                objectName: "keyAssignEndless"
                anchors.verticalCenter: parent.verticalCenter
                textValue: panel.lang(12)
                isSelect: true
                onBtnClick: function (i) { panel.endlessClicked(endlessBox.isSelect) }
            }
        }
    }
}
