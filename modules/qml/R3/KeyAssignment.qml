import QtQuick
import "../basic"
import "keyFunctions.js" as K
import ".."

// The key-assignment dialog: edits the function of one mouse button. Categories on the left, the
// choices of the chosen category on the right. The button's entry in the key list changes when
// the dialog is closed (or at once with the back button, which restores the factory function).
Item {
    id: dialog
    width: 600
    height: 404
    visible: false

    property var keyAssignmentLang: [
        "Mouse Function", "Left Key", "Middle Key", "Right Key", "Forward Key", "Back Key",
        "Double Fire", "Fire Function", "Key Value", "Click Input", "Rate", "Times", "Endness",
        "Group Function", "Media Function", "Macro Function", "Macro Editor",
        "Macro runs one-time after pressing the button",
        "Macro runs endless loop until any button is pressed",
        "Macro runs endless loop until button is released",
        "DPI Function", "DPI+", "DPI-", "DPI LOOP", "Windows Function", "Shortcut Function",
        "Gun Function", "One Gun", "Two Gun", "Three Gun", "Sniper Key",
        "Player", "Next", "Previous", "Stop", "Mute", "Play/Pause", "Volume+", "Volume-",
        "My PC", "Home", "Search", "Maximize", "Minimize", "Desktop", "Run",
        "New", "Cut", "Copy", "Paste", "Save", "Print", "Find", "Redo", "Undo", "Select all",
        "Key", "OK", "Cancel", "Play Mode"
    ]

    // The buttons whose entries the dialog edits (session.profile.buttons), the key names, and
    // whether the mouse has the gun functions (the page sets these).
    required property var buttons
    required property KeyCodeString keyNames
    required property bool isGun

    // Button being edited and the dialog's copy of its entry.
    property int keyIndex: -1
    property var codes: [0, 0, 0, 0]
    property string keyText: ""
    // Category shown on the right (a function type).
    property int category: K.TYPE_MOUSE

    // Input in progress: -1 none, 0 waiting for the fire key, 1 capturing a key combination.
    property int captureIndex: -1

    // Macro function fields.
    property string macroName: ""
    property int playMode: 0
    property alias macroList: macroListData
    property alias macroNames: macroListData.names

    signal closed()
    // The macro editor was asked for from the macro category.
    signal openMacroEditor()

    function lang(i) {
        return K.text(keyAssignmentLang, i)
    }
    function keyName(code) {
        return dialog.keyNames ? dialog.keyNames.keycodeTostr(code) : ""
    }
    function keyCodeToString(code0, code1, code2, code3) {
        return buttons.labelWith([code0, code1, code2, code3], keyAssignmentLang,
                                 dialog.keyNames ? dialog.keyNames.nameList() : [])
    }

    function title() {
        return lang(56) + " " + (keyIndex + 1) + " : " + keyText
    }

    // Names of the macros the macro choice offers. The macro editor hands over its list with
    // addData(names, isInit); a single name adds that name.
    QtObject {
        id: macroListData
        property var names: []
        function addData(list, isInit) {
            if (typeof list === "string") {
                if (names.indexOf(list) < 0)
                    names = names.concat([list])
                dialog.syncMacroDrop()
                return
            }
            var out = []
            for (var i = 0; list && i < list.length; ++i)
                out.push(String(list[i]))
            names = out
            dialog.syncMacroDrop()
        }
    }

    // The choice lists come from the string table; the macro names are handed over by the
    // macro editor (macroList.addData), which keeps unusable stored names out.
    function init() {
    }


    function show(index) {
        if (index < 0 || index >= buttons.count)
            return
        var e = buttons.get(index)
        keyIndex = index
        load([e.keyCode0, e.keyCode1, e.keyCode2, e.keyCode3], e.keyText)
        x = Math.round(((parent ? parent.width : 1024) - width) / 2)
        y = Math.round(((parent ? parent.height : 640) - height) / 2)
        visible = true
        relayout(dialog)
    }

    // Positioners lay out on the next frame; place what just appeared at once, so positions read
    // right away (assistive technology, tests) are the final ones.
    function relayout(item) {
        if (typeof item.forceLayout === "function")
            item.forceLayout()
        for (var i = 0; i < item.children.length; ++i)
            relayout(item.children[i])
    }

    // The dialog shows an entry: its codes, label, category and the fields of its category.
    function load(c, label) {
        captureIndex = -1
        codes = c.slice()
        keyText = label
        category = K.categoryOf(c[0]) && (c[0] !== K.TYPE_GUN || dialog.isGun) ? c[0] : K.TYPE_MOUSE
        if (c[0] === K.TYPE_FIRE) {
            firePanel.setRate(Math.max(1, c[2]))
            firePanel.setTimes(c[3])
        }
        comboPanel.show(c, label)
        if (c[0] === K.TYPE_MACRO) {
            macroName = label
            playMode = c[1] <= 2 ? c[1] : 0
        }
        syncMacroDrop()
    }

    // The macro drop-down shows the chosen macro, also one that is no longer in the list.
    function syncMacroDrop() {
        macroPanel.showMacro(codes[0] === K.TYPE_MACRO ? macroName : "")
    }

    function assign(c, label) {
        codes = c.slice()
        keyText = label
    }

    function chooseFixed(c) {
        captureIndex = -1
        assign(c, keyCodeToString(c[0], c[1], c[2], c[3]))
    }

    // A fire function takes the rate or times the user set in the fire panel.
    function setFireCode(i, value) {
        if (codes[0] !== K.TYPE_FIRE)
            return
        var c = codes.slice()
        c[i] = value
        codes = c
    }

    // Capture: the fire key and key combinations come from the global keyboard feed.
    function startFireCapture() {
        captureIndex = 0
    }
    function startComboCapture() {
        comboPanel.clear()
        captureIndex = 1
    }
    function confirmCombo() {
        var c = captureIndex === 1 ? comboPanel.chosenCodes() : null
        if (c)
            assign(c, keyCodeToString(c[0], c[1], c[2], c[3]))
        captureIndex = -1
    }
    function cancelCombo() {
        captureIndex = -1
        comboPanel.show(codes, keyText)
    }

    function detectKeyboard(isDown, usbCode, index) {
        if (!visible || index !== captureIndex || !isDown)
            return
        var code = Number(usbCode)
        if (!Number.isInteger(code) || code <= 0 || code > 255)
            return
        if (index === 0) {
            captureIndex = -1
            var c = [K.TYPE_FIRE, code, firePanel.rate, firePanel.times]
            assign(c, keyCodeToString(c[0], c[1], c[2], c[3]))
        } else if (index === 1) {
            comboPanel.addKey(code, keyName(code))
        }
    }

    // The page's key events.
    function takeKey(isDown, usbCode) {
        if (captureIndex >= 0)
            detectKeyboard(isDown, usbCode, captureIndex)
    }

    // Macro function.
    function chooseMacro(name) {
        if (name === undefined)
            return
        macroName = name
        var c = [K.TYPE_MACRO, playMode, keyIndex, 0]
        assign(c, name)
    }
    function choosePlayMode(mode) {
        playMode = mode
        if (codes[0] === K.TYPE_MACRO)
            codes = [codes[0], mode, codes[2], codes[3]]
    }

    // The dialog's lifted lists (rate panel, macro list) close with the dialog, when it moves and
    // when another dialog opens over it.
    function closeMenus() {
        firePanel.closeMenu()
        macroPanel.closeMenu()
    }
    function closeMacroMenu() {
        macroPanel.closeMenu()
    }
    onXChanged: closeMenus()
    onYChanged: closeMenus()
    onVisibleChanged: if (!visible) closeMenus()

    // The macro editor renamed a macro while the dialog is open: the dialog's copy follows, so
    // closing it untouched changes nothing.
    function macroRenamed(oldName, newName) {
        if (macroName === oldName)
            macroName = newName
        if (codes[0] === K.TYPE_MACRO && keyText === oldName)
            keyText = newName
        syncMacroDrop()
    }
    // A macro was deleted: a dialog showing it shows the button's entry again (the page has
    // already taken the deleted macro off the buttons).
    function macroDeleted(name) {
        if (!visible || codes[0] !== K.TYPE_MACRO || macroName !== name)
            return
        if (keyIndex < 0 || keyIndex >= buttons.count)
            return
        var e = buttons.get(keyIndex)
        load([e.keyCode0, e.keyCode1, e.keyCode2, e.keyCode3], e.keyText)
    }

    // Back: the button's factory function, at once.
    function back() {
        if (keyIndex < 0 || !buttons.toFactory(keyIndex))
            return
        var f = buttons.factory.get(keyIndex)
        load([f.keyCode0, f.keyCode1, f.keyCode2, f.keyCode3], f.keyText)
    }

    // Close: the entry takes the dialog's function when it changed.
    function close() {
        captureIndex = -1
        closeMenus()
        buttons.choose(keyIndex, codes, keyText, macroName)
        visible = false
        closed()
    }

    Accessible.role: Accessible.Dialog
    Accessible.name: title()

    Component.onCompleted: firePanel.placeKnob(firePanel.rate - 1)

    // Swallows presses so the page below neither drags nor loses focus through the dialog.
    MouseArea {
        anchors.fill: parent
        onPressed: {
            dialog.closeMenus()
            firePanel.closeFocus()
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: Theme.colorGray0
        border.color: Theme.colorGray1
    }

    KeyAssignTitleBar {
        width: parent.width
        dialog: dialog
        title: dialog.title()
        iconFolder: Theme.imageUrl("index", "")
        onBackClicked: dialog.back()
        onCloseClicked: dialog.close()
    }

    KeyAssignCategories {
        x: 12
        y: 48
        width: 180
        height: parent.height - y - 12
        category: dialog.category
        isGun: dialog.isGun
        texts: dialog.keyAssignmentLang
        onChosen: function (type) {
            dialog.captureIndex = -1
            dialog.category = type
        }
    }

    // Choices of the current category.
    Item {
        id: content
        x: 208
        y: 48
        width: parent.width - x - 16
        height: parent.height - y - 12

        Text {
            id: categoryTitle
            text: dialog.lang(K.categoryOf(dialog.category).text)
            color: Theme.fontColor
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontMiddleSize
            font.bold: true
        }
        Rectangle {
            y: categoryTitle.height + 4
            width: parent.width
            height: 1
            color: Theme.colorGray1
        }
        Rectangle {
            y: categoryTitle.height + 3
            width: 32
            height: 3
            color: Theme.colorOrange
        }

        KeyAssignChoices {
            y: 40
            choices: K.categoryOf(dialog.category).choices
            codes: dialog.codes
            texts: dialog.keyAssignmentLang
            onChosen: function (c) { dialog.chooseFixed(c) }
        }

        KeyAssignFirePanel {
            id: firePanel
            y: 40
            visible: dialog.category === K.TYPE_FIRE
            texts: dialog.keyAssignmentLang
            keyText: dialog.codes[0] === K.TYPE_FIRE ? dialog.keyText : ""
            waiting: dialog.captureIndex === 0
            onCaptureRequested: dialog.startFireCapture()
            onRateEdited: function (rate) { dialog.setFireCode(2, rate) }
            onTimesEdited: function (times) { dialog.setFireCode(3, times) }
        }

        KeyAssignComboPanel {
            id: comboPanel
            y: 40
            width: content.width
            visible: dialog.category === K.TYPE_COMBO
            texts: dialog.keyAssignmentLang
            waiting: dialog.captureIndex === 1
            onCaptureRequested: dialog.startComboCapture()
            onConfirmed: dialog.confirmCombo()
            onCancelled: dialog.cancelCombo()
        }

        KeyAssignMacroPanel {
            id: macroPanel
            y: 40
            visible: dialog.category === K.TYPE_MACRO
            texts: dialog.keyAssignmentLang
            macroNames: dialog.macroNames
            playMode: dialog.playMode
            onMacroChosen: function (name) { dialog.chooseMacro(name) }
            onPlayModeChosen: function (mode) { dialog.choosePlayMode(mode) }
            onEditorRequested: dialog.openMacroEditor()
        }
    }
}
