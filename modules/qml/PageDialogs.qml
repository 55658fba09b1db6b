import QtQuick
import "R3"
import "dialogs.js" as Dialogs

// The page's dialogs, made when first opened or first needed: each function below makes its
// dialog once, on the page, and returns it. Until then the dialog's property here is null.
QtObject {
    id: factory
    // The root page: the dialogs lie on it and tell it what they do.
    required property var page
    // The mouse picture, whose marked button a closed key-assignment dialog clears.
    required property var mousePicture
    required property var keyNames
    // The profile dialog, made with the page; the automatic profiles' dialog shows its rows.
    required property var profileDialog
    // The dialogs' texts by dialog (the page reads them with its own).
    required property var lang

    property KeyAssignment keyAssignmentMain: null
    property MacroEditor macroEditorMain: null
    property GunControl gunControlMain: null
    property SystemSetting systemSettingMain: null
    property ResetDialog resetDialog: null
    property AutoProfiles autoProfilesMain: null

    // Some dialog is open over the page.
    readonly property bool dialogOpen: anyShown(madeDialogs())

    function keyAssignment() {
        if (keyAssignmentMain)
            return keyAssignmentMain
        var d = Dialogs.make(keyAssignmentComponent, page, "keyAssigmentMain", 50,
                             { keyAssignmentLang: lang.keyAssigment, buttons: session.profile.buttons,
                               keyNames: keyNames,
                               isGun: Qt.binding(function () { return factory.page.isGun }) })
        keyAssignmentMain = d
        page.msg_KB.connect(d.takeKey)
        d.closed.connect(function () { factory.mousePicture.selectKey = -1 })
        d.openMacroEditor.connect(function () { factory.page.showDialog(factory.macroEditor()) })
        // The macro editor keeps the stored name list as it shows it.
        d.macroList.addData(Dialogs.macroNames(ui_View), true)
        return d
    }
    // Opened from the key-assignment dialog too, so it lies above it.
    function macroEditor() {
        if (macroEditorMain)
            return macroEditorMain
        var d = Dialogs.make(macroEditorComponent, page, "macroEditorMain", 51,
                             { macroEditorLang: lang.macroEditor, keyNames: keyNames })
        macroEditorMain = d
        page.msg_KB.connect(d.takeKey)
        d.macroNamesChanged.connect(function (names, isInit) {
            if (factory.keyAssignmentMain)
                factory.keyAssignmentMain.macroList.addData(names, isInit)
        })
        d.closed.connect(function () {
            if (factory.keyAssignmentMain)
                factory.keyAssignmentMain.closeMacroMenu()
        })
        d.deleteMacro.connect(page.macroDeleted)
        d.modifyMacroName.connect(page.macroRenamed)
        d.modifyMacroData.connect(page.macroChanged)
        d.init()
        return d
    }
    function gunControl() {
        if (gunControlMain)
            return gunControlMain
        var d = Dialogs.make(gunControlComponent, page, "gunControlMain", 50,
                             { gunControlLang: lang.gunControl })
        gunControlMain = d
        d.sending.connect(function (active) { factory.page.controlUIEnable(!active) })
        d.init()
        return d
    }
    function systemSetting() {
        if (systemSettingMain)
            return systemSettingMain
        var d = Dialogs.make(systemSettingComponent, page, "systemSettingMain", 50,
                             { systemSettingLang: lang.systemSetting })
        systemSettingMain = d
        d.init(false, false)
        return d
    }
    function resetDialogItem() {
        if (resetDialog)
            return resetDialog
        var d = Dialogs.make(resetDialogComponent, page, "resetDialog", 50, {
            title: Qt.binding(function () { return factory.page.mainText(5) }),
            message: Qt.binding(function () { return factory.page.mainText(6) }),
            okText: Qt.binding(function () { return factory.page.mainText(8) }),
            cancelText: Qt.binding(function () { return factory.page.mainText(7) })
        })
        resetDialog = d
        d.accepted.connect(page.factoryReset)
        d.rejected.connect(page.closeDialog)
        return d
    }
    // The automatic profiles' dialog (opened from the tray menu and the profile dialog). Not named
    // autoProfiles: the dialogs made here would find it in place of the program's object.
    function autoProfilesDialog() {
        if (!autoProfilesMain) {
            autoProfilesMain = Dialogs.make(autoProfilesComponent, page, "autoProfilesMain", 60, {
                page: page, profileModel: profileDialog.profileDataModel0,
                currentProfile: Qt.binding(function () { return factory.page.currentProfileNo })
            })
        }
        return autoProfilesMain
    }

    // A press on the mask takes the input focus from the dialogs and the lighting panel.
    function takeFocus(lightControl) {
        if (macroEditorMain)
            macroEditorMain.macroEditorFocus()
        profileDialog.profileFocus()
        if (gunControlMain)
            gunControlMain.gunControlFocus()
        lightControl.lightControlFocus()
        if (systemSettingMain)
            systemSettingMain.systemSettingFocus()
    }

    // The made dialogs, for what concerns every one of them.
    function madeDialogs() {
        var all = [keyAssignmentMain, macroEditorMain, gunControlMain, profileDialog,
                   systemSettingMain, resetDialog, autoProfilesMain]
        var made = new Array()
        for (var i = 0; i < all.length; ++i)
            if (all[i])
                made.push(all[i])
        return made
    }
    function anyShown(items) {
        for (var i = 0; i < items.length; ++i)
            if (items[i].visible)
                return true
        return false
    }

    readonly property Component keyAssignmentComponent: Component { KeyAssignment {} }
    readonly property Component macroEditorComponent: Component { MacroEditor {} }
    readonly property Component gunControlComponent: Component { GunControl {} }
    readonly property Component systemSettingComponent: Component { SystemSetting {} }
    readonly property Component resetDialogComponent: Component { ResetDialog {} }
    readonly property Component autoProfilesComponent: Component { AutoProfiles {} }
}
