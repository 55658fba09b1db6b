import QtQuick
import "R3"
import "basic"
import "common"
import "pageActions.js" as Actions
import "dialogs.js" as Dialogs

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

    // Profile the pages show and edit (0 ... 5), persisted as mouse/profileNo; the session's.
    readonly property int currentProfileNo: session.activeProfile
    // Current DPI stage, 0-based, as the mouse reports it: the session's (which counts from 1).
    // A write here goes to the session.
    property int currentDPIStage
    Binding {
        target: root
        property: "currentDPIStage"
        value: dpiSettingMain.currentDPI
    }
    onCurrentDPIStageChanged: session.setDpiStage(currentDPIStage + 1)

    // Look shared by every page (Theme.qml holds it; these names stay for the pages' callers).
    property color colorGray0: Theme.colorGray0
    property color colorGray1: Theme.colorGray1
    property color colorGray2: Theme.colorGray2
    property color colorGray3: Theme.colorGray3
    property color colorBlue: Theme.colorBlue
    property color colorOrange: Theme.colorOrange
    property color colorBlack: Theme.colorBlack
    property color fontColor: Theme.fontColor
    property string fontFamily: Theme.fontFamily
    property int fontMinSize: Theme.fontMinSize
    property int fontNormalSize: Theme.fontNormalSize
    property int fontMiddleSize: Theme.fontMiddleSize
    property int fontMaxSize: Theme.fontMaxSize
    property color maskColor: Theme.maskColor

    property bool busy: false
    // The panels appear once the first busy period after power-on has ended.
    property bool powerOnDone: false
    // Something in the key list, the DPI panel or the lighting panel is not saved yet.
    readonly property bool unsaved: session.profile.buttons.needsSave || session.profile.dpi.needsSave
                                    || session.profile.lighting.needsSave
    // The panels the actions across them (pageActions.js) work on; the dialogs they need are
    // made through the functions below.
    readonly property var panels: ({
        keyMatrix: keyMatrixMain, reportRate: reportRateMain, dpi: dpiSettingMain,
        light: lightControlMain
    })

    // The dialogs are made when first opened or first needed: each function below makes its
    // dialog once and returns it. Until then the page holds only their texts (dialogLang), and
    // these properties are null.
    property var dialogLang: ({})
    property KeyAssignment keyAssignmentMain: null
    property MacroEditor macroEditorMain: null
    property GunControl gunControlMain: null
    property SystemSetting systemSettingMain: null
    property ResetDialog resetDialog: null
    property AutoProfiles autoProfilesMain: null
    function keyAssignment() {
        if (root.keyAssignmentMain)
            return root.keyAssignmentMain
        var d = Dialogs.make(keyAssignmentComponent, root, "keyAssigmentMain", 50,
                             { keyAssignmentLang: dialogLang.keyAssigment, buttons: session.profile.buttons,
                               keyNames: _KeyCodeString,
                               isGun: Qt.binding(function () { return root.isGun }) })
        root.keyAssignmentMain = d
        root.msg_KB.connect(d.takeKey)
        d.closed.connect(function () { mouseMain.selectKey = -1 })
        d.openMacroEditor.connect(function () { root.showDialog(root.macroEditor()) })
        // The macro editor keeps the stored name list as it shows it.
        d.macroList.addData(Dialogs.macroNames(ui_View), true)
        return d
    }
    // Opened from the key-assignment dialog too, so it lies above it.
    function macroEditor() {
        if (root.macroEditorMain)
            return root.macroEditorMain
        var d = Dialogs.make(macroEditorComponent, root, "macroEditorMain", 51,
                             { macroEditorLang: dialogLang.macroEditor, keyNames: _KeyCodeString })
        root.macroEditorMain = d
        root.msg_KB.connect(d.takeKey)
        d.macroNamesChanged.connect(function (names, isInit) {
            if (root.keyAssignmentMain)
                root.keyAssignmentMain.macroList.addData(names, isInit)
        })
        d.closed.connect(function () {
            if (root.keyAssignmentMain)
                root.keyAssignmentMain.closeMacroMenu()
        })
        d.deleteMacro.connect(root.macroDeleted)
        d.modifyMacroName.connect(root.macroRenamed)
        d.modifyMacroData.connect(root.macroChanged)
        d.init()
        return d
    }
    function gunControl() {
        if (root.gunControlMain)
            return root.gunControlMain
        var d = Dialogs.make(gunControlComponent, root, "gunControlMain", 50,
                             { gunControlLang: dialogLang.gunControl })
        root.gunControlMain = d
        d.sending.connect(function (active) { root.controlUIEnable(!active) })
        d.init()
        return d
    }
    function systemSetting() {
        if (root.systemSettingMain)
            return root.systemSettingMain
        var d = Dialogs.make(systemSettingComponent, root, "systemSettingMain", 50,
                             { systemSettingLang: dialogLang.systemSetting })
        root.systemSettingMain = d
        d.init(false, false)
        return d
    }
    function resetDialogItem() {
        if (root.resetDialog)
            return root.resetDialog
        var d = Dialogs.make(resetDialogComponent, root, "resetDialog", 50, {
            title: Qt.binding(function () { return root.mainText(5) }),
            message: Qt.binding(function () { return root.mainText(6) }),
            okText: Qt.binding(function () { return root.mainText(8) }),
            cancelText: Qt.binding(function () { return root.mainText(7) })
        })
        root.resetDialog = d
        d.accepted.connect(root.factoryReset)
        d.rejected.connect(root.closeDialog)
        return d
    }
    // The made dialogs, for what concerns every one of them.
    function madeDialogs() {
        var all = [root.keyAssignmentMain, root.macroEditorMain, root.gunControlMain, profileMain,
                   root.systemSettingMain, root.resetDialog, root.autoProfilesMain]
        var made = new Array()
        for (var i = 0; i < all.length; ++i)
            if (all[i])
                made.push(all[i])
        return made
    }
    // Some dialog is open over the page (the mask lies under it).
    readonly property bool dialogOpen: anyShown(madeDialogs())
    function anyShown(items) {
        for (var i = 0; i < items.length; ++i)
            if (items[i].visible)
                return true
        return false
    }

    // Macro `name` to the mouse's macro slot `slot`: once made, the editor sends it as it holds
    // it (its Times field); until then the stored macro goes, and no editor is made for it.
    function sendMacro(slot, name) {
        if (root.macroEditorMain)
            root.macroEditorMain.sendMacro(slot, name)
        else
            session.profile.macros.send(slot, name)
    }
    // The gun of slot k (0, 1, 2) as the gun editor holds it, whether it was made or not.
    function slotGun(k) {
        return session.profile.guns.slotGun(k)
    }

    signal msg_KB(bool isDown, int usbCode)
    signal msg_MS(bool isDown, var code, var x, var y)
    signal emptyAreaPressed()

    // Silent unless enabled with QT_LOGGING_RULES="quillon.ui.debug=true".
    LoggingCategory {
        id: lcUi
        name: "quillon.ui"
        defaultLogLevel: LoggingCategory.Info
    }

    // Text i of the main page's language table; a short or missing table shows nothing.
    function mainText(i) {
        return (mainLang && i < mainLang.length && mainLang[i] !== undefined) ? String(mainLang[i]) : ""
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
    // A whole number within [low, high] from stored text, else fallback.
    function toInt(value, low, high, fallback) {
        if (value === undefined || value === null || String(value).trim() === "")
            return fallback
        var n = Number(value)
        return (Number.isInteger(n) && n >= low && n <= high) ? n : fallback
    }

    function initUI() {
        setProtectUI(1000)
        root.visible = true
        var stage
        if (!isPownOn) {
            isColorful = toBool(ui_View.getGlobalData("mouse/isColorful"), isColorful)
            icType = toText(ui_View.getGlobalData("mouse/icType"), icType)
            is55328 = toBool(ui_View.getGlobalData("mouse/is55328"), is55328)
            is571 = toBool(ui_View.getGlobalData("mouse/is571"), is571)
            isGun = toBool(ui_View.getGlobalData("mouse/isGun"), isGun)
            mouseMain.keyCount = toInt(ui_View.getGlobalData("mouse/keyCount"), 1, 8, 8)
            language = toText(ui_View.getGlobalData("common/language"), language)
            url = toText(ui_View.getGlobalData("common/url"), url)

            if (icType === "560" && Number(ui_View.mouseReadCurrentProfile()) !== 1)
                hid.hid560_02H_SetCurrentProfile(1)
            // Asked before the pages are filled, so the exchange with the mouse at connect ends
            // without waiting for that work.
            stage = ui_View.mouseGetCurrentDPI()

            readTexts()
            profileMain.init()
            session.setActiveProfile(toInt(ui_View.getGlobalData("mouse/profileNo"), 0, 5, 0))
            ui_View.setCurrentProfile(currentProfileNo)
            // Read from the current profile, like every panel below.
            reportRateMain.init(false)

            keyMatrixMain.init(false, false)
            dpiSettingMain.init(false, false)
            lightControlMain.init(false, false)

            isPownOn = true
        } else {
            stage = ui_View.mouseGetCurrentDPI()
        }
        showStage(stage)
        dpiSettingMain.keepStageActive()
    }

    // The texts of the page, its panels and dialogs in the chosen language.
    function readTexts() {
        mainLang = ui_View.getLangStrings("main", language)
        keyMatrixMain.keyMatrixLang = ui_View.getLangStrings("keyMatrix", language)
        dpiSettingMain.dpiSettingLang = ui_View.getLangStrings("dpiSetting", language)
        lightControlMain.lightControlLang = ui_View.getLangStrings("lightControl", language)
        profileMain.profileLang = ui_View.getLangStrings("profile", language)
        profileMain.autoProfilesText = ui_View.getLangStrings("autoProfile", language)[1] || "Automatic profiles"
        var dialogs = {}
        for (var name of ["keyAssigment", "macroEditor", "systemSetting", "gunControl"])
            dialogs[name] = ui_View.getLangStrings(name, language)
        dialogLang = dialogs
        _KeyCodeString.keyCodeStr = ui_View.getLangStrings("keyCode", language)
        session.profile.buttons.setTexts(dialogs.keyAssigment, _KeyCodeString.keyCodeStr)
        session.profile.macros.setKeyNames(_KeyCodeString.keyCodeStr)
    }

    // A stage number 1 ... 8 from the mouse becomes the session's; anything else keeps the old one.
    function showStage(stage) {
        var n = Number(stage)
        if (Number.isInteger(n) && n >= 1 && n <= 8)
            session.setDpiStage(n)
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

    // Timing traces (quillon.ui debug): the frames that show the power-on logo and the panels,
    // and how long the page went without processing events while it was busy.
    property int tracedFrames: 0
    Connections {
        target: root.Window.window
        enabled: root.visible && root.tracedFrames < 2
        function onAfterRendering() {
            if (root.tracedFrames === 0) {
                root.tracedFrames = 1
                console.debug(lcUi, "frame: power-on logo")
            } else if (root.powerOnDone) {
                root.tracedFrames = 2
                console.debug(lcUi, "frame: panels")
            }
        }
    }
    onBusyChanged: {
        if (busy) {
            heartbeat.last = Date.now()
            heartbeat.longest = 0
            console.debug(lcUi, "busy: on")
        } else {
            heartbeat.beat()
            console.debug(lcUi, "busy: off; longest stall " + heartbeat.longest + " ms")
        }
    }
    Timer {
        id: heartbeat
        property double last: 0
        property double longest: 0
        function beat() {
            var now = Date.now()
            longest = Math.max(longest, now - last - interval)
            last = now
        }
        interval: 10
        repeat: true
        running: root.busy
        onTriggered: beat()
    }

    function setCurrentDPI(dpiValue) {
        console.debug(lcUi, "setCurrentDPI", dpiValue)
        showStage(dpiValue)
    }

    function detectKeyboard(isDown, usbCode) {
        msg_KB(isDown, usbCode)
    }

    function detectMouse(isDown, code, x, y) {
        msg_MS(isDown, code, x, y)
    }

    // Closes every open drop-down and the help menu.
    function mainFocus() {
        reportRateMain.closeMenu()
        dpiSettingMain.closeMenu()
        profileList.closeMenu()
        lightControlMain.lightControlFocus()
        helpMenu.closeMenu()
    }

    // The actions across panels: the session carries them out, one at a time (asked for while
    // another sends, one runs after it); pageActions.js holds the steps of the macro re-binding,
    // which still reaches the key-assignment dialog.
    function changeProfile(number) { session.changeProfile(number) }
    function profileReplaced(number) { session.profileReplaced(number) }
    function saveAll() { session.saveAll() }
    function factoryReset() {
        closeDialog()
        // A gun value still being typed is taken before the guns are reset.
        if (root.gunControlMain)
            root.gunControlMain.gunControlFocus()
        session.factoryReset()
    }
    Connections {
        target: session
        function onSending(active) { root.controlUIEnable(!active) }
        function onAutoProfilesDialogRequested() { root.openAutoProfiles() }
    }
    Binding {
        target: session
        property: "gunModes"
        value: root.isGun
    }
    // What the page says of itself to the other front ends, through the session.
    Binding { target: session; property: "pageReady"; value: root.isPownOn }
    Binding { target: session; property: "dialogOpen"; value: root.dialogOpen }
    Binding { target: session; property: "pageLocked"; value: root.busy }

    // Dialogs open centred over the dark mask.
    function showDialog(dialog) {
        mainFocus()
        // A dialog opened over another takes the mask: the lower one's lifted lists close.
        if (root.keyAssignmentMain)
            root.keyAssignmentMain.closeMenus()
        dialog.show()
    }
    function closeDialog() {
        if (root.resetDialog)
            root.resetDialog.close()
    }
    // The automatic profiles' dialog, made when first opened (the tray menu, the profile dialog).
    function openAutoProfiles() {
        if (!root.autoProfilesMain) {
            root.autoProfilesMain = Dialogs.make(autoProfilesComponent, root, "autoProfilesMain", 60, {
                page: root, profileModel: profileMain.profileDataModel0,
                currentProfile: Qt.binding(function () { return root.currentProfileNo })
            })
        }
        showDialog(root.autoProfilesMain)
    }
    // A press on the mask takes the input focus from the dialogs.
    function dialogsFocus() {
        if (root.macroEditorMain)
            root.macroEditorMain.macroEditorFocus()
        profileMain.profileFocus()
        if (root.gunControlMain)
            root.gunControlMain.gunControlFocus()
        lightControlMain.lightControlFocus()
        if (root.systemSettingMain)
            root.systemSettingMain.systemSettingFocus()
    }

    function openKeyAssignment(index) {
        mouseMain.selectKey = index
        if (keyMatrixMain.checkOneLeftKey()) {
            mouseMain.selectKey = -1
            return
        }
        mainFocus()
        keyAssignment().show(index)
    }

    function keysWithMacro(name) { return Actions.keysWithMacro(root, ui_View, name) }
    function slotsWithMacro(name) { return Actions.slotsWithMacro(root, ui_View, name) }
    function macroDeleted(name) {
        session.run("macroDeleted", function () { Actions.macroDeleted(root, ui_View, name) })
    }
    function macroRenamed(oldName, newName) { Actions.macroRenamed(root, ui_View, oldName, newName) }
    function macroChanged(name) {
        session.run("macroChanged", function () { Actions.macroChanged(root, ui_View, name) })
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

    KeyCodeString {
        id: _KeyCodeString
    }

    Mouse {
        id: mouseMain
        objectName: "mouseMain"
        anchors.fill: parent
        visible: root.powerOnDone
        keyMatrix: keyMatrixMain
        onBtnClick: root.mainFocus()
        onOpenDialog: function (index) { root.keyAssignment().show(index) }
    }

    Column {
        id: leftColumn
        x: 24
        y: 88
        width: 232
        spacing: 8
        visible: root.powerOnDone
        z: 2

        KeyMatrix {
            id: keyMatrixMain
            objectName: "keyMatrixMain"
            buttons: session.profile.buttons
            mousePicture: mouseMain
            page: root
            onEnterBtn: function (index) { mouseMain.selectKey = index }
            onLeaveBtn: function (index) {
                if (!(root.keyAssignmentMain && root.keyAssignmentMain.visible))
                    mouseMain.selectKey = -1
            }
            onClickBtn: function (index) { root.openKeyAssignment(index) }
        }

        // Editor box: the macro editor and, on models with recoil functions, the gun editor.
        Rectangle {
            id: editorBox
            width: parent.width
            height: root.isGun ? 100 : 76
            color: Theme.colorBlack
            PanelTitle {
                text: root.mainText(0)
            }
            Column {
                x: 20
                y: 22
                spacing: 0
                Button {
                    objectName: "macroEditorButton"
                    textValue: root.mainText(1)
                    onClicked: root.showDialog(root.macroEditor())
                }
                Button {
                    objectName: "gunEditorButton"
                    visible: root.isGun
                    height: visible ? 38 : 0
                    textValue: root.mainText(2)
                    onClicked: root.showDialog(root.gunControl())
                }
            }
        }

        ReportRate {
            id: reportRateMain
            objectName: "reportRateMain"
            label: root.mainText(3)
            onSending: function (busy) { root.controlUIEnable(!busy) }
        }

        Button {
            objectName: "systemSettingButton"
            width: parent.width
            height: 24
            textValue: root.mainText(9)
            onClicked: root.showDialog(root.systemSetting())
        }
    }

    Column {
        id: rightColumn
        x: 768
        y: 56
        spacing: 8
        visible: root.powerOnDone
        z: 2
        DpiSetting {
            id: dpiSettingMain
            objectName: "dpiSettingMain"
            z: 1    // its open stage list covers the lighting panel
        }
        LightControl {
            id: lightControlMain
            objectName: "lightControlMain"
            dpiCount: dpiSettingMain.dpiCount
        }
    }

    Row {
        id: bottomBar
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        spacing: 16
        visible: root.powerOnDone
        z: 2
        TextButton {
            objectName: "mainConfigButton"
            textValue: root.mainText(4)
            onClicked: root.showDialog(profileMain)
        }
        TextButton {
            objectName: "mainResetButton"
            textValue: root.mainText(5)
            onClicked: {
                root.mainFocus()
                root.resetDialogItem().open()
            }
        }
        TextButton {
            id: saveButton
            objectName: "mainSaveButton"
            textValue: root.mainText(10)
            normalColor: root.unsaved ? "#ff3030" : Theme.colorBlue
            hoverColor: root.unsaved ? "#ff3030" : Theme.colorOrange
            Accessible.description: root.unsaved ? "unsaved changes" : ""
            onClicked: root.saveAll()
        }
    }

    Item {
        id: titleBar
        visible: root.powerOnDone
        width: parent.width
        height: 48
        z: 3

        Image {
            source: "qrc:/modules/img/titleBar.png"
        }
        Image {
            x: 20
            y: 8
            source: "qrc:/modules/img/titleLogo.png"
        }
        DropDownList {
            id: profileList
            objectName: "profileList"
            x: 920 - 8 - width
            y: 16
            width: 144
            accessibleName: "Profile"
            mdItems: profileMain.profileDataModel0
            currentSelect: shownRow()
            // The list always shows the row of the current profile: a pick makes the picked row
            // current for a moment (which replaces this binding); the binding is restored once
            // the pick is handled, whether the profile changed or not.
            // Read again whenever the rows change (revision counts the changes).
            function shownRow() {
                var rows = profileMain.profileDataModel0
                return rows.revision >= 0 ? Math.max(0, rows.rowOfProfile(root.currentProfileNo)) : 0
            }
            // The list reports a choice from its closing animation; the profile change runs
            // after that animation step, so the page's animations and timers go on during it.
            onValueChange: function (index) { Qt.callLater(activate, index) }
            function activate(index) {
                profileMain.activateRow(index)
                currentSelect = Qt.binding(shownRow)
            }
        }
        Row {
            x: 920
            y: 16
            spacing: 8
            TitleButton {
                objectName: "helpButton"
                Accessible.name: "Help"
                normal: root.imageUrl("index", "help.png")
                hover: root.imageUrl("index", "helpHover.png")
                onClicked: {
                    var open = helpMenu.isOpen
                    root.mainFocus()
                    if (!open)
                        helpMenu.openMenu()
                }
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

    PopupMenu {
        id: helpMenu
        objectName: "helpMenu"
        x: root.width - 300
        y: 30
        z: 40
        width: 200
        items: [root.url, "verison:1.0"]
        onItemClicked: function (index) {
            if (index === 0)
                Qt.openUrlExternally(root.url)
        }
    }

    // The dark mask under an open dialog: it moves the window like the page, and a press on it
    // takes the input focus from the dialogs.
    Rectangle {
        id: mask
        objectName: "dialogMask"
        anchors.fill: parent
        color: Theme.maskColor
        visible: root.dialogOpen
        z: 45
        MouseArea {
            anchors.fill: parent
            property point pressPoint
            onPressed: function (mouse) {
                pressPoint = Qt.point(mouse.x, mouse.y)
                root.dialogsFocus()
            }
            onPositionChanged: function (mouse) {
                if (!pressed)
                    return
                ui_Ctl.onXChanged(mouse.x - pressPoint.x)
                ui_Ctl.onYChanged(mouse.y - pressPoint.y)
            }
        }
    }

    Component {
        id: keyAssignmentComponent
        KeyAssignment {}
    }
    Component {
        id: macroEditorComponent
        MacroEditor {}
    }
    Component {
        id: gunControlComponent
        GunControl {}
    }
    Profile {
        id: profileMain
        objectName: "profileMain"
        z: 50
        profileNo: root.currentProfileNo
        onChangeProfile: function (tmpProfileNo) { root.changeProfile(tmpProfileNo) }
        onProfileLoaded: function (number) { root.profileReplaced(number) }
        onClosed: profileList.closeMenu()
        onOpenAutoProfiles: root.openAutoProfiles()
    }
    Component {
        id: autoProfilesComponent
        AutoProfiles {}
    }
    Component {
        id: systemSettingComponent
        SystemSetting {}
    }
    Component {
        id: resetDialogComponent
        ResetDialog {}
    }

    Image {
        id: powerOnLogo
        objectName: "powerOnLogo"
        anchors.centerIn: parent
        visible: !root.powerOnDone
        source: root.imageUrl("index", "powerOn.png")
    }

    BusyIndicator {
        id: busyIndicator
        objectName: "busyIndicator"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: powerOnLogo.visible ? powerOnLogo.height / 2 + 32 : 0
        z: 100
        visible: root.busy
        running: root.busy
    }

    component PanelTitle: Text {
        x: 8
        y: 2
        color: Theme.fontColor
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontNormalSize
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
