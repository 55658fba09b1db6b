pragma ComponentBehavior: Bound
import QtQuick
import "../basic"
import "macro"
import "macro/macroCode.js" as M
import ".."

// Macro editor over the main page: the list of named macros, the events of the open one, live
// recording from the keyboard, and the byte stream the mouse plays. Every change is stored at once.
// This file holds the editor's state and what each action does; the columns, the title bar and
// the record controls are components that show that state and report presses.
Item {
    id: editor
    width: 640
    height: 448
    visible: false

    property var macroEditorLang: ["Macro Editor", "Macro Name", "New", "Delete", "Action",
        "Stop Record", "Times", "OK", "Start Record", "Delay", "Delete", "Import", "Export",
        "Insert Delay", "Insert Key", "Insert Left Key", "Insert Middle Key", "Insert Right Key",
        "", ""]

    property alias macroListModel: nameModel
    property alias actionListModel: actionModel
    // Selected row of the name list (the open macro), -1 for none.
    property alias macroNumber_lv: nameList.current
    property alias actionSelected: actionList.current
    property alias isInputting: recorder.running
    property bool isInsertting: false
    // Ticks of 10 ms since the last recorded event (MacroRecorder).
    property alias macroRecordCount: recorder.count
    property alias countStart: recorder.countStart
    property alias timesText: recordBar.timesText
    property alias isDelay: recordBar.isDelay
    // Row under inline editing: a name row, or a delay row of the action list.
    property alias editingName: nameList.editing
    property alias editingDelay: actionList.editing

    // The key names of the language in use (name <-> USB code).
    required property KeyCodeString keyNames

    signal closed()
    // The names shown changed (isInit: read from the store): the key-assignment dialog lists them.
    signal macroNamesChanged(var names, bool isInit)
    signal deleteMacro(string macroName)
    signal modifyMacroName(string oldMacroName, string newMacroName)
    signal modifyMacroData(string macroName)

    function lang(i) {
        var t = (macroEditorLang && macroEditorLang.length > i) ? macroEditorLang[i] : ""
        return (t === undefined || t === null) ? "" : String(t)
    }

    ListModel { id: nameModel }     // { textValue, no, macroType }
    ListModel { id: actionModel }   // { type, info }

    // ---- key names, and what other pages are told ----

    function keyName(code) {
        return editor.keyNames.keycodeTostr(code)
    }

    function keyCodeOf(name) {
        return editor.keyNames.strTokeycode(name)
    }

    function handNamesOver(isInit) {
        editor.macroNamesChanged(editor.names(), isInit)
    }

    // ---- the lists ----

    function names() {
        return nameList.names()
    }
    function selectedName() {
        return nameList.selectedName()
    }
    function rows() {
        return actionList.rows()
    }
    function recordCount() {
        return actionList.recordCount()
    }

    function storeNames() {
        ui_View.updataNameList(0, names())
        handNamesOver(false)
    }

    function loadRows(name) {
        actionModel.clear()
        actionSelected = -1
        var stored = ui_View.loadMacroIni(name)
        if (!stored || stored.length === 0)
            return
        actionModel.append(M.storedRows(stored))
        timesText = M.storedTimes(stored[stored.length - 1])
    }

    function autoSave() {
        var name = selectedName()
        if (name === "")
            return
        var events = new Array()
        for (var i = 0; i < actionModel.count; ++i)
            events.push(M.eventString(actionModel.get(i)))
        ui_View.saveMacroIni(name, events, M.repeatCount(timesText))
        modifyMacroData(name)
    }

    function selectMacro(index) {
        endEditing()
        if (isInputting)
            stopRecord()
        if (index < 0 || index >= nameModel.count) {
            macroNumber_lv = -1
            actionModel.clear()
            actionSelected = -1
            return
        }
        macroNumber_lv = index
        loadRows(nameModel.get(index).textValue)
    }

    // ---- functions of the page ----

    function init() {
        nameModel.clear()
        actionModel.clear()
        macroNumber_lv = -1
        actionSelected = -1
        var list = M.storedNames(ui_View.getNameList(0))
        for (var i = 0; i < list.length; ++i)
            nameModel.append({ textValue: list[i], no: 0, macroType: 0 })
        handNamesOver(true)
    }

    function show() {
        if (parent) {
            x = Math.round((parent.width - width) / 2)
            y = Math.round((parent.height - height) / 2)
        }
        visible = true
    }

    function close() {
        endEditing()
        if (isInputting)
            stopRecord()
        insertKey.visible = false
        isInsertting = false
        menus.closeMenus()
        visible = false
        closed()
    }

    // Moves the panel by dx, dy, kept within the page.
    function moveBy(dx, dy) {
        if (!parent)
            return
        x = Math.max(0, Math.min(x + dx, parent.width - width))
        y = Math.max(0, Math.min(y + dy, parent.height - height))
    }

    // A press on the mask or on the panel: inline editors end, menus close, Times loses focus.
    function macroEditorFocus() {
        endEditing()
        menus.closeMenus()
        recordBar.closeTimesFocus()
    }

    // Sends macro `macroName` to the macro slot of button `index`. The open macro goes with the
    // repeat count in the Times field; any other with its own stored count.
    function sendMacro(index, macroName) {
        var stored = ui_View.loadMacroIni(macroName)
        var list = []
        var repeat = 0
        if (stored && stored.length > 0) {
            list = M.storedRows(stored)
            repeat = M.repeatCount(M.storedTimes(stored[stored.length - 1]))
        }
        if (macroName === selectedName())
            repeat = M.repeatCount(timesText)
        ui_View.mouseSendMacroData(M.deCode(list, repeat, keyCodeOf), index)
    }

    function detectKeyboard(isDown, usbCode) {
        if (!isInputting || macroNumber_lv < 0)
            return
        recorder.tick()
        var code = Number(usbCode)
        var added = new Array()
        if (actionModel.count > 0 && isDelay)
            added.push({ type: M.TYPE_DELAY, info: String(macroRecordCount * 10) })
        added.push({ type: M.eventType(code >= M.FIRST_MOUSE_CODE, isDown), info: keyName(code) })
        if (!actionList.accepts(rows().concat(added)))
            return
        recorder.restart()
        actionModel.append(added)
        actionList.showEnd()
    }

    function detectInput(isDown, usbCode) {
        if (!isInsertting || macroNumber_lv < 0)
            return
        var code = Number(usbCode)
        if (code >= M.FIRST_MOUSE_CODE)
            return
        insertKey.keyName = keyName(code)
    }

    // ---- recording ----

    function startRecord() {
        if (macroNumber_lv < 0 || isInputting)
            return
        endEditing()
        actionModel.clear()
        actionSelected = -1
        recorder.start()
    }

    function stopRecord() {
        if (!isInputting)
            return
        recorder.stop()
        autoSave()
    }

    MacroRecorder {
        id: recorder
    }

    // A key or mouse button anywhere went down or up (the page hands every one over).
    function takeKey(isDown, usbCode) {
        if (isInputting)
            detectKeyboard(isDown, usbCode)
        else if (isInsertting)
            detectInput(isDown, usbCode)
    }

    // ---- name list operations ----

    // Ends editing and recording before the list changes; false when no name is free.
    function prepareNewName() {
        endEditing()
        var name = M.nextMacroName(names())
        if (name === "" || nameModel.count >= 100)
            return ""
        if (isInputting)
            stopRecord()
        return name
    }

    function newMacro() {
        var name = prepareNewName()
        if (name === "")
            return
        nameModel.append({ textValue: name, no: 0, macroType: 0 })
        macroNumber_lv = nameModel.count - 1
        ui_View.createMacroIni(name, 0)
        loadRows(name)
        nameList.showEnd()
        storeNames()
    }

    function deleteSelected() {
        endEditing()
        var index = macroNumber_lv
        if (index < 0 || index >= nameModel.count)
            return
        if (isInputting)
            recorder.stop()   // the macro goes: nothing to store
        var name = nameModel.get(index).textValue
        // The store unbinds the macro in every profile, drops it from the stored list and
        // deletes its file, in one operation; a failure leaves the macro in place.
        if (!ui_View.deleteMacro(name))
            return
        actionModel.clear()
        actionSelected = -1
        deleteMacro(name)
        nameModel.remove(index)
        macroNumber_lv = -1
        if (nameModel.count > 0)
            selectMacro(Math.min(index, nameModel.count - 1))
        handNamesOver(false)
    }

    function renameMacro(index, newName) {
        if (index < 0 || index >= nameModel.count)
            return false
        var oldName = nameModel.get(index).textValue
        newName = String(newName)
        if (names().indexOf(newName) >= 0 || !M.isUsableName(newName))
            return false
        // A file of that name outside the list (left over, or hand-placed) is someone's data:
        // the rename would fail on it and bind the buttons to its contents.
        if (ui_View.loadMacroIni(newName).length > 0)
            return false
        // One operation of the store: the file, the stored list and every profile's bindings.
        if (!ui_View.renameMacro(oldName, newName)) {
            init()  // a half-undone failure may have left both names listed
            return false
        }
        nameModel.setProperty(index, "textValue", newName)
        modifyMacroName(oldName, newName)
        handNamesOver(false)
        return true
    }

    function importMacro() {
        var name = prepareNewName()
        if (name === "")
            return
        var at = (macroNumber_lv >= 0 && macroNumber_lv < nameModel.count) ? macroNumber_lv : nameModel.count
        nameModel.insert(at, { textValue: name, no: 0, macroType: 0 })
        macroNumber_lv = at
        if (!ui_View.loadMacroFile(name))
            ui_View.createMacroIni(name, 0)
        loadRows(name)
        nameList.showRow(at)
        storeNames()
    }

    function exportSelected() {
        var name = selectedName()
        if (name !== "")
            ui_View.saveMacroFile(name)
    }

    // ---- inserts from the menu and the Insert Key box ----

    function openInsertKey() {
        endEditing()
        if (macroNumber_lv < 0 || isInputting || recordCount() >= M.MAX_STREAM)
            return
        isInsertting = true
        insertKey.open()
    }

    function insertKeyAccepted(name) {
        isInsertting = false
        // Nothing pressed yet: there is no key to insert.
        if (name === "" || macroNumber_lv < 0)
            return
        actionList.insertPair(M.TYPE_KEY_DOWN, name, actionSelected)
    }

    // Mouse buttons go in directly after the selected row.
    function insertMouse(code) {
        endEditing()
        if (macroNumber_lv < 0 || isInputting)
            return
        actionList.insertPair(M.TYPE_MOUSE_DOWN, keyName(code), actionSelected + 1)
    }

    // ---- inline editors ----

    function editName(index) {
        endEditing()
        if (index < 0 || index >= nameModel.count || isInputting)
            return
        editingName = index
    }

    function editDelay(index) {
        actionList.editDelay(index)
    }

    // Ends any inline editing, keeping what was typed where it is acceptable.
    function endEditing() {
        nameList.endEditing()
        actionList.endEditing()
    }

    // ---- presses on the columns ----

    // A name row: another macro opens; the open one ends editing; a right-click offers its menu.
    function pressName(index, button, item, mx, my) {
        menus.closeMenus()
        recordBar.closeTimesFocus()
        if (index !== macroNumber_lv)
            selectMacro(index)
        else
            endEditing()
        if (button === Qt.RightButton)
            menus.openNameMenu(item, mx, my)
    }

    function pressNameSpace(button, item, mx, my) {
        macroEditorFocus()
        if (button === Qt.RightButton)
            menus.openNameMenu(item, mx, my)
    }

    // An action row, or the space below the rows (index -1: inserts go to the end).
    function pressAction(index, button, item, mx, my) {
        macroEditorFocus()
        actionSelected = index
        if (button === Qt.RightButton && macroNumber_lv >= 0 && !isInputting)
            menus.openActionMenu(item, mx, my)
    }

    // ---- look ----

    // The icon of each row type: delay, key down, key up, button down, button up.
    function rowIcons() {
        var files = ["macroKeyDelay.png", "macroKeyPress.png", "macroKeyRelease.png",
                     "macroMousePress.png", "macroMouseRelease.png"]
        var out = new Array()
        for (var i = 0; i < files.length; ++i)
            out.push(Theme.imageUrl("macros", files[i]))
        return out
    }

    Accessible.role: Accessible.Dialog
    Accessible.name: lang(0)

    // Presses on the panel end editing and stay in the panel (no page drag, no mask focus).
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: editor.macroEditorFocus()
    }

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: Theme.colorGray0
        border.color: Theme.colorGray1
    }

    MacroTitleBar {
        width: parent.width
        title: editor.lang(0)
        closeIcon: Theme.imageUrl("index", "keyAssignClose.png")
        closeHoverIcon: Theme.imageUrl("index", "keyAssignCloseHover.png")
        onPressed: editor.macroEditorFocus()
        onDragged: function (dx, dy) { editor.moveBy(dx, dy) }
        onCloseClicked: editor.close()
    }

    MacroNameList {
        id: nameList
        x: 16
        y: 48
        model: nameModel
        title: editor.lang(1)
        newText: editor.lang(2)
        deleteText: editor.lang(3)
        onRowPressed: function (index, button, item, mx, my) { editor.pressName(index, button, item, mx, my) }
        onRowDoubleClicked: function (index) { editor.editName(index) }
        onRowActivated: function (index) { editor.selectMacro(index) }
        onSpacePressed: function (button, item, mx, my) { editor.pressNameSpace(button, item, mx, my) }
        onEditAccepted: editor.endEditing()
        onNewClicked: editor.newMacro()
        onDeleteClicked: editor.deleteSelected()
        onRenameRequested: function (index, name) { editor.renameMacro(index, name) }
    }

    MacroActionList {
        id: actionList
        x: 232
        y: 48
        model: actionModel
        open: editor.macroNumber_lv >= 0
        recording: editor.isInputting
        title: editor.lang(4)
        delayName: editor.lang(9)
        icons: editor.rowIcons()
        onRowPressed: function (index, button, item, mx, my) { editor.pressAction(index, button, item, mx, my) }
        onRowDoubleClicked: function (index) { editor.editDelay(index) }
        onSpacePressed: function (button, item, mx, my) { editor.pressAction(-1, button, item, mx, my) }
        onEditAccepted: editor.endEditing()
        onAboutToEdit: editor.endEditing()
        onRowsEdited: editor.autoSave()
    }

    MacroRecordBar {
        id: recordBar
        x: 232
        y: 404
        recordText: editor.lang(8)
        stopText: editor.lang(5)
        delayText: editor.lang(9)
        timesLabel: editor.lang(6)
        recording: editor.isInputting
        onRecordClicked: editor.isInputting ? editor.stopRecord() : editor.startRecord()
        onTimesEditing: editor.endEditing()
        onTimesEdited: editor.autoSave()
    }

    // Above everything else on the panel, the Insert Key box too.
    MacroMenus {
        id: menus
        anchors.fill: parent
        z: 20
        nameTexts: [editor.lang(10), editor.lang(11), editor.lang(12)]
        actionTexts: [editor.lang(10), editor.lang(13), editor.lang(14), editor.lang(15),
            editor.lang(16), editor.lang(17)]
        onNameChosen: function (i) {
            [editor.deleteSelected, editor.importMacro, editor.exportSelected][i]()
        }
        onActionChosen: function (i) {
            [actionList.deleteAction, actionList.insertDelay, editor.openInsertKey,
             function () { editor.insertMouse(0xF0) }, function () { editor.insertMouse(0xF2) },
             function () { editor.insertMouse(0xF1) }][i]()
        }
    }

    // ---- Insert Key over a dimmed panel ----

    Rectangle {
        anchors.fill: parent
        radius: 6
        visible: insertKey.visible
        color: Theme.maskColor
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
        }
    }

    InsertKeyDialog {
        id: insertKey
        objectName: "macroInsertKey"
        anchors.centerIn: parent
        title: editor.lang(14)
        okText: editor.lang(7)
        onAccepted: function (name) { editor.insertKeyAccepted(name) }
    }
}
