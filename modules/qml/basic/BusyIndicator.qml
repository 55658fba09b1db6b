import QtQuick

// "LOADING ......", pulsing (opacity 1.0 -> 0.2 -> 1.0, 400 ms each way) while running.
Text {
    id: indicator
    property bool running: false

    visible: running
    text: "LOADING ......"
    color: "#ffffff"
    font.family: "微软雅黑"
    font.pixelSize: 16

    Accessible.role: Accessible.StaticText
    Accessible.name: text

    onRunningChanged: if (!running) opacity = 1.0

    SequentialAnimation on opacity {
        id: pulse
        running: indicator.running
        loops: Animation.Infinite
        NumberAnimation { from: 1.0; to: 0.2; duration: 400 }
        NumberAnimation { from: 0.2; to: 1.0; duration: 400 }
    }
}
