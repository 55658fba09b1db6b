pragma ComponentBehavior: Bound
import QtQuick

// The hue bar. A click moves the selected handle there, as a drag and release would; its
// accessible value is the selected handle's place on the bar, 0 (left end) ... width - 2.
Image {
    id: hueBar
    required property int handlePlace
    required property string selectedColor
    // Pressed at x on the bar.
    signal pressedAt(real x)
    signal released()
    // Assistive technology set the value.
    signal placeSet(int value)

    MouseArea {
        anchors.fill: parent
        anchors.topMargin: -4
        anchors.bottomMargin: -4
        onPressed: function (mouse) { hueBar.pressedAt(mouse.x) }
        onReleased: hueBar.released()
    }

    Accessible.role: Accessible.Slider
    Accessible.name: "Hue"
    Accessible.description: selectedColor
    property int value: handlePlace
    property int minimumValue: 0
    property int maximumValue: width - 2
    property int stepSize: 1
    onValueChanged: {
        if (value !== handlePlace) {
            hueBar.placeSet(value)
            value = Qt.binding(function () { return hueBar.handlePlace })
        }
    }
}
