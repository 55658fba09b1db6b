pragma ComponentBehavior: Bound
import QtQuick
import "../../common"
import ".."
import "../.."

// The macro editor's record controls: Record / Stop, whether pauses are kept, and the repeat
// count ("Times"). It shows the editor's state and tells it what the user did.
Row {
    id: bar
    height: 28
    spacing: 16

    // Texts: record, stop, keep pauses, times.
    required property string recordText
    required property string stopText
    required property string delayText
    required property string timesLabel
    // Recording is running.
    required property bool recording

    property alias timesText: timesInput.textValue
    property alias isDelay: delayBox.isSelect

    signal recordClicked()
    signal timesEditing()
    signal timesEdited()

    function closeTimesFocus() {
        timesInput.closeFocus()
    }

    TextButton {
        objectName: "macroRecord"
        width: 128
        textValue: bar.recording ? bar.stopText : bar.recordText
        normalColor: bar.recording ? Theme.colorOrange : Theme.colorBlue
        height: 28
        onClicked: bar.recordClicked()
    }

    // Whether recording keeps the pauses between keys.
    CheckBox {
        id: delayBox
        objectName: "macroDelayCheck"
        anchors.verticalCenter: parent.verticalCenter
        textValue: bar.delayText
        fontFamily: Theme.fontFamily
        fontSize: Theme.fontNormalSize
    }

    Item {
        width: timesLabel.width + 8 + 56
        height: 28
        Text {
            id: timesLabel
            anchors.verticalCenter: parent.verticalCenter
            text: bar.timesLabel
            color: Theme.fontColor
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontNormalSize
        }
        Rectangle {
            x: timesLabel.width + 8
            anchors.verticalCenter: parent.verticalCenter
            width: 56
            height: 22
            color: Theme.colorBlack
            border.color: timesInput.txtInput.activeFocus ? Theme.colorOrange : Theme.colorGray1
            RectInput {
                id: timesInput
                objectName: "macroTimes"
                anchors.centerIn: parent
                minValue: 1
                maxValue: 65535
                textValue: "1"
                accessibleName: bar.timesLabel
                onInputSignal: bar.timesEditing()
                onEndInputSignal: bar.timesEdited()
            }
        }
    }
}
