import QtQuick

// What the window shows while no mouse answers and there is no tray to wait in: a plain
// "no mouse connected" page over the (still hidden) main page. The program shows and hides it;
// the main page takes over once a mouse has answered.
Rectangle {
    id: noMouse
    objectName: "noMouse"
    width: 1024
    height: 640
    color: "#1a1a1a"
    border.color: "#3c3c3c"
    border.width: 1

    // Why the mouse is not usable when the program knows more than "not there" (for example no
    // permission to open it); empty shows the plain hint.
    property string reason: ""
    property string language: "English"
    property var texts: []

    readonly property string titleText: textAt(0, "No mouse connected")
    readonly property string hintText: reason !== "" ? reason
        : textAt(1, "Plug in the ORVANE QUILLON MOUSE Q88. This window fills in as soon as the mouse answers.")

    function textAt(i, fallback) {
        return (texts && i < texts.length && String(texts[i]) !== "") ? String(texts[i]) : fallback
    }
    // The language may change while the program runs: read again each time it is shown.
    function reload() {
        var lang = ui_View.getGlobalData("common/language")
        language = (lang === undefined || lang === null || String(lang) === "") ? "English" : String(lang)
        texts = ui_View.getLangStrings("noMouse", language)
    }
    onVisibleChanged: if (visible) reload()
    Component.onCompleted: reload()

    // Dragging anywhere moves the frameless window.
    MouseArea {
        anchors.fill: parent
        property point pressPoint
        onPressed: function (mouse) { pressPoint = Qt.point(mouse.x, mouse.y) }
        onPositionChanged: function (mouse) {
            if (!pressed)
                return
            ui_Ctl.onXChanged(mouse.x - pressPoint.x)
            ui_Ctl.onYChanged(mouse.y - pressPoint.y)
        }
    }

    Image {
        x: 16
        y: 10
        source: "qrc:/modules/img/titleLogo.png"
    }

    Column {
        anchors.centerIn: parent
        width: parent.width - 160
        spacing: 16
        Text {
            objectName: "noMouseTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: noMouse.titleText
            color: "#ffffff"
            font.pixelSize: 24
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "noMouseHint"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: noMouse.hintText
            color: "#d1d1d1"
            font.pixelSize: 14
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    // Without a tray, closing ends the program; the window manager may not offer it otherwise.
    Rectangle {
        id: closeButton
        objectName: "noMouseClose"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 8
        width: 28
        height: 28
        radius: 2
        color: closeArea.containsMouse ? "#cf3e00" : "transparent"
        Accessible.role: Accessible.Button
        Accessible.name: "Close"
        Accessible.onPressAction: ui_Ctl.onClose()
        Text {
            anchors.centerIn: parent
            text: "\u2715"
            color: "#ffffff"
            font.pixelSize: 16
        }
        MouseArea {
            id: closeArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: ui_Ctl.onClose()
        }
    }
}
