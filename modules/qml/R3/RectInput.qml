import QtQuick

// Small centred integer input (48 x 20). Enter or losing the focus ends the input; an empty text
// or a value below 1 then reads "0".
FocusScope {
    id: control
    width: 48
    height: 20

    property int maxValue: 255
    property int minValue: 0
    property alias textValue: input.text
    // The same text under the name assistive technology reads as the value.
    property alias text: input.text
    property alias txtInput: input
    property string accessibleName: ""

    // Look defaults, so the control works without the main page.
    property color fontColor: "#ffffff"
    property string fontFamily: "微软雅黑"
    property int fontSize: 12

    signal inputSignal()
    signal endInputSignal()

    function closeFocus() {
        input.focus = false
    }

    // The text after an input: "0" for empty or below 1, otherwise the number within range.
    function normalized(text) {
        var s = String(text).trim()
        var n = /^[+-]?\d+$/.test(s) ? parseInt(s, 10) : NaN
        if (isNaN(n) || n < 1)
            return "0"
        return String(Math.max(minValue, Math.min(maxValue, n)))
    }

    function endInput() {
        input.text = normalized(input.text)
        endInputSignal()
    }

    TextInput {
        id: input
        objectName: "input"
        anchors.fill: parent
        horizontalAlignment: TextInput.AlignHCenter
        verticalAlignment: TextInput.AlignVCenter
        text: "0"
        maximumLength: 4
        validator: IntValidator { bottom: control.minValue; top: control.maxValue }
        color: control.fontColor
        selectionColor: "#cf3e00"
        selectedTextColor: "#ffffff"
        font.family: control.fontFamily
        font.pixelSize: control.fontSize
        selectByMouse: true
        clip: true
        activeFocusOnTab: true

        Accessible.role: Accessible.EditableText
        Accessible.name: control.accessibleName
        Accessible.description: text
        // Pressing it confirms the text as Enter does.
        Accessible.onPressAction: input.activeFocus ? (input.focus = false) : control.endInput()

        onActiveFocusChanged: {
            if (activeFocus) {
                selectAll()
                control.inputSignal()
            } else {
                control.endInput()
            }
        }
        Keys.onReturnPressed: input.focus = false
        Keys.onEnterPressed: input.focus = false
    }

    // Numeric twin for assistive technology, which cannot type into a text field of this
    // toolkit version: writing its value enters that number as if typed and confirmed.
    Item {
        id: valueAccess
        width: 0
        height: 0
        property real value: 0
        readonly property real minimumValue: control.minValue
        readonly property real maximumValue: control.maxValue
        readonly property real stepSize: 1
        property bool syncing: false
        Accessible.role: Accessible.SpinBox
        Accessible.name: control.accessibleName
        Accessible.description: input.text

        function sync() {
            syncing = true
            value = Number(input.text) || 0
            syncing = false
        }
        onValueChanged: {
            if (syncing)
                return
            control.inputSignal()
            input.text = String(Math.round(value))
            control.endInput()
            sync()
        }
        Connections {
            target: input
            function onTextChanged() { valueAccess.sync() }
        }
        Component.onCompleted: sync()
    }
}
