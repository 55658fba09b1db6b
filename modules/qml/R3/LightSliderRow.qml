pragma ComponentBehavior: Bound
import QtQuick
import ".."

// A labelled five-step slider (speed, brightness) with its value in percent.
Item {
    id: row
    property string label
    property int value
    signal chosen(int value)
    property alias slider: bar
    width: 232
    height: 44
    Text {
        x: 12
        y: 2
        text: row.label
        color: Theme.colorGray3
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontNormalSize
    }
    SliderButton {
        id: bar
        objectName: row.objectName + "Slider"
        x: 12
        y: 22
        width: 164
        segment: 4
        isScale: true
        onValueChangeDelay: function (x) { row.chosen(bar.segmentValue) }

        accessibleName: row.label
        Accessible.description: readout.text
    }
    Text {
        id: readout
        objectName: row.objectName + "Readout"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: bar.verticalCenter
        text: (row.value * 25) + "%"
        color: Theme.fontColor
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontNormalSize
    }
}
