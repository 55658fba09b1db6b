import QtQuick
import QtTest

// The page under test is created under this visible item: a TestCase itself is invisible.
Item {
    id: top
    width: 1024
    height: 640

    TestCase {
        id: test
        name: "MainPage"
        when: windowShown

        property Component page: Qt.createComponent("qrc:/modules/qml/main.qml")

        function init() {
            ui_View.reset()
            hid.reset()
            ui_Ctl.reset()
        }

        function makePage() {
            compare(page.status, Component.Ready, page.errorString())
            return createTemporaryObject(page, top)
        }

        function callsStartingWith(list, prefix) {
            return list.filter(function (c) { return String(c).indexOf(prefix) === 0 })
        }

        function test_loadsInvisibleAtItsSize() {
            var p = makePage()
            compare(p.width, 1024)
            compare(p.height, 640)
            verify(!p.visible)
            verify(!p.isPownOn)
            compare(ui_View.calls.length, 0)   // nothing is read before initUI()
        }

        function test_firstInitReadsSettingsLanguagesAndLocksForASecond() {
            ui_View.globals = { "mouse/isColorful": "true", "mouse/icType": "553",
                                "mouse/isGun": "false", "common/language": "English",
                                "common/url": "https://example.test", "mouse/profileNo": "4" }
            ui_View.currentDPI = 3
            var p = makePage()
            p.initUI()
            verify(p.visible)
            verify(p.isPownOn)
            verify(p.busy)
            compare(ui_View.enabledLog, [false])
            verify(p.isColorful)
            verify(!p.isGun)
            compare(p.icType, "553")
            compare(p.language, "English")
            compare(p.url, "https://example.test")
            compare(p.mainLang, ["main:English"])
            compare(findChild(p, "dpiSettingMain").dpiSettingLang, ["dpiSetting:English"])
            compare(p.currentDPIStage, 2)
            var langCalls = callsStartingWith(ui_View.calls, "getLangStrings")
            // The page's texts only: the notices' texts are the program's, not the page's.
            compare(langCalls.length, 11)
            verify(langCalls.indexOf("getLangStrings other English") < 0)
            compare(callsStartingWith(ui_View.calls, "mouseReadCurrentProfile").length, 0)
            compare(p.currentProfileNo, 4)
            compare(callsStartingWith(ui_View.calls, "setCurrentProfile"), ["setCurrentProfile 4"])

            // The power-on logo stays until the first busy period ends.
            verify(!p.powerOnDone)
            tryCompare(p, "busy", false, 3000)
            verify(p.powerOnDone)
            compare(ui_View.enabledLog, [false, true])
        }

        function test_absentSettingsKeepTheDefaults() {
            var p = makePage()
            p.initUI()
            verify(p.isGun)
            compare(p.icType, "553")
            compare(p.language, "ChineseSimplified")
            compare(callsStartingWith(ui_View.calls, "setCurrentProfile"), ["setCurrentProfile 0"])
        }

        function test_family560SelectsDeviceProfileOne_data() {
            return [
                { tag: "mouse on profile 3", profile: 3, expected: ["02H 1"] },
                { tag: "mouse on profile 1", profile: 1, expected: [] }
            ]
        }
        function test_family560SelectsDeviceProfileOne(data) {
            ui_View.globals = { "mouse/icType": "560" }
            ui_View.currentProfile = data.profile
            var p = makePage()
            p.initUI()
            compare(hid.calls, data.expected)
        }

        function test_laterInitOnlyLocksAndRefreshesTheStage() {
            ui_View.globals = { "mouse/isGun": "false" }
            var p = makePage()
            p.initUI()
            ui_View.globals = { "mouse/isGun": "true" }
            ui_View.calls = []
            ui_View.currentDPI = 4
            p.initUI()
            verify(!p.isGun)
            compare(ui_View.calls, [])
            compare(p.currentDPIStage, 3)
            verify(p.busy)
        }

        // The mouse on a stage the profile does not have (its count is 4 here) is put on the last
        // active one, at every connect.
        function test_stageBeyondTheProfilesStagesIsLeft() {
            ui_View.profile = { "mouse/dpiCount": "8", "mouse/currentDpiCount": "4" }
            ui_View.currentDPI = 6
            var p = makePage()
            p.initUI()
            compare(ui_View.callsOf("mouseSetCurrentDPI"), ["mouseSetCurrentDPI 4"])
            compare(p.currentDPIStage, 3)
            ui_View.calls = []
            ui_View.currentDPI = 2
            p.initUI()
            compare(ui_View.callsOf("mouseSetCurrentDPI"), [])
            compare(p.currentDPIStage, 1)
        }

        function test_setCurrentDPI() {
            var p = makePage()
            p.setCurrentDPI(4)
            compare(p.currentDPIStage, 3)
            p.setCurrentDPI(0)          // no stage: unchanged
            compare(p.currentDPIStage, 3)
            p.setCurrentDPI(1)
            compare(p.currentDPIStage, 0)
        }

        function test_busyOverlay() {
            var p = makePage()
            p.visible = true
            var indicator = findChild(p, "busyIndicator")
            var logo = findChild(p, "powerOnLogo")
            verify(!indicator.visible)
            p.setProtectUI(60000)
            verify(p.busy)
            verify(indicator.visible)
            compare(indicator.text, "LOADING ......")
            p.controlUIEnable(true)     // no timer: the power-on logo stays
            verify(!indicator.visible)
            verify(logo.visible)
            p.setProtectUI(60000)
            p.setProtectUI(0)           // ends the lock at once
            tryCompare(p, "busy", false, 1000)
            verify(!indicator.visible)
            verify(!logo.visible)
            compare(ui_View.enabledLog, [false, true, false, false, true])

            p.controlUIEnable(false)
            verify(p.busy)
            p.controlUIEnable(true)
            verify(!p.busy)
            compare(ui_View.enabledLog.slice(5), [false, true])
        }

        SignalSpy { id: keySpy; signalName: "msg_KB" }
        SignalSpy { id: mouseSpy; signalName: "msg_MS" }
        SignalSpy { id: emptySpy; signalName: "emptyAreaPressed" }

        function test_inputIsReemitted() {
            var p = makePage()
            keySpy.target = p
            mouseSpy.target = p
            keySpy.clear()
            mouseSpy.clear()
            p.detectKeyboard(true, 0x04)
            p.detectMouse(false, 513, 100, 4000000000)
            compare(keySpy.count, 1)
            compare(keySpy.signalArguments[0][0], true)
            compare(keySpy.signalArguments[0][1], 4)
            compare(mouseSpy.count, 1)
            compare(mouseSpy.signalArguments[0][1], 513)
            compare(mouseSpy.signalArguments[0][3], 4000000000)
        }

        function test_dragMovesTheWindowByThePointerOffset() {
            var p = makePage()
            p.visible = true
            emptySpy.target = p
            emptySpy.clear()
            mousePress(p, 500, 300)
            mouseMove(p, 530, 290)
            mouseRelease(p, 530, 290)
            compare(emptySpy.count, 1)
            verify(ui_Ctl.calls.indexOf("x 30") >= 0, ui_Ctl.calls)
            verify(ui_Ctl.calls.indexOf("y -10") === ui_Ctl.calls.indexOf("x 30") + 1, ui_Ctl.calls)
        }

        function test_titleBarButtons() {
            var p = makePage()
            p.initUI()
            tryCompare(p, "powerOnDone", true, 3000)
            mouseClick(findChild(p, "minimizeButton"))
            mouseClick(findChild(p, "closeButton"))
            compare(ui_Ctl.calls, ["minimize", "close"])
        }
    }
}
