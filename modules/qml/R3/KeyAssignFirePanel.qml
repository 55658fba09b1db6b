pragma ComponentBehavior: Bound
import QtQuick
import ".."
import "keyFunctions.js" as K

// Fire function: the key fired, its rate and how many times (or endless). The panel keeps the
// rate and times fields; the dialog's fire function follows what the user changes in them.
Column {
    id: panel
    required property var texts
    // The key's text while the dialog holds a fire function, else "".
    required property string keyText
    // Waiting for the fire key.
    required property bool waiting

    // Rate in ms (1 ... 255) and times (0: endless).
    property int rate: 10
    property string rateText: "10ms"
    property int times: 0
    property bool endless: true

    signal captureRequested()
    // The user changed the rate or the times.
    signal rateEdited(int rate)
    signal timesEdited(int times)

    function lang(i) {
        return K.text(panel.texts, i)
    }
    // The fields show a fire function's rate and times.
    function setRate(rate) {
        panel.rate = rate
        panel.rateText = rate + "MS"
        panel.placeKnob(rate - 1)
    }
    function setTimes(t) {
        panel.times = t
        panel.endless = (t === 0)
        panel.showTimes(String(t), panel.endless)
    }
    function moveRate(x) {
        var rate = Math.max(1, Math.min(255, Math.round(x) + 1))
        panel.rate = rate
        panel.rateText = rate + "MS"
        panel.rateEdited(rate)
    }
    function enterTimes(textValue) {
        var t = parseInt(textValue, 10)
        t = isNaN(t) ? 0 : Math.max(0, Math.min(255, t))
        panel.setTimes(t)
        panel.timesEdited(t)
    }
    // The box reports a click before it toggles itself. Times 0 is endless on the mouse: an
    // unticked box gets the smallest count.
    function clickEndless(wasTicked) {
        panel.endless = !wasTicked
        panel.times = wasTicked ? 1 : 0
        panel.showTimes(String(panel.times))
        panel.timesEdited(panel.times)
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
            onValueChange: function (x) { panel.moveRate(x) }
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
                    onEndInputSignal: panel.enterTimes(timesInput.textValue)
                }
            }
            CheckBox {
                id: endlessBox
                objectName: "keyAssignEndless"
                anchors.verticalCenter: parent.verticalCenter
                textValue: panel.lang(12)
                isSelect: true
                onBtnClick: function (i) { panel.clickEndless(endlessBox.isSelect) }
            }
        }
    }
}
