import QtQuick

// A press here grabs the frameless window: dragging moves it with the pointer.
MouseArea {
    id: area
    property point pressPoint
    signal grabbed()

    anchors.fill: parent
    onPressed: function (mouse) {
        pressPoint = Qt.point(mouse.x, mouse.y)
        area.grabbed()
    }
    onPositionChanged: function (mouse) {
        if (!pressed)
            return
        ui_Ctl.onXChanged(mouse.x - pressPoint.x)
        ui_Ctl.onYChanged(mouse.y - pressPoint.y)
    }
}
