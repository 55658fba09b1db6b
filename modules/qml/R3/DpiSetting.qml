pragma ComponentBehavior: Bound
import QtQuick
import "dpiRules.js" as Rules
import "storedValues.js" as Stored
import ".."

// DPI panel: one vertical slider per stage, the number of active stages and a reset to the
// default profile's values. Edits only mark the panel unsaved; the main page saves it.
Rectangle {
    id: dpiSetting
    width: 232
    height: 256
    color: Theme.colorBlack
    radius: 4
    border.color: Theme.colorGray1

    property bool isSave: false
    property int dpiCount: Rules.factory.dpiCount
    property int currentDpiCount: Rules.factory.currentDpiCount
    property int minDPI: Rules.factory.minDPI
    property int maxDPI: Rules.factory.maxDPI
    property string sensorType: Rules.factory.sensorType
    property int dpiBase: Rules.factory.dpiBase
    // DPI of stages 1 ... 8 as the labels show them.
    property var dpiValueArray: Rules.factory.dpiValueArray.slice()
    property int currentDPI: 0
    property var dpiSettingLang: ["DPI", "DPI stages", "Reset", "", ""]

    function lang(i, fallback) {
        return (dpiSettingLang && i < dpiSettingLang.length) ? String(dpiSettingLang[i]) : fallback
    }

    function init(isSendData, isRecovery) {
        if (!isRecovery) {
            dpiCount = Math.max(1, Rules.toInt(ui_View.getData("mouse/dpiCount", false),
                                               Rules.factory.dpiCount))
            currentDpiCount = Rules.clamp(
                Rules.toInt(ui_View.getData("mouse/currentDpiCount", false),
                            Rules.factory.currentDpiCount), 1, Math.min(dpiCount, 8))
            var r = Rules.range(ui_View.getGlobalData("mouse/minDPI"),
                                ui_View.getGlobalData("mouse/maxDPI"),
                                ui_View.getGlobalData("mouse/dpiBase"))
            minDPI = r.minDPI
            maxDPI = r.maxDPI
            dpiBase = r.dpiBase
            var sensor = ui_View.getGlobalData("mouse/sensorType")
            sensorType = (sensor === undefined || sensor === null || String(sensor) === "")
                    ? Rules.factory.sensorType : String(sensor)
        }
        var stored = Rules.stageValues(ui_View.getDataList("mouse/dpiValueArray", isRecovery))
        // A profile offering more stages than the panel has leaves the panel as it is.
        if (dpiCount > 8)
            return
        if (!isRecovery) {
            stageModel.clear()
            for (var n = 1; n <= dpiCount; ++n)
                stageModel.append({ "textValue": String(n) })
            stageList.currentSelect = currentDpiCount - 1
        }
        for (var i = 0; i < 8; ++i)
            stages.itemAt(i).load(stored[i])
        if (isSendData)
            saveData(true)
    }

    function saveData(isSendData) {
        var values = dpiValueArray.slice()
        ui_View.setDataList("mouse/dpiValueArray", values)
        ui_View.setData("mouse/currentDpiCount", currentDpiCount)
        if (isSendData) {
            ui_View.mouseSetDpi(currentDpiCount, sensorType, values)
            keepStageActive()
        }
    }

    // The mouse on a stage the profile does not have (fewer stages than before, or a profile
    // from elsewhere) goes to its last active stage: a stage beyond the count has no DPI.
    function keepStageActive() {
        if (currentDPI < currentDpiCount)
            return
        ui_View.mouseSetCurrentDPI(currentDpiCount)
        currentDPI = currentDpiCount - 1
    }

    function closeMenu() {
        stageList.closeMenu()
    }

    // Unsaved means different from the current profile: an edit back to the stored values, or
    // one that changes nothing, leaves nothing to save.
    function differsFromProfile() {
        return !Stored.sameNumbers(ui_View.getDataList("mouse/dpiValueArray", false), dpiValueArray)
                || Rules.toInt(ui_View.getData("mouse/currentDpiCount", false), null) !== currentDpiCount
    }
    function edited() {
        isSave = differsFromProfile()
    }

    // The stage count chosen in the list.
    function chooseStages(n) {
        currentDpiCount = Rules.clamp(n, 1, 8)
        edited()
    }

    function setStageValue(i, value) {
        if (dpiValueArray[i] === value)
            return
        var values = dpiValueArray.slice()
        values[i] = value
        dpiValueArray = values
    }

    // Reset to the default profile's values; the counts stay.
    function recover() {
        init(false, true)
        edited()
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

    ListModel {
        id: stageModel
        Component.onCompleted: {
            for (var n = 1; n <= 8; ++n)
                append({ "textValue": String(n) })
        }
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
        onValueChange: function (index) { dpiSetting.chooseStages(index + 1) }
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
        onClicked: dpiSetting.recover()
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
                property int position: Rules.minPos
                width: 28
                height: 200
                visible: index < dpiSetting.currentDpiCount

                // Sets the knob without a signal and shows the position's DPI.
                function place(pos) {
                    position = Rules.clamp(pos, Rules.minPos, Rules.maxPos)
                    slider.setValue(position)
                    show(position)
                }
                // A loaded value keeps its own DPI (rounded down to the step, within the range):
                // where one knob step spans more than one DPI step the knob's own DPI differs,
                // and a save would otherwise change stages the user never touched.
                function load(value) {
                    position = Rules.clamp(Rules.dpiToPos(value, dpiSetting.minDPI, dpiSetting.maxDPI),
                                           Rules.minPos, Rules.maxPos)
                    slider.setValue(position)
                    dpiSetting.setStageValue(index, Rules.loadedDpi(value, dpiSetting.minDPI,
                                                                    dpiSetting.maxDPI, dpiSetting.dpiBase))
                }
                function show(pos) {
                    position = Rules.clamp(pos, Rules.minPos, Rules.maxPos)
                    dpiSetting.setStageValue(index, Rules.posToDpi(position, dpiSetting.minDPI,
                                                                   dpiSetting.maxDPI, dpiSetting.dpiBase))
                }

                SliderButton {
                    id: slider
                    objectName: "dpiSlider" + (stage.index + 1)
                    width: 176
                    // Turned a quarter to the left: the knob's x runs bottom to top.
                    x: (stage.width - width) / 2
                    y: (176 - height) / 2
                    rotation: -90
                    colorS: stage.current ? Theme.colorOrange : Theme.colorBlue
                    onValueChange: function (pos) { stage.show(pos) }
                    onValueChangeDelay: function (pos) {
                        stage.show(pos)
                        dpiSetting.edited()
                    }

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
