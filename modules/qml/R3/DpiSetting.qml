pragma ComponentBehavior: Bound
import QtQuick
import ".."

// DPI panel: one vertical slider per stage, the number of active stages and a reset to the
// default profile's values. It shows and edits the profile's DPI stages (session.profile.dpi);
// edits only mark them unsaved; the main page saves them.
Rectangle {
    id: dpiSetting
    width: 232
    height: 256
    color: Theme.colorBlack
    radius: 4
    border.color: Theme.colorGray1

    readonly property var stagesModel: session.profile.dpi
    // What the main page, its actions and D-Bus read by name.
    readonly property int dpiCount: stagesModel.dpiCount
    readonly property int currentDpiCount: stagesModel.currentDpiCount
    readonly property int minDPI: stagesModel.minDPI
    readonly property int maxDPI: stagesModel.maxDPI
    readonly property string sensorType: stagesModel.sensorType
    readonly property int dpiBase: stagesModel.dpiBase
    // DPI of stages 1 ... 8 as the labels show them.
    readonly property var dpiValueArray: stagesModel.values
    // The stage the mouse is on, 0-based (the session counts from 1; 0 there is "not known yet").
    readonly property int currentDPI: Math.max(0, session.dpiStage - 1)
    // Edits not saved yet (the model's).
    readonly property bool needsSave: stagesModel.needsSave
    property var dpiSettingLang: ["DPI", "DPI stages", "Reset", "", ""]
    // "1" ... the stages the profile offers (eight at most: one knob each).
    ListModel { id: stageModel }
    function listStages() {
        stageModel.clear()
        for (var n = 1; n <= Math.min(dpiCount, 8); ++n)
            stageModel.append({ "textValue": String(n) })
        showStageCount()
    }
    function showStageCount() { stageList.currentSelect = currentDpiCount - 1 }
    onDpiCountChanged: listStages()
    onCurrentDpiCountChanged: showStageCount()
    Component.onCompleted: listStages()

    function lang(i, fallback) {
        return (dpiSettingLang && i < dpiSettingLang.length) ? String(dpiSettingLang[i]) : fallback
    }

    // What the page's actions and start-up call by name.
    function init(isSendData, isRecovery) {
        if (isRecovery)
            stagesModel.defaults()
        else
            stagesModel.load(isSendData)
    }
    function saveData(isSendData) { stagesModel.save(isSendData) }
    function keepStageActive() { stagesModel.keepStageActive() }

    function closeMenu() {
        stageList.closeMenu()
    }

    Text {
        id: title
        x: 12
        y: 10
        text: dpiSetting.lang(0, "")
        color: Theme.fontColor
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontMiddleSize
        font.bold: true
    }

    Text {
        id: stageLabel
        anchors.right: stageList.left
        anchors.rightMargin: 6
        anchors.verticalCenter: stageList.verticalCenter
        text: dpiSetting.lang(1, "")
        color: Theme.colorGray3
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontMinSize
    }

    DropDownList {
        id: stageList
        objectName: "stageList"
        x: 144
        y: 8
        z: 10
        width: 48
        mdItems: stageModel
        accessibleName: dpiSetting.lang(1, "DPI stages")
        onValueChange: function (index) { dpiSetting.stagesModel.setStageCount(index + 1) }
    }

    IconButton {
        id: resetButton
        objectName: "resetButton"
        x: 202
        y: 10
        normal: Theme.imageUrl("dpiSetting", "reset.png")
        hover: Theme.imageUrl("dpiSetting", "resetHover.png")
        hint: dpiSetting.lang(2, "")
        Accessible.name: "Reset"
        onClicked: dpiSetting.stagesModel.defaults()
    }

    // Sliders of the active stages, centred; the hidden stages keep their values.
    Row {
        id: stageRow
        anchors.horizontalCenter: parent.horizontalCenter
        y: 44
        Repeater {
            id: stages
            model: 8
            delegate: Item {
                id: stage
                objectName: "dpiStage" + (index + 1)
                required property int index
                readonly property bool current: dpiSetting.currentDPI === index
                readonly property int shown: dpiSetting.dpiValueArray[index]
                // Knob position 3 ... 161.
                readonly property int position: dpiSetting.stagesModel.positions[index]
                width: 28
                height: 200
                visible: index < dpiSetting.currentDpiCount

                // The knob follows the model (a load, a reset), except while it is the one moving.
                property bool moving: false
                function knobMoved(pos, released) {
                    moving = true
                    if (released)
                        dpiSetting.stagesModel.setStagePosition(index, pos)
                    else
                        dpiSetting.stagesModel.dragStage(index, pos)
                    moving = false
                }
                onPositionChanged: if (!moving) slider.setValue(position)
                Component.onCompleted: slider.setValue(position)

                SliderButton {
                    id: slider
                    objectName: "dpiSlider" + (stage.index + 1)
                    width: 176
                    // Turned a quarter to the left: the knob's x runs bottom to top.
                    x: (stage.width - width) / 2
                    y: (176 - height) / 2
                    rotation: -90
                    colorS: stage.current ? Theme.colorOrange : Theme.colorBlue
                    onValueChange: function (pos) { stage.knobMoved(pos, false) }
                    onValueChangeDelay: function (pos) { stage.knobMoved(pos, true) }

                    // Assistive technology reads the knob position as the slider's value
                    // (writing it drags the knob there) and the DPI as its description.
                    accessibleName: "DPI " + (stage.index + 1)
                    Accessible.description: String(stage.shown)
                    // The stage the mouse is on reads as the selected one.
                    Accessible.selectable: true
                    Accessible.selected: stage.current
                }

                Text {
                    objectName: "dpiLabel" + (stage.index + 1)
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 182
                    text: String(stage.shown)
                    color: stage.current ? Theme.colorOrange : Theme.fontColor
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontMinSize
                }
            }
        }
    }

    component IconButton: Image {
        id: button
        property url normal
        property url hover
        property string hint
        signal clicked()
        source: area.containsMouse ? hover : normal
        Accessible.role: Accessible.Button
        Accessible.onPressAction: button.clicked()
        MouseArea {
            id: area
            anchors.fill: parent
            anchors.margins: -4
            hoverEnabled: true
            onClicked: button.clicked()
        }
        // The label in the page's language, shown while the pointer rests on the icon.
        Rectangle {
            visible: area.containsMouse && button.hint !== ""
            anchors.right: parent.right
            anchors.top: parent.bottom
            anchors.topMargin: 4
            z: 20
            width: hintText.width + 12
            height: hintText.height + 6
            radius: 3
            color: Theme.colorGray1
            Text {
                id: hintText
                anchors.centerIn: parent
                text: button.hint
                color: Theme.fontColor
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontMinSize
            }
        }
    }
}
