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

    // Around a send: the page holds its controls while the mouse is being told.
    signal sending(bool busy)

    width: 232
    height: 42
    color: Theme.colorBlack

    // A stored index outside 0 ... 3 (or not a number) falls back to the default profile's, then
    // to 1000 Hz.
    function storedIndex() {
        var index = reportRate.rateIndex(ui_View.getData("mouse/reportRate", false), -1)
        if (index < 0)
            index = reportRate.rateIndex(ui_View.getData("mouse/reportRate", true), 3)
        return index
    }
    // A whole number 0 ... 3 as stored (number or text); `fallback` for anything else.
    function rateIndex(value, fallback) {
        if (value === undefined || value === null || String(value).trim() === "")
            return fallback
        var n = Number(value)
        return (Number.isInteger(n) && n >= 0 && n <= 3) ? n : fallback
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
        reportRate.sending(true)
        ui_View.mouseSetReportRate(milliseconds[index])
        reportRate.sending(false)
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
