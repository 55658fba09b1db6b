pragma ComponentBehavior: Bound
import QtQuick
import ".."
import "gunRules.js" as Rules

// The slot on show and the firing of its gun: the slot's drop-down, the gun's picture, the fire
// period, the shots and whether they are endless.
GunPanel {
    id: firePanel
    required property var texts
    required property string shownImage
    required property string shownName
    // The slot (0, 1, 2) on show.
    property alias currentSlot: slotList.currentSelect
    signal slotChosen(int k)
    signal periodChosen(int period)
    signal timesChosen(string value)

    function lang(i) {
        var t = firePanel.texts ? firePanel.texts[i] : undefined
        return (t === undefined || t === null) ? "" : String(t)
    }
    function show(period, times) {
        rateSlider.setValue(Rules.periodRatio(period))
        timesInput.textValue = times
        // The box always tells whether this gun's compensation is endless.
        endness.isSelect = times === "0"
    }
    function closeMenus() {
        slotList.closeMenu()
        rateSlider.closeMenu()
    }
    function closeFocus() {
        timesInput.closeFocus()
    }
    function timesEntered() {
        var value = Rules.cleanNumber(timesInput.textValue, 0, Rules.timesMax, 0)
        timesInput.textValue = value
        firePanel.timesChosen(value)
        endness.isSelect = value === "0"
    }
    function endnessClicked() {
        // Reported before the box toggles: unchecked now means it is being ticked.
        // Shots 0 is endless on the mouse: an unticked box gets the smallest count.
        var value = !endness.isSelect ? "0" : "1"
        timesInput.textValue = value
        firePanel.timesChosen(value)
    }

    Column {
        x: 12
        y: 36
        width: parent.width - 24
        spacing: 10

        GunLabel { text: firePanel.lang(2) }
        DropDownList {
            id: slotList
            objectName: "gunSlot"
            width: 120
            z: 2
            mdItems: [firePanel.lang(1) + "1", firePanel.lang(1) + "2", firePanel.lang(1) + "3"]
            accessibleName: firePanel.lang(2)
            colorGray0: Theme.colorGray0
            colorGray1: Theme.colorGray1
            colorOrange: Theme.colorOrange
            fontColor: Theme.fontColor
            fontFamily: Theme.fontFamily
            onBtnClick: rateSlider.closeMenu()
            onValueChange: function (index) { firePanel.slotChosen(index) }
        }

        // The gun of the slot on show.
        Rectangle {
            width: parent.width
            height: 92
            radius: 4
            color: Theme.colorGray0
            border.color: Theme.colorGray1
            Image {
                objectName: "gunPreview"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 6
                width: 156
                height: 52
                fillMode: Image.PreserveAspectFit
                smooth: true
                source: firePanel.shownImage
            }
            Text {
                objectName: "gunPreviewName"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 64
                width: parent.width - 12
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: firePanel.shownName
                color: Theme.fontColor
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontNormalSize
            }
        }

        GunLabel { text: firePanel.lang(7) }
        DropDownSlider {
            id: rateSlider
            objectName: "gunRate"
            width: 120
            z: 1
            accessibleName: firePanel.lang(7)
            colorGray0: Theme.colorGray0
            colorGray1: Theme.colorGray1
            colorOrange: Theme.colorOrange
            fontColor: Theme.fontColor
            fontFamily: Theme.fontFamily
            onBtnClick: slotList.closeMenu()
            onValueChange: function (x) { rateSlider.textValue = Rules.periodText(x) }
            // Drag releases and track clicks both end here.
            onValueChangeDelay: firePanel.periodChosen(Rules.periodFromText(rateSlider.textValue))
        }

        Row {
            spacing: 12
            GunLabel { text: firePanel.lang(8); width: 64; anchors.verticalCenter: parent.verticalCenter }
            GunField {
                RectInput {
                    id: timesInput
                    objectName: "gunTimes"
                    anchors.centerIn: parent
                    maxValue: Rules.timesMax
                    accessibleName: firePanel.lang(8)
                    onEndInputSignal: firePanel.timesEntered()
                }
            }
        }

        CheckBox {
            id: endness
            objectName: "gunEndness"
            textValue: firePanel.lang(9)
            colorGray0: Theme.colorGray0
            colorGray2: Theme.colorGray2
            fontColor: Theme.fontColor
            fontFamily: Theme.fontFamily
            onBtnClick: firePanel.endnessClicked()
        }
    }
}
