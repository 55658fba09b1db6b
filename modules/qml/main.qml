import QtQuick
import "R3"
import "basic"
import "common"

// The whole page of the program. Created invisible when the window is built; the program shows
// it through initUI() once a mouse has answered.
Item {
    id: root
    width: 1024
    height: 640
    visible: false

    // Device family and global settings, read by the first initUI().
    property bool isColorful: false
    property string icType: "553"
    property bool is55328: false
    property bool is571: false
    property bool isGun: true
    property string language: "ChineseSimplified"
    property string url: "https://orvane.example"
    property bool isPownOn: false
    property var mainLang: ["Editor", "Macro Editor", "Gun Editor", "Report Rate", "Config", "Reset",
        "Reset factory setting", "Cancel", "OK", "System setting", "Save", "", "", "", ""]
    property int skin_No: 1

    // Profile the pages show and edit (0 ... 5), persisted as mouse/profileNo.
    property int currentProfileNo: 0
    // Current DPI stage, 0-based, as the mouse reports it (shown by the DPI panel).
    property alias currentDPIStage: dpiSettingMain.currentDPI
    // Drop-downs and menus that mainFocus() closes; each offers closeMenu().
    property var menus: []

    // Look shared by every page.
    property color colorGray0: "#1a1a1a"
    property color colorGray1: "#3c3c3c"
    property color colorGray2: "#969696"
    property color colorGray3: "#d1d1d1"
    property color colorBlue: "#09347f"
    property color colorOrange: "#cf3e00"
    property color colorBlack: "#000000"
    property color fontColor: "#ffffff"
    property string fontFamily: "微软雅黑"
    property int fontMinSize: 10
    property int fontNormalSize: 12
    property int fontMiddleSize: 14
    property int fontMaxSize: 16
    property color maskColor: "#90000000"

    property bool busy: false
    // The panels appear once the first busy period after power-on has ended.
    property bool powerOnDone: false

    signal msg_KB(bool isDown, int usbCode)
    signal msg_MS(bool isDown, var code, var x, var y)
    signal emptyAreaPressed()

    // Silent unless enabled with QT_LOGGING_RULES="quillon.ui.debug=true".
    LoggingCategory {
        id: lcUi
        name: "quillon.ui"
        defaultLogLevel: LoggingCategory.Info
    }

    function imageUrl(group, file) {
        return "qrc:/" + group + "/modules/img/skin" + skin_No + "/" + group + "/" + file
    }

    // Settings arrive as INI text: "true"/"false", numbers as strings.
    function toBool(value, fallback) {
        if (value === undefined || value === null)
            return fallback
        if (typeof value === "boolean")
            return value
        var text = String(value).toLowerCase()
        return !(text === "" || text === "0" || text === "false")
    }
    function toText(value, fallback) {
        return (value === undefined || value === null) ? fallback : String(value)
    }

    function initUI() {
        setProtectUI(1000)
        root.visible = true
        if (!isPownOn) {
            isColorful = toBool(ui_View.getGlobalData("mouse/isColorful"), isColorful)
            icType = toText(ui_View.getGlobalData("mouse/icType"), icType)
            is55328 = toBool(ui_View.getGlobalData("mouse/is55328"), is55328)
            is571 = toBool(ui_View.getGlobalData("mouse/is571"), is571)
            isGun = toBool(ui_View.getGlobalData("mouse/isGun"), isGun)
            language = toText(ui_View.getGlobalData("common/language"), language)
            url = toText(ui_View.getGlobalData("common/url"), url)

            if (icType === "560" && Number(ui_View.mouseReadCurrentProfile()) !== 1)
                hid.hid560_02H_SetCurrentProfile(1)

            mainLang = ui_View.getLangStrings("main", language)
            keyMatrixMain.keyMatrixLang = ui_View.getLangStrings("keyMatrix", language)
            keyAssigmentMain.keyAssigmentLang = ui_View.getLangStrings("keyAssigment", language)
            dpiSettingMain.dpiSettingLang = ui_View.getLangStrings("dpiSetting", language)
            lightControlMain.lightControlLang = ui_View.getLangStrings("lightControl", language)
            pageLang.macroEditor = ui_View.getLangStrings("macroEditor", language)
            pageLang.systemSetting = ui_View.getLangStrings("systemSetting", language)
            pageLang.gunControl = ui_View.getLangStrings("gunControl", language)
            pageLang.profile = ui_View.getLangStrings("profile", language)
            _KeyCodeString.keyCodeStr = ui_View.getLangStrings("keyCode", language)
            // Asking for "other" also sets the texts of the DPI-switch notices.
            ui_View.getLangStrings("other", language)

            var profileNo = Number(toText(ui_View.getGlobalData("mouse/profileNo"), "0"))
            currentProfileNo = isNaN(profileNo) ? 0 : profileNo
            ui_View.setCurrentProfile(currentProfileNo)

            keyAssigmentMain.init()
            keyMatrixMain.init(false, false)
            dpiSettingMain.init(false, false)
            lightControlMain.init(false, false)

            isPownOn = true
        }
        currentDPIStage = stageIndex(ui_View.mouseGetCurrentDPI(), currentDPIStage)
    }

    // A stage number 1 ... 8 from the mouse as a 0-based index; anything else keeps the old one.
    function stageIndex(stage, fallback) {
        var n = Number(stage)
        return (Number.isInteger(n) && n >= 1 && n <= 8) ? n - 1 : fallback
    }

    function run() {
    }

    function setProtectUI(interval) {
        busy = true
        ui_View.setEnabled(false)
        protectTimer.interval = (interval === undefined) ? 1000 : interval
        protectTimer.restart()
    }

    function controlUIEnable(isEnable) {
        busy = !isEnable
        ui_View.setEnabled(isEnable)
    }

    function setCurrentDPI(dpiValue) {
        console.debug(lcUi, "setCurrentDPI", dpiValue)
        if (dpiValue != 0)
            currentDPIStage = stageIndex(dpiValue, currentDPIStage)
    }

    function detectKeyboard(isDown, usbCode) {
        msg_KB(isDown, usbCode)
    }

    function detectMouse(isDown, code, x, y) {
        msg_MS(isDown, code, x, y)
    }

    function mainFocus() {
        for (var i = 0; i < menus.length; ++i)
            menus[i].closeMenu()
    }

    onVisibleChanged: console.debug(lcUi, "root visible", visible)

    Timer {
        id: protectTimer
        repeat: false
        onTriggered: {
            ui_View.setEnabled(true)
            root.busy = false
            root.powerOnDone = true
        }
    }

    Image {
        id: background
        visible: root.powerOnDone
        source: "qrc:/modules/img/background.png"
    }

    // Dragging anywhere on the page moves the frameless window with the pointer.
    MouseArea {
        id: dragArea
        anchors.fill: parent
        property point pressPoint
        onPressed: function (mouse) {
            pressPoint = Qt.point(mouse.x, mouse.y)
            root.emptyAreaPressed()
            root.mainFocus()
        }
        onPositionChanged: function (mouse) {
            if (!pressed)
                return
            ui_Ctl.onXChanged(mouse.x - pressPoint.x)
            ui_Ctl.onYChanged(mouse.y - pressPoint.y)
        }
    }

    // Texts of the dialogs that open over the page, kept until those dialogs exist.
    QtObject {
        id: pageLang
        property var macroEditor: []
        property var systemSetting: []
        property var gunControl: []
        property var profile: []
    }

    KeyCodeString {
        id: _KeyCodeString
    }

    Mouse {
        id: mouseMain
        objectName: "mouseMain"
        anchors.fill: parent
        visible: root.powerOnDone
    }

    Column {
        id: leftColumn
        x: 24
        y: 88
        width: 232
        spacing: 8
        visible: root.powerOnDone
        KeyMatrix {
            id: keyMatrixMain
            objectName: "keyMatrixMain"
        }
    }

    Column {
        id: rightColumn
        x: 768
        y: 56
        spacing: 8
        visible: root.powerOnDone
        DpiSetting {
            id: dpiSettingMain
            objectName: "dpiSettingMain"
        }
        LightControl {
            id: lightControlMain
            objectName: "lightControlMain"
        }
    }

    KeyAssigment {
        id: keyAssigmentMain
        objectName: "keyAssigmentMain"
        z: 50
    }

    Item {
        id: titleBar
        visible: root.powerOnDone
        width: parent.width
        height: 48

        Image {
            source: "qrc:/modules/img/titleBar.png"
        }
        Image {
            x: 20
            y: 8
            source: "qrc:/modules/img/titleLogo.png"
        }
        Row {
            x: 920
            y: 16
            spacing: 8
            Item {  // the help button comes with the help menu
                width: 24
                height: 24
            }
            TitleButton {
                objectName: "minimizeButton"
                Accessible.name: "Minimize"
                normal: root.imageUrl("index", "minimize.png")
                hover: root.imageUrl("index", "minimizeHover.png")
                onClicked: ui_Ctl.onMinimize()
            }
            TitleButton {
                objectName: "closeButton"
                Accessible.name: "Close"
                normal: root.imageUrl("index", "close.png")
                hover: root.imageUrl("index", "closeHover.png")
                onClicked: ui_Ctl.onClose()
            }
        }
    }

    Image {
        id: powerOnLogo
        objectName: "powerOnLogo"
        anchors.centerIn: parent
        visible: !root.powerOnDone
        source: root.imageUrl("index", "powerOn.png")
    }

    Text {
        id: busyIndicator
        objectName: "busyIndicator"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: powerOnLogo.visible ? powerOnLogo.height / 2 + 32 : 0
        z: 100
        visible: root.busy
        text: "LOADING ......"
        color: root.fontColor
        font.family: root.fontFamily
        font.pixelSize: root.fontMaxSize
        SequentialAnimation on opacity {
            running: root.busy
            loops: Animation.Infinite
            NumberAnimation { from: 1.0; to: 0.2; duration: 400 }
            NumberAnimation { from: 0.2; to: 1.0; duration: 400 }
        }
    }

    component TitleButton: Image {
        property url normal
        property url hover
        signal clicked()
        source: area.containsMouse ? hover : normal
        Accessible.role: Accessible.Button
        Accessible.onPressAction: clicked()
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            onClicked: parent.clicked()
        }
    }
}
