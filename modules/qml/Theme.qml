pragma Singleton
import QtQuick

// The look of every page: colours, fonts, sizes and pictures. The root page's properties of the
// same names follow these.
QtObject {
    readonly property color colorGray0: "#1a1a1a"
    readonly property color colorGray1: "#3c3c3c"
    readonly property color colorGray2: "#969696"
    readonly property color colorGray3: "#d1d1d1"
    readonly property color colorBlue: "#09347f"
    readonly property color colorOrange: "#cf3e00"
    readonly property color colorBlack: "#000000"
    readonly property color fontColor: "#ffffff"
    readonly property string fontFamily: "微软雅黑"
    readonly property int fontMinSize: 10
    readonly property int fontNormalSize: 12
    readonly property int fontMiddleSize: 14
    readonly property int fontMaxSize: 16
    readonly property color maskColor: "#90000000"
    // The program's one skin; its pictures lie in qrc:/<group>/modules/img/skin<n>/<group>/.
    readonly property int skin: 1

    function imageUrl(group, file) {
        return "qrc:/" + group + "/modules/img/skin" + skin + "/" + group + "/" + file
    }
}
