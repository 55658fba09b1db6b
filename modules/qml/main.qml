import QtQuick
import "R3"
import "basic"
import "pageInit.js" as Init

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
        value: root.dpiSettingMain.currentDPI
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

    // The page holds its input (PageBusyState.qml); the panels appear once the first busy period
    // after power-on has ended.
    property alias busy: busyState.busy
    property alias powerOnDone: busyState.powerOnDone
    PageBusyState {
        id: busyState
        category: lcUi
        shown: root.visible
    }
    // Something in the key list, the DPI panel or the lighting panel is not saved yet.
    readonly property bool unsaved: session.profile.buttons.needsSave || session.profile.dpi.needsSave
                                    || session.profile.lighting.needsSave
    // The dialogs are made when first opened or first needed (PageDialogs.qml); until then the
    // page holds only their texts (dialogLang), and these properties are null.
    property var dialogLang: ({})
    property alias keyAssignmentMain: pageDialogs.keyAssignmentMain
    property alias macroEditorMain: pageDialogs.macroEditorMain
    property alias gunControlMain: pageDialogs.gunControlMain
    property alias systemSettingMain: pageDialogs.systemSettingMain
    property alias resetDialog: pageDialogs.resetDialog
    property alias autoProfilesMain: pageDialogs.autoProfilesMain
    function keyAssignment() { return pageDialogs.keyAssignment() }
    function macroEditor() { return pageDialogs.macroEditor() }
    function gunControl() { return pageDialogs.gunControl() }
    function systemSetting() { return pageDialogs.systemSetting() }
    function resetDialogItem() { return pageDialogs.resetDialogItem() }
    // Some dialog is open over the page (the mask lies under it).
    readonly property bool dialogOpen: pageDialogs.dialogOpen
    PageDialogs {
        id: pageDialogs
        page: root
        mousePicture: mouseMain
        keyNames: _KeyCodeString
        profileDialog: profileMain
        lang: root.dialogLang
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

    function initUI() {
        setProtectUI(1000)
        root.visible = true
        var stage
        if (!isPownOn) {
            Init.readGlobals(root, ui_View, mouseMain)

            if (icType === "560" && Number(ui_View.mouseReadCurrentProfile()) !== 1)
                hid.hid560_02H_SetCurrentProfile(1)
            // Asked before the pages are filled, so the exchange with the mouse at connect ends
            // without waiting for that work.
            stage = ui_View.mouseGetCurrentDPI()

            readTexts()
            profileMain.init()
            session.setActiveProfile(Init.toInt(ui_View.getGlobalData("mouse/profileNo"), 0, 5, 0))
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
        Init.readTexts(ui_View, session, {
            page: root, keyMatrix: keyMatrixMain, dpi: dpiSettingMain, light: lightControlMain,
            profile: profileMain, keyNames: _KeyCodeString
        })
    }

    // A stage number 1 ... 8 from the mouse becomes the session's; anything else keeps the old one.
    function showStage(stage) {
        var n = Number(stage)
        if (Number.isInteger(n) && n >= 1 && n <= 8)
            session.setDpiStage(n)
    }

    function run() {
    }

    function setProtectUI(interval) { busyState.protect(interval) }
    function controlUIEnable(isEnable) { busyState.enable(isEnable) }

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
    // another sends, one runs after it).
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
    Binding { target: session; property: "gunModes"; value: root.isGun }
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
    function openAutoProfiles() { showDialog(pageDialogs.autoProfilesDialog()) }
    // A press on the mask takes the input focus from the dialogs.
    function dialogsFocus() { pageDialogs.takeFocus(lightControlMain) }

    function openKeyAssignment(index) {
        mouseMain.selectKey = index
        if (keyMatrixMain.checkOneLeftKey()) {
            mouseMain.selectKey = -1
            return
        }
        mainFocus()
        keyAssignment().show(index)
    }

    // The macro editor changed the store: the buttons follow through the session, an open
    // key-assignment dialog its lists.
    function macroDeleted(name) {
        session.macroDeleted(name)
        if (root.keyAssignmentMain)
            root.keyAssignmentMain.macroDeleted(name)
    }
    function macroRenamed(oldName, newName) {
        session.profile.buttons.macroRenamed(newName)
        if (root.keyAssignmentMain)
            root.keyAssignmentMain.macroRenamed(oldName, newName)
    }
    function macroChanged(name) { session.macroChanged(name) }

    onVisibleChanged: console.debug(lcUi, "root visible", visible)

    Image {
        id: background
        visible: root.powerOnDone
        source: "qrc:/modules/img/background.png"
    }

    // Dragging anywhere on the page moves the frameless window with the pointer.
    WindowDragArea {
        id: dragArea
        onGrabbed: {
            root.emptyAreaPressed()
            root.mainFocus()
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
        keyMatrix: root.keyMatrixMain
        onBtnClick: root.mainFocus()
        onOpenDialog: function (index) { root.keyAssignment().show(index) }
    }

    MainLeftColumn {
        id: leftColumn
        visible: root.powerOnDone
        z: 2
        mousePicture: mouseMain
        page: root
        isGun: root.isGun
        keyAssignmentShown: root.keyAssignmentMain !== null && root.keyAssignmentMain.visible
        editorText: root.mainText(0)
        macroEditorText: root.mainText(1)
        gunEditorText: root.mainText(2)
        reportRateText: root.mainText(3)
        systemSettingText: root.mainText(9)
        onKeyClicked: function (index) { root.openKeyAssignment(index) }
        onMacroEditorClicked: root.showDialog(root.macroEditor())
        onGunEditorClicked: root.showDialog(root.gunControl())
        onSystemSettingClicked: root.showDialog(root.systemSetting())
        onReportRateSending: function (busy) { root.controlUIEnable(!busy) }
    }
    readonly property alias keyMatrixMain: leftColumn.keyMatrix
    readonly property alias reportRateMain: leftColumn.reportRate

    MainRightColumn {
        id: rightColumn
        visible: root.powerOnDone
        z: 2
    }
    readonly property alias dpiSettingMain: rightColumn.dpiSetting
    readonly property alias lightControlMain: rightColumn.lightControl

    MainBottomBar {
        id: bottomBar
        visible: root.powerOnDone
        z: 2
        configText: root.mainText(4)
        resetText: root.mainText(5)
        saveText: root.mainText(10)
        unsaved: root.unsaved
        onConfigClicked: root.showDialog(profileMain)
        onResetClicked: {
            root.mainFocus()
            root.resetDialogItem().open()
        }
        onSaveClicked: root.saveAll()
    }

    MainTitleBar {
        id: titleBar
        width: parent.width
        z: 3
        shown: root.powerOnDone
        profiles: profileMain
        currentProfileNo: root.currentProfileNo
        url: root.url
        onHelpPressed: root.mainFocus()
    }
    readonly property alias profileList: titleBar.profileList
    readonly property alias helpMenu: titleBar.helpMenu

    // The dark mask under an open dialog: it moves the window like the page, and a press on it
    // takes the input focus from the dialogs.
    DialogMask {
        id: mask
        objectName: "dialogMask"
        visible: root.dialogOpen
        z: 45
        onGrabbed: root.dialogsFocus()
    }

    Profile {
        id: profileMain
        objectName: "profileMain"
        z: 50
        profileNo: root.currentProfileNo
        onChangeProfile: function (tmpProfileNo) { root.changeProfile(tmpProfileNo) }
        onProfileLoaded: function (number) { root.profileReplaced(number) }
        onClosed: root.profileList.closeMenu()
        onOpenAutoProfiles: root.openAutoProfiles()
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
}
