import QtQuick
import ".."

// Report-rate row of the main page: shows and chooses the profile's report rate
// (session.profile.reportRate).
Rectangle {
    id: reportRate
    property string label
    readonly property var rateModel: session.profile.reportRate
    readonly property var rates: rateModel.rates
    readonly property var milliseconds: rateModel.milliseconds
    // The chosen rate (0 ... 3); D-Bus reads it by name.
    readonly property int currentIndex: rateModel.currentIndex
    onCurrentIndexChanged: rateList.currentSelect = currentIndex

    // Around a send: the page holds its controls while the mouse is being told.
    signal sending(bool busy)

    width: 232
    height: 42
    color: Theme.colorBlack

    function init(isSendData) {
        rateModel.load(isSendData)
        rateList.currentSelect = currentIndex
    }
    function choose(index) {
        if (index < 0 || index > 3)
            return
        reportRate.sending(true)
        rateModel.choose(index)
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
        mdItems: reportRate.rates
        Component.onCompleted: currentSelect = reportRate.currentIndex
        // The list reports a choice from its closing animation; the mouse is written after
        // that animation step, so the page's animations and timers go on during the write.
        onValueChange: function (index) { Qt.callLater(reportRate.choose, index) }
    }
}
