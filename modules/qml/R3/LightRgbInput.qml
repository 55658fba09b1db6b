pragma ComponentBehavior: Bound
import QtQuick
import ".."

// One of the R, G, B fields of the selected colour.
Row {
    id: rgb
    property string label
    property alias textValue: field.textValue
    signal entered()
    function closeFocus() { field.closeFocus() }
    spacing: 4
    Text {
        height: 20
        verticalAlignment: Text.AlignVCenter
        text: rgb.label
        color: Theme.colorGray3
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontNormalSize
    }
    RectInput {
        id: field
        objectName: rgb.objectName + "Field"
        // The input itself is transparent: a field frame shows where to type.
        Rectangle {
            anchors.fill: parent
            z: -1
            radius: 2
            color: Theme.colorGray0
            border.color: field.activeFocus ? Theme.colorOrange : Theme.colorGray1
        }
        maxValue: 255
        minValue: 0
        textValue: "255"
        accessibleName: rgb.label
        onEndInputSignal: rgb.entered()
    }
}
