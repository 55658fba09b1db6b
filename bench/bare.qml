import QtQuick

Rectangle {
    width: 1024
    height: 640
    color: "#202428"
    Text {
        anchors.centerIn: parent
        text: "bare window"
        color: "white"
        font.pixelSize: 24
    }
}
