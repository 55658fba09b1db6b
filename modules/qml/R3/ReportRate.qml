import QtQuick
import ".."

// Report-rate row of the main page. The profile keeps the chosen index (0 ... 3); the mouse is
// sent the milliseconds between reports.
Rectangle {
    id: reportRate
    property string label
    readonly property var rates: ["125Hz", "250Hz", "500Hz", "1000Hz"]
    readonly property var milliseconds: [8, 4, 2, 1]
    property int currentIndex: 3

    width: 232
    height: 42
    color: Theme.colorBlack

    // A stored index outside 0 ... 3 (or not a number) falls back to the default profile's, then
    // to 1000 Hz.
    function storedIndex() {
        var index = root.toInt(ui_View.getData("mouse/reportRate", false), 0, 3, -1)
        if (index < 0)
            index = root.toInt(ui_View.getData("mouse/reportRate", true), 0, 3, 3)
        return index
    }
    function init(isSendData) {
        currentIndex = storedIndex()
        rateList.currentSelect = currentIndex
        if (isSendData)
            ui_View.mouseSetReportRate(milliseconds[currentIndex])
    }
    function choose(index) {
        if (index < 0 || index > 3)
            return
        currentIndex = index
        ui_View.setData("mouse/reportRate", index)
        root.controlUIEnable(false)
        ui_View.mouseSetReportRate(milliseconds[index])
        root.controlUIEnable(true)
    }
    function closeMenu() {
        rateList.closeMenu()
    }

    Text {
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        text: reportRate.label
        color: Theme.fontColor
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontNormalSize
    }
    DropDownList {
        id: rateList
        objectName: "reportRateList"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 120
        z: 1
        accessibleName: reportRate.label
        mdItems: ListModel {
            ListElement { textValue: "125Hz" }
            ListElement { textValue: "250Hz" }
            ListElement { textValue: "500Hz" }
            ListElement { textValue: "1000Hz" }
        }
        count: 4
        // The list reports a choice from its closing animation; the mouse is written after
        // that animation step, so the page's animations and timers go on during the write.
        onValueChange: function (index) { Qt.callLater(reportRate.choose, index) }
    }
}
