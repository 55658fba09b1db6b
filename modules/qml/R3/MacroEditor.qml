pragma ComponentBehavior: Bound
import QtQuick
import "../basic"
import "macro"
import "macro/macroCode.js" as M
import ".."

// Macro editor over the main page: the list of named macros, the events of the open one, live
// recording from the keyboard, and the byte stream the mouse plays. Every change is stored at once.
// This file holds the named macros and what each action does; the name column, the title bar and
// the menus show that state and report presses, and the action panel holds the open macro's rows.
Item {
    id: editor
    width: 640
    height: 448
    visible: false

    property var macroEditorLang: ["Macro Editor", "Macro Name", "New", "Delete", "Action",
        "Stop Record", "Times", "OK", "Start Record", "Delay", "Delete", "Import", "Export",
        "Insert Delay", "Insert Key", "Insert Left Key", "Insert Middle Key", "Insert Right Key",
        "", ""]

    property alias macroListModel: nameList.model
    property alias actionListModel: actionPanel.model
    // Selected row of the name list (the open macro), -1 for none.
    property alias macroNumber_lv: nameList.current
    property alias actionSelected: actionPanel.current
    property alias isInputting: actionPanel.recording
    property alias isInsertting: insertLayer.active
    // Ticks of 10 ms since the last recorded event (MacroRecorder).
    property alias macroRecordCount: actionPanel.recordTicks
    property alias countStart: actionPanel.countStart
    property alias timesText: actionPanel.timesText
    property alias isDelay: actionPanel.isDelay
    // Row under inline editing: a name row, or a delay row of the action list.
    property alias editingName: nameList.editing
    property alias editingDelay: actionPanel.editing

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

    // ---- key names, and what other pages are told ----

    function keyName(code) {
        return editor.keyNames.keycodeTostr(code)
    }

    function handNamesOver(isInit) {
        editor.macroNamesChanged(nameList.names(), isInit)
    }

    // ---- the lists ----

    function selectedName() {
        return nameList.selectedName()
    }
    function rows() {
        return actionPanel.rows()
    }
    function recordCount() {
        return actionPanel.recordCount()
    }

    function storeNames() {
        nameList.store()
        handNamesOver(false)
    }

    function autoSave() {
        var name = selectedName()
        if (name === "")
            return
        actionPanel.store(name)
        modifyMacroData(name)
    }

    function selectMacro(index) {
        endEditing()
        if (isInputting)
            stopRecord()
        if (index < 0 || index >= macroListModel.count) {
            macroNumber_lv = -1
            actionPanel.clear()
            return
        }
        macroNumber_lv = index
        actionPanel.load(macroListModel.get(index).textValue)
    }

    // ---- functions of the page ----

    function init() {
        actionPanel.clear()
        nameList.load()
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
        insertLayer.close()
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
        actionPanel.closeTimesFocus()
    }

    // Sends macro `macroName` to the macro slot of button `index`. The open macro goes with the
    // repeat count in the Times field; any other with its own stored count.
    function sendMacro(index, macroName) {
        var repeat = macroName === selectedName() ? M.repeatCount(timesText) : -1
        session.profile.macros.send(index, macroName, repeat)
    }

    function detectKeyboard(isDown, usbCode) {
        actionPanel.recordKey(isDown, usbCode)
    }

    function detectInput(isDown, usbCode) {
        if (macroNumber_lv >= 0)
            insertLayer.takeKey(usbCode, keyName(Number(usbCode)))
    }

    // ---- recording ----

    function startRecord() {
        if (macroNumber_lv < 0 || isInputting)
            return
        endEditing()
        actionPanel.startRecord()
    }

    function stopRecord() {
        actionPanel.stopRecord(true)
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
        var name = nameList.freeName()
        if (name === "")
            return ""
        if (isInputting)
            stopRecord()
        return name
    }

    function newMacro() {
        var name = prepareNewName()
        if (name === "")
            return
        nameList.add(name, -1)
        ui_View.createMacroIni(name, 0)
        actionPanel.load(name)
        nameList.showEnd()
        storeNames()
    }

    function deleteSelected() {
        endEditing()
        var index = macroNumber_lv
        var name = selectedName()
        if (name === "")
            return
        actionPanel.stopRecord(false)   // the macro goes: nothing to store
        // The store unbinds the macro in every profile, drops it from the stored list and
        // deletes its file, in one operation; a failure leaves the macro in place.
        if (!ui_View.deleteMacro(name))
            return
        actionPanel.clear()
        deleteMacro(name)
        nameList.remove(index)
        if (macroListModel.count > 0)
            selectMacro(Math.min(index, macroListModel.count - 1))
        handNamesOver(false)
    }

    function renameMacro(index, newName) {
        return nameList.rename(index, newName)
    }

    function importMacro() {
        var name = prepareNewName()
        if (name === "")
            return
        var at = nameList.add(name, selectedName() !== "" ? macroNumber_lv : -1)
        if (!ui_View.loadMacroFile(name))
            ui_View.createMacroIni(name, 0)
        actionPanel.load(name)
        nameList.showRow(at)
        storeNames()
    }

    // ---- inserts from the menu and the Insert Key box ----

    function openInsertKey() {
        endEditing()
        if (macroNumber_lv < 0 || isInputting || recordCount() >= M.MAX_STREAM)
            return
        insertLayer.open()
    }

    function insertKeyAccepted(name) {
        // Nothing pressed yet: there is no key to insert.
        if (name === "" || macroNumber_lv < 0)
            return
        actionPanel.insertPair(M.TYPE_KEY_DOWN, name, actionSelected)
    }

    // Mouse buttons go in directly after the selected row.
    function insertMouse(code) {
        endEditing()
        if (macroNumber_lv < 0 || isInputting)
            return
        actionPanel.insertPair(M.TYPE_MOUSE_DOWN, keyName(code), actionSelected + 1)
    }

    // ---- inline editors ----

    function editName(index) {
        endEditing()
        if (index < 0 || index >= macroListModel.count || isInputting)
            return
        editingName = index
    }

    function editDelay(index) {
        actionPanel.editDelay(index)
    }

    // Ends any inline editing, keeping what was typed where it is acceptable.
    function endEditing() {
        nameList.endEditing()
        actionPanel.endEditing()
    }

    // ---- presses on the columns ----

    // A name row: another macro opens; the open one ends editing; a right-click offers its menu.
    function pressName(index, button, item, mx, my) {
        menus.closeMenus()
        actionPanel.closeTimesFocus()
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
        onRenamed: function (oldName, newName) {
            editor.modifyMacroName(oldName, newName)
            editor.handNamesOver(false)
        }
        onRenameFailed: editor.init()
    }

    MacroActionPanel {
        id: actionPanel
        x: 232
        y: 48
        texts: editor.macroEditorLang
        keyNames: editor.keyNames
        open: editor.macroNumber_lv >= 0
        onRowPressed: function (index, button, item, mx, my) { editor.pressAction(index, button, item, mx, my) }
        onRowDoubleClicked: function (index) { editor.editDelay(index) }
        onAboutToEdit: editor.endEditing()
        onEdited: editor.autoSave()
        onRecordClicked: editor.isInputting ? editor.stopRecord() : editor.startRecord()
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
            [editor.deleteSelected, editor.importMacro, nameList.exportSelected][i]()
        }
        onActionChosen: function (i) {
            [actionPanel.deleteAction, actionPanel.insertDelay, editor.openInsertKey,
             function () { editor.insertMouse(0xF0) }, function () { editor.insertMouse(0xF2) },
             function () { editor.insertMouse(0xF1) }][i]()
        }
    }

    MacroInsertKey {
        id: insertLayer
        anchors.fill: parent
        title: editor.lang(14)
        okText: editor.lang(7)
        onAccepted: function (name) { editor.insertKeyAccepted(name) }
    }
}
