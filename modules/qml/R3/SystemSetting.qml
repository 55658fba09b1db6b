pragma ComponentBehavior: Bound
import QtQuick
import ".."

// Desktop pointer settings: pointer speed, double-click speed and wheel lines. Every change is
// stored in the current profile and applied at once; there is nothing to save later.
Item {
    id: dialog
    width: 416
    height: 312
    visible: false

    property var systemSettingLang: ["System Setting", "Mouse Speed", "Double Click Speed", "Slow",
        "Fast", "Scroll Speed", "Number of Rows", "Scroll one Screen", "", "", "", "", "", "", ""]

    // The current profile's pointer settings: the dialog shows them and hands them its edits.
    readonly property var pointer: session.profile.pointer

    signal closed()

    function lang(i) {
        var t = systemSettingLang ? systemSettingLang[i] : undefined
        return (t === undefined || t === null) ? "" : String(t)
    }

    function show() {
        var pageWidth = parent ? parent.width : 1024
        var pageHeight = parent ? parent.height : 640
        x = Math.round((pageWidth - width) / 2)
        y = Math.round((pageHeight - height) / 2)
        visible = true
    }

    function close() {
        systemSettingFocus()
        visible = false
        closed()
    }

    function systemSettingFocus() {
        linesInput.focus = false
    }

    function speedIndex(position) {
        return pointer.speedIndex(position)
    }

    // The profile's values (isRecovery: the factory profile's), stored and applied when asked.
    function init(isSendData, isRecovery) {
        if (isRecovery)
            pointer.defaults()
        else
            pointer.load(isSendData)
    }

    function showValues() {
        speedSlider.setValue(pointer.speedPosition)
        doubleSlider.setValue(pointer.doublePosition)
        screenRadio.isSelect = pointer.screen
        linesRadio.isSelect = !pointer.screen
        linesInput.text = String(pointer.lines)
    }

    function endLinesInput() {
        pointer.setLinesText(linesInput.text)
    }

    Connections {
        target: dialog.pointer
        function onValuesChanged() { dialog.showValues() }
    }
    Component.onCompleted: showValues()

    Accessible.role: Accessible.Dialog
    Accessible.name: lang(0)

    Rectangle {
        anchors.fill: parent
        color: Theme.colorGray0
    }

    // Dragging any free area moves the dialog within the page; a press takes the field's focus.
    MouseArea {
        id: dragArea
        anchors.fill: parent
        property point pressPoint
        onPressed: function (mouse) {
            dialog.systemSettingFocus()
            pressPoint = Qt.point(mouse.x, mouse.y)
        }
        onPositionChanged: function (mouse) {
            if (!pressed || !dialog.parent)
                return
            var nx = dialog.x + mouse.x - pressPoint.x
            var ny = dialog.y + mouse.y - pressPoint.y
            dialog.x = Math.max(0, Math.min(dialog.parent.width - dialog.width, nx))
            dialog.y = Math.max(0, Math.min(dialog.parent.height - dialog.height, ny))
        }
    }

    Rectangle {
        id: titleBar
        width: parent.width
        height: 40
        color: Theme.colorBlack
        Text {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            text: dialog.lang(0)
            color: Theme.fontColor
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontMiddleSize
        }
        ImageButton {
            id: closeButton
            objectName: "systemSettingClose"
            x: parent.width - 16 - width
            anchors.verticalCenter: parent.verticalCenter
            accessibleName: "Close"
            normal: Theme.imageUrl("mouseRate", "close.png")
            hover: Theme.imageUrl("mouseRate", "closeHover.png")
            onClicked: dialog.close()
        }
        ImageButton {
            id: resetButton
            objectName: "systemSettingReset"
            x: closeButton.x - 8 - width
            anchors.verticalCenter: parent.verticalCenter
            accessibleName: "Reset"
            normal: Theme.imageUrl("mouseRate", "reset.png")
            hover: Theme.imageUrl("mouseRate", "resetHover.png")
            onClicked: dialog.pointer.defaults()
        }
    }
    Rectangle {
        y: 40
        width: parent.width
        height: 1
        color: Theme.colorOrange
    }

    SpeedSection {
        y: 41
        label: dialog.lang(1)
        SliderButton {
            id: speedSlider
            objectName: "speedSlider"
            width: 352
            accessibleName: dialog.lang(1)
            colorOrange: Theme.colorOrange
            colorGray1: Theme.colorGray1
            onValueChangeDelay: dialog.pointer.setSpeedPosition(Math.round(knobX))
        }
    }
    Separator { y: 131 }
    SpeedSection {
        y: 132
        label: dialog.lang(2)
        SliderButton {
            id: doubleSlider
            objectName: "doubleSlider"
            width: 352
            accessibleName: dialog.lang(2)
            colorOrange: Theme.colorOrange
            colorGray1: Theme.colorGray1
            onValueChangeDelay: dialog.pointer.setDoublePosition(Math.round(knobX))
        }
    }
    Separator { y: 222 }

    Item {
        y: 223
        width: parent.width
        height: dialog.height - y
        Text {
            x: 32
            y: 12
            text: dialog.lang(5)
            color: Theme.fontColor
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontNormalSize
        }
        RadioButton {
            id: linesRadio
            objectName: "linesRadio"
            x: 32
            y: 46
            index: 0
            textValue: dialog.lang(6)
            colorGray3: Theme.colorGray3
            colorOrange: Theme.colorOrange
            fontColor: Theme.fontColor
            fontFamily: Theme.fontFamily
            onBtnClick: dialog.pointer.chooseLines(false)
        }
        Rectangle {
            x: linesRadio.x + linesRadio.width + 12
            anchors.verticalCenter: linesRadio.verticalCenter
            width: 32
            height: 16
            color: "transparent"
            border.width: 1
            border.color: Theme.colorGray1
            TextInput {
                id: linesInput
                objectName: "linesInput"
                anchors.fill: parent
                horizontalAlignment: TextInput.AlignHCenter
                verticalAlignment: TextInput.AlignVCenter
                text: "1"
                maximumLength: 3
                validator: IntValidator { bottom: 1; top: 100 }
                color: Theme.fontColor
                selectionColor: Theme.colorOrange
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontMinSize
                selectByMouse: true
                clip: true
                onActiveFocusChanged: if (!activeFocus) dialog.endLinesInput()
                Keys.onReturnPressed: focus = false
                Keys.onEnterPressed: focus = false
                Accessible.role: Accessible.EditableText
                Accessible.name: dialog.lang(6)
                Accessible.description: text
            }
            // The field as a number for assistive technology, which cannot type into it:
            // writing the value enters that number as if typed and confirmed.
            Item {
                id: linesValue
                objectName: "linesValue"
                property real value: 1
                readonly property real minimumValue: 1
                readonly property real maximumValue: 100
                readonly property real stepSize: 1
                property bool syncing: false
                Accessible.role: Accessible.SpinBox
                Accessible.name: dialog.lang(6)
                Accessible.description: linesInput.text
                function sync() {
                    syncing = true
                    value = Number(linesInput.text) || 1
                    syncing = false
                }
                onValueChanged: {
                    if (syncing)
                        return
                    linesInput.text = String(Math.round(value))
                    dialog.endLinesInput()
                    sync()
                }
                Connections {
                    target: linesInput
                    function onTextChanged() { linesValue.sync() }
                }
            }
        }
        RadioButton {
            id: screenRadio
            objectName: "screenRadio"
            x: 232
            y: 46
            index: 1
            textValue: dialog.lang(7)
            colorGray3: Theme.colorGray3
            colorOrange: Theme.colorOrange
            fontColor: Theme.fontColor
            fontFamily: Theme.fontFamily
            onBtnClick: dialog.pointer.chooseLines(true)
        }
    }

    // Label, a 352 px slider placed into its slot, and the "Slow" / "Fast" ends under it.
    component SpeedSection: Item {
        id: section
        property string label
        default property alias content: slot.data
        width: dialog.width
        height: 90
        Text {
            x: 32
            y: 12
            text: section.label
            color: Theme.fontColor
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontNormalSize
        }
        Item {
            id: slot
            x: 32
            y: 40
            width: 352
            height: 12
        }
        Text {
            x: 32
            y: 60
            text: dialog.lang(3)
            color: Theme.colorGray2
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontMinSize
        }
        Text {
            x: 32 + 352 - width
            y: 60
            text: dialog.lang(4)
            color: Theme.colorGray2
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontMinSize
        }
    }

    component Separator: Rectangle {
        x: 16
        width: 384
        height: 1
        color: Theme.colorBlack
    }

    component ImageButton: Image {
        id: button
        property url normal
        property url hover
        property string accessibleName
        signal clicked()
        source: area.containsMouse ? hover : normal
        Accessible.role: Accessible.Button
        Accessible.name: accessibleName
        Accessible.onPressAction: clicked()
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            onClicked: button.clicked()
        }
    }
}
