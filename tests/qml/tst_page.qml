import QtQuick
import QtTest

// The main page's own rules: report rate, saving, factory reset, profile change, the editor box,
// the dialog mask and the macro events for the key list.
Item {
    id: top
    width: 1024
    height: 640

    TestCase {
        id: test
        name: "PageRules"
        when: windowShown

        property Component page: Qt.createComponent("qrc:/modules/qml/main.qml")

        function init() {
            ui_View.reset()
            hid.reset()
            ui_Ctl.reset()
        }

        // A page after its first start-up, panels shown, with the calls of start-up cleared.
        function startedPage(globals, profile) {
            compare(page.status, Component.Ready, page.errorString())
            ui_View.globals = globals || {}
            ui_View.profile = profile || {}
            ui_View.langs = { "main": ["Editor", "Macro Editor", "Gun Editor", "Report Rate",
                                       "Config", "Reset", "Reset factory setting", "Cancel", "OK",
                                       "System setting", "Save", "", "", "", ""],
                             "profile": ["config", "New", "Import", "Delete", "Export",
                                         "Standard"] }
            var p = createTemporaryObject(page, top)
            p.initUI()
            p.setProtectUI(0)
            tryCompare(p, "powerOnDone", true, 3000)
            ui_View.calls = []
            return p
        }

        function child(p, name) {
            var item = findChild(p, name)
            verify(item, name)
            return item
        }

        function test_reportRateStoresTheIndexAndSendsMilliseconds_data() {
            return [
                { tag: "1000Hz", index: 3, ms: 1 },
                { tag: "500Hz", index: 2, ms: 2 },
                { tag: "250Hz", index: 1, ms: 4 },
                { tag: "125Hz", index: 0, ms: 8 }
            ]
        }
        function test_reportRateStoresTheIndexAndSendsMilliseconds(data) {
            var p = startedPage({}, { "mouse/reportRate": "1" })
            var rate = child(p, "reportRateMain")
            rate.choose(data.index)
            compare(ui_View.callsOf("setData"), ["setData mouse/reportRate " + data.index])
            compare(ui_View.callsOf("mouseSetReportRate"), ["mouseSetReportRate " + data.ms])
        }

        function test_reportRateInitSendsOnlyWhenAsked_data() {
            return [
                { tag: "stored 2", stored: "2", fallback: undefined, shown: "500Hz", sent: 2 },
                { tag: "not a number", stored: "fast", fallback: "0", shown: "125Hz", sent: 8 },
                { tag: "out of range, no default", stored: "9", fallback: undefined,
                  shown: "1000Hz", sent: 1 }
            ]
        }
        function test_reportRateInitSendsOnlyWhenAsked(data) {
            var p = startedPage({}, { "mouse/reportRate": data.stored })
            if (data.fallback !== undefined)
                ui_View.defaults = { "mouse/reportRate": data.fallback }
            var rate = child(p, "reportRateMain")
            rate.init(false)
            compare(ui_View.callsOf("mouseSetReportRate"), [])
            compare(child(p, "reportRateList").textValue, data.shown)
            rate.init(true)
            compare(ui_View.callsOf("mouseSetReportRate"), ["mouseSetReportRate " + data.sent])
        }

        function test_saveWritesOnlyTheDirtyPanelsAndTurnsBlue() {
            var p = startedPage()
            var save = child(p, "mainSaveButton")
            compare(save.normalColor, p.colorBlue)
            session.profile.dpi.setStageCount(2)     // an edit of the DPI panel
            compare(save.normalColor, Qt.color("#ff3030"))
            compare(save.Accessible.description, "unsaved changes")
            mouseClick(save)
            verify(!p.unsaved)
            compare(save.normalColor, p.colorBlue)
            compare(ui_View.callsOf("mouseSetKeyMatrix"), [])
            compare(ui_View.callsOf("mouseSetRGBEffect"), [])
            compare(ui_View.callsOf("mouseSetDpi").length, 1)
            // The interface is locked around the writes.
            compare(ui_View.enabledLog.slice(-2), [false, true])
            ui_View.calls = []
            mouseClick(save)      // nothing unsaved: nothing written, nothing locked
            compare(ui_View.calls, [])
        }

        function test_factoryResetSendsTheProfileInOrder_data() {
            return [ { tag: "gun", isGun: "true" }, { tag: "no gun", isGun: "false" } ]
        }
        function test_factoryResetSendsTheProfileInOrder(data) {
            var p = startedPage({ "mouse/isGun": data.isGun, "mouse/profileNo": "2" })
            session.profile.buttons.needsSave = true
            mouseClick(child(p, "mainResetButton"))
            var dialog = child(p, "resetDialog")
            verify(dialog.visible)
            verify(child(p, "dialogMask").visible)
            compare(dialog.width, 427)
            compare(dialog.height, 102)
            ui_View.calls = []
            mouseClick(child(p, "resetOkButton"))
            verify(!dialog.visible)
            verify(!child(p, "dialogMask").visible)
            verify(!p.unsaved)
            var order = ["resetProfile 2", "mouseSetKeyMatrix", "mouseSetReportRate", "mouseSetDpi",
                         "mouseSetRGBEffect", "mouseSetRGBColor"]
            if (data.isGun === "true")
                order.push("mouseSwitchKeyMatrix 1", "mouseResetKeyMatrix")
            order.push("mouseSetCurrentDPI 2")
            var seen = ui_View.calls.filter(function (c) {
                return order.some(function (o) { return String(c).indexOf(o) === 0 })
            }).map(function (c) {
                return order.filter(function (o) { return String(c).indexOf(o) === 0 })[0]
            })
            compare(seen, order)
            compare(p.currentDPIStage, 1)
            compare(session.dpiStage, 2)     // what the DPI panel and D-Bus show
        }

        function test_resetCancelChangesNothing() {
            var p = startedPage()
            mouseClick(child(p, "mainResetButton"))
            mouseClick(child(p, "resetCancelButton"))
            verify(!child(p, "resetDialog").visible)
            verify(!child(p, "dialogMask").visible)
            compare(ui_View.callsOf("resetProfile"), [])
        }

        function test_resetDialogIsDraggedWithinThePage() {
            var p = startedPage()
            mouseClick(child(p, "mainResetButton"))
            var dialog = child(p, "resetDialog")
            mousePress(dialog, 100, 10)
            mouseMove(dialog, 100 - 500, 10 - 400)
            mouseRelease(dialog, 100 - 500, 10 - 400)
            compare(dialog.x, 0)
            compare(dialog.y, 0)
            mousePress(dialog, 100, 10)
            mouseMove(dialog, 700, 630)
            mouseRelease(dialog, 700, 630)
            compare(dialog.x, 1024 - 427)
            compare(dialog.y, 640 - 102)
        }

        function test_profileChange_data() {
            return [ { tag: "gun", isGun: "true" }, { tag: "no gun", isGun: "false" } ]
        }
        function test_profileChange(data) {
            var p = startedPage({ "mouse/isGun": data.isGun })
            p.changeProfile(0)          // the current one: nothing happens
            compare(ui_View.calls, [])
            p.changeProfile(3)
            compare(p.currentProfileNo, 3)
            compare(ui_View.callsOf("setGlobalData"), ["setGlobalData mouse/profileNo 3"])
            compare(ui_View.callsOf("setCurrentProfile"), ["setCurrentProfile 3"])
            compare(ui_View.callsOf("mouseSetReportRate").length, 1)
            compare(ui_View.callsOf("mouseSetDpi").length, 1)
            compare(ui_View.callsOf("mouseSwitchKeyMatrix").length, data.isGun === "true" ? 1 : 0)
            compare(ui_View.callsOf("mouseResetKeyMatrix").length, data.isGun === "true" ? 1 : 0)
            compare(ui_View.enabledLog.slice(-2), [false, true])
        }

        function test_titleBarListsTheStoredProfileNames() {
            ui_View.nameLists = { "2": ["Standard0", "Team73", "bad", "Solo5"] }
            var p = startedPage({ "mouse/profileNo": "3" })
            var list = child(p, "profileList")
            compare(list.count, 3)
            compare(list.itemText(0), "Standard")
            compare(list.itemText(1), "Team7")
            compare(list.textValue, "Team7")
            list.choose(2)
            tryCompare(p, "currentProfileNo", 5, 2000)
        }

        function test_editorBoxWithoutGunEditor() {
            var gun = startedPage({ "mouse/isGun": "true" })
            compare(child(gun, "gunEditorButton").visible, true)
            var p = startedPage({ "mouse/isGun": "false" })
            verify(!child(p, "gunEditorButton").visible)
            compare(child(p, "gunEditorButton").parent.parent.height, 76)
        }

        function test_mainFocusClosesTheDropDownsAndTheHelpMenu() {
            var p = startedPage()
            var rate = child(p, "reportRateList")
            var help = child(p, "helpMenu")
            mouseClick(rate)
            verify(rate.isDrop)
            mouseClick(child(p, "helpButton"))
            verify(help.isOpen)
            verify(!rate.isDrop)
            mouseClick(p, 500, 600)        // empty page
            verify(!help.isOpen)
            compare(help.items[1], "verison:1.0")
        }

        function test_maskTakesThePressAndMovesTheWindow() {
            var p = startedPage()
            mouseClick(child(p, "mainResetButton"))
            ui_Ctl.calls = []
            var mask = child(p, "dialogMask")
            mousePress(mask, 50, 50)
            mouseMove(mask, 70, 40)
            mouseRelease(mask, 70, 40)
            verify(ui_Ctl.calls.indexOf("x 20") >= 0, ui_Ctl.calls)
            verify(ui_Ctl.calls.indexOf("y -10") >= 0, ui_Ctl.calls)
        }

        // Buttons 3 and 6 carry macros; a deleted macro gives its buttons their factory
        // assignment back, a renamed one is re-bound; other buttons stay as they are.
        function macroPage() {
            var profile = { "mouseMacroKey/2": "Jump", "mouseMacroKey/5": "Dash",
                            "mouseKeyMatrix/2": [4, 0, 2, 0], "mouseKeyMatrix/5": [4, 1, 5, 0] }
            for (var k = 0; k < 16; ++k)
                if (profile["mouseKeyMatrix/" + k] === undefined)
                    profile["mouseKeyMatrix/" + k] = [0, 0, 0xF0 + (k % 3), 0]
            var p = startedPage({}, profile)
            ui_View.defaults = { "mouseKeyMatrix/2": [0, 0, 0xF2, 0] }
            return p
        }
        // What the other front ends must respect reaches them through the session: the page's
        // first fill, its own lock, a dialog over it. The session's request opens the automatic
        // profiles' dialog, whose button in the profile dialog speaks the page's language.
        function test_pageStateReachesTheSession() {
            var p = startedPage()
            verify(session.pageReady)
            p.isPownOn = false
            verify(!session.pageReady)
            p.isPownOn = true
            verify(!session.pageLocked && !session.dialogOpen)
            p.setProtectUI(1000)
            verify(session.pageLocked)
            p.controlUIEnable(true)
            verify(!session.pageLocked)
            mouseClick(child(p, "mainResetButton"))
            verify(session.dialogOpen)
            p.closeDialog()
            verify(!session.dialogOpen)

            session.openAutoProfiles()
            verify(p.autoProfilesMain === null)     // from the event loop, not within the call
            tryVerify(function () { return p.autoProfilesMain !== null && p.autoProfilesMain.visible })
            verify(session.dialogOpen)

            compare(child(p, "profileAutomatic").textValue, "Automatic profiles")
            ui_View.langs = { "autoProfile": ["Profil: %1", "Automatische Profile"] }
            p.readTexts()
            compare(child(p, "profileAutomatic").textValue, "Automatische Profile")
        }

        // The page starts with no dialog: each is made by what first opens or needs it. The key
        // list's labels, a Save and the gun periods it sends come from the stores.
        function test_dialogsAreMadeWhenFirstNeeded() {
            var p = macroPage()
            var dialogs = ["keyAssigmentMain", "macroEditorMain", "gunControlMain",
                           "systemSettingMain", "resetDialog"]
            function made() {
                return dialogs.filter(function (d) { return findChild(p, d) !== null })
            }
            compare(made(), [])
            var keys = child(p, "keyMatrixMain")
            compare(keys.modKeys.get(5).keyText, "Dash")
            session.profile.buttons.needsSave = true
            p.saveAll()
            compare(ui_View.callsOf("mouseSetKeyMatrix").length, 1)
            compare(made(), [])
            mouseClick(child(p, "mainResetButton"))
            compare(made(), ["resetDialog"])
            verify(p.dialogOpen)
            p.closeDialog()
            verify(!p.dialogOpen)
            mouseClick(child(p, "gunEditorButton"))
            compare(made(), ["gunControlMain", "resetDialog"])
            verify(p.gunControlMain.visible)
            compare(p.gunControl(), p.gunControlMain)      // made once
        }

        function test_deletedMacroGivesItsButtonsTheFactoryAssignment() {
            var p = macroPage()
            var keys = child(p, "keyMatrixMain").modKeys
            var factory = child(p, "keyMatrixMain").modKeys_tmp.get(2)
            p.macroDeleted("Jump")
            compare(keys.get(2).keyCode0, factory.keyCode0)
            compare(keys.get(2).keyCode2, factory.keyCode2)
            compare(keys.get(5).keyCode0, 4)          // the other macro stays
            compare(ui_View.callsOf("mouseSetKeyMatrix").length, 1)
            // The store has unbound every profile already (ui_View.deleteMacro).
            compare(ui_View.callsOf("deleteMacroUpdateProfile"), [])
        }
        // A button whose stored entry carries the macro while the key list shows an unsaved
        // edit: the mouse still plays that macro, so it gets the new version; a deletion sends
        // the stored matrix (which the store changed) without committing the edit.
        function test_macroEventsReachTheStoredBindings() {
            var p = macroPage()
            ui_View.macros = { "Dash": ["1,B", "2,B", "2"] }
            var keys = child(p, "keyMatrixMain")
            keys.modKeys.set(5, { keyCode0: 5, keyCode1: 0, keyCode2: 3, keyCode3: 0, keyText: "DPI LOOP" })
            session.profile.buttons.needsSave = true
            p.macroChanged("Dash")
            compare(ui_View.callsOf("mouseSendMacroData"), ["mouseSendMacroData [0,2,1,0,129,0,0,0] 5"])
            ui_View.calls = []
            var stored = ui_View.profile
            stored["mouseKeyMatrix/5"] = [0, 0, 0xF3, 0]             // as the store unbinds it
            ui_View.profile = stored
            p.macroDeleted("Dash")
            var sent = ui_View.callsOf("mouseSetKeyMatrix")
            compare(sent.length, 1)
            compare(JSON.parse(String(sent[0]).split(" ")[1]).slice(20, 24), [0, 0, 0xF3, 0])
            compare(keys.modKeys.get(5).keyCode0, 5)                // the edit stays, unsaved
            verify(keys.needsSave)
        }
        // The store rebinds every profile (ui_View.renameMacro); the page writes no binding of
        // its own and only relabels its buttons.
        function test_renamedMacroIsReboundOnItsButtons() {
            var p = macroPage()
            verify(ui_View.renameMacro("Dash", "Sprint"))
            p.macroRenamed("Dash", "Sprint")
            compare(ui_View.callsOf("setData"), [])
            compare(child(p, "keyMatrixMain").modKeys.get(5).keyText, "Sprint")
            compare(ui_View.callsOf("modifyMacroNameUpdateProfile"), [])
            compare(ui_View.callsOf("mouseSetKeyMatrix"), [])
        }

        function test_everyDialogOpensCentredOverTheMask_data() {
            return [
                { tag: "macro editor", button: "macroEditorButton", dialog: "macroEditorMain" },
                { tag: "gun editor", button: "gunEditorButton", dialog: "gunControlMain" },
                { tag: "profiles", button: "mainConfigButton", dialog: "profileMain" },
                { tag: "system settings", button: "systemSettingButton", dialog: "systemSettingMain" }
            ]
        }
        function test_everyDialogOpensCentredOverTheMask(data) {
            var p = startedPage()
            var mask = child(p, "dialogMask")
            verify(!mask.visible)
            mouseClick(child(p, data.button))
            var dialog = child(p, data.dialog)
            verify(dialog.visible)
            verify(mask.visible)
            compare(dialog.x, Math.round((1024 - dialog.width) / 2))
            compare(dialog.y, Math.round((640 - dialog.height) / 2))
            verify(dialog.z > mask.z)
            dialog.close()
            verify(!mask.visible)
        }

        // A profile change and a factory reset give the macro slots of the new matrix the
        // macros this profile binds, so the mouse never plays another profile's macro.
        function test_profileChangeAndResetSendTheBoundMacros_data() {
            return [ { tag: "profile change" }, { tag: "factory reset" } ]
        }
        function test_profileChangeAndResetSendTheBoundMacros(data) {
            var p = macroPage()
            ui_View.macros = { "Jump": ["1,A", "2,A", "1"], "Dash": ["1,B", "0,50", "2,B", "3"] }
            if (data.tag === "profile change")
                p.changeProfile(1)
            else
                p.factoryReset()
            var sent = ui_View.callsOf("mouseSendMacroData")
            // (This page has no key-name table: key codes read 0; repeat and delays tell them apart.)
            compare(sent, ["mouseSendMacroData [0,1,1,0,129,0,0,0] 2",
                           "mouseSendMacroData [0,3,5,0,129,0,0,0] 5"])
            // Before the matrix that refers to them.
            verify(ui_View.calls.indexOf(sent[1]) < ui_View.calls.indexOf(ui_View.callsOf("mouseSetKeyMatrix")[0]))
        }

        // Closing the gun editor after an edit sends the fire-mode matrices built from the key
        // matrix the profile holds: unsaved key edits are neither stored nor sent, and stay unsaved.
        function test_gunEditorCloseSendsTheStoredKeyMatrix() {
            var p = macroPage()
            var keys = child(p, "keyMatrixMain")
            keys.modKeys.set(6, { keyCode0: 8, keyCode1: 0, keyCode2: 2, keyCode3: 0, keyText: "Two Gun" })
            session.profile.buttons.needsSave = true
            var gun = p.gunControl()
            p.showDialog(gun)
            gun.chooseGun(4)
            ui_View.calls = []
            gun.close()
            var sent = ui_View.callsOf("mouseSetKeyMatrix")
            compare(sent.length, 1)
            var list = JSON.parse(String(sent[0]).split(" ")[1])
            compare(list.slice(24, 28), [0, 0, 0xF0, 0])     // entry 6 as stored, not the edit
            compare(list.slice(8, 12), [4, 0, 2, 0])
            compare(ui_View.callsOf("setData"), [])
            verify(keys.needsSave)
            verify(p.unsaved)
            compare(keys.modKeys.get(6).keyCode0, 8)
        }
    }
}
