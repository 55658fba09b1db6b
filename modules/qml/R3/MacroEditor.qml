import QtQuick
import "../basic"
import "../common"
import "macroCode.js" as M
import ".."

// Macro editor over the main page: the list of named macros, the events of the open one, live
// recording from the keyboard, and the byte stream the mouse plays. Every change is stored at once.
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
    property int macroNumber_lv: -1
    property int actionSelected: -1
    property bool isInputting: false
    property bool isInsertting: false
    // Ticks of 10 ms since the last recorded event, read from the clock so a busy GUI thread
    // cannot stretch or shrink the recorded pauses.
    property int macroRecordCount: 0
    property double countStart: 0
    property alias timesText: recordBar.timesText
    property alias isDelay: recordBar.isDelay
    // Row under inline editing: a name row, or a delay row of the action list.
    property int editingName: -1
    property int editingDelay: -1

    signal closed()
    signal deleteMacro(string macroName)
    signal modifyMacroName(string oldMacroName, string newMacroName)
    signal modifyMacroData(string macroName)

    function lang(i) {
        var t = (macroEditorLang && macroEditorLang.length > i) ? macroEditorLang[i] : ""
        return (t === undefined || t === null) ? "" : String(t)
    }

    ListModel { id: nameModel }     // { textValue, no, macroType }
    ListModel { id: actionModel }   // { type, info }

    // ---- other pages ----

    function keyAssigment() {
        return (typeof keyAssigmentMain !== "undefined" && keyAssigmentMain) ? keyAssigmentMain : null
    }

    function keyName(code) {
        return (typeof _KeyCodeString !== "undefined") ? _KeyCodeString.keycodeTostr(code) : ""
    }

    function keyCodeOf(name) {
        return (typeof _KeyCodeString !== "undefined") ? _KeyCodeString.strTokeycode(name) : 0
    }

    function handNamesOver(isInit) {
        var ka = keyAssigment()
        if (ka && ka.macroList)
            ka.macroList.addData(names(), isInit)
    }

    // ---- the lists ----

    function names() {
        var out = new Array()
        for (var i = 0; i < nameModel.count; ++i)
            out.push(nameModel.get(i).textValue)
        return out
    }

    function selectedName() {
        return (macroNumber_lv >= 0 && macroNumber_lv < nameModel.count)
            ? nameModel.get(macroNumber_lv).textValue : ""
    }

    function rows() {
        var out = new Array()
        for (var i = 0; i < actionModel.count; ++i) {
            var r = actionModel.get(i)
            out.push({ type: r.type, info: r.info })
        }
        return out
    }

    function recordCount() {
        return M.recordCount(rows())
    }

    // New events are taken while the stream is below the limit, and only if the result still
    // fits the mouse's 128-byte macro image.
    function accepts(candidate) {
        return recordCount() < M.MAX_STREAM && M.recordCount(candidate) <= 128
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
        var list = []
        for (var i = 0; i < stored.length - 1; ++i) {
            var row = M.parseEvent(stored[i])
            if (row)
                list.push(row)
        }
        actionModel.append(list)
        timesText = timesFromStored(stored[stored.length - 1])
    }

    function timesFromStored(value) {
        var n = parseInt(String(value), 10)
        return isNaN(n) ? "1" : String(Math.max(0, Math.min(n, M.MAX_REPEAT)))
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
        var stored = ui_View.getNameList(0)
        var list = []
        for (var i = 0; stored && i < stored.length; ++i)
            list.push(String(stored[i]))
        if (list.length === 2 && list[1] === "loadervintor")
            list.pop()
        for (var j = 0; j < list.length && nameModel.count < 100; ++j) {
            // A hand-edited list may name a macro twice, or name no file of the macro folder.
            if (names().indexOf(list[j]) < 0 && M.isUsableName(list[j]))
                nameModel.append({ textValue: list[j], no: 0, macroType: 0 })
        }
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
        closeMenus()
        var ka = keyAssigment()
        if (ka && typeof ka.closeMacroMenu === "function")
            ka.closeMacroMenu()
        visible = false
        closed()
    }

    // A press on the mask or on the panel: inline editors end, menus close, Times loses focus.
    function macroEditorFocus() {
        endEditing()
        closeMenus()
        recordBar.closeTimesFocus()
    }

    // Sends macro `macroName` to the macro slot of button `index`. The open macro goes with the
    // repeat count in the Times field; any other with its own stored count.
    function sendMacro(index, macroName) {
        var stored = ui_View.loadMacroIni(macroName)
        var list = []
        var repeat = 0
        if (stored && stored.length > 0) {
            for (var i = 0; i < stored.length - 1; ++i) {
                var row = M.parseEvent(stored[i])
                if (row)
                    list.push(row)
            }
            repeat = M.repeatCount(timesFromStored(stored[stored.length - 1]))
        }
        if (macroName === selectedName())
            repeat = M.repeatCount(timesText)
        ui_View.mouseSendMacroData(M.deCode(list, repeat, keyCodeOf), index)
    }

    function detectKeyboard(isDown, usbCode) {
        if (!isInputting || macroNumber_lv < 0)
            return
        tick()
        var code = Number(usbCode)
        var isMouse = code >= M.FIRST_MOUSE_CODE
        var event = { type: isMouse ? (isDown ? M.TYPE_MOUSE_DOWN : M.TYPE_MOUSE_UP)
                                    : (isDown ? M.TYPE_KEY_DOWN : M.TYPE_KEY_UP),
                      info: keyName(code) }
        var added = new Array()
        if (actionModel.count > 0 && isDelay)
            added.push({ type: M.TYPE_DELAY, info: String(macroRecordCount * 10) })
        added.push(event)
        if (!accepts(rows().concat(added)))
            return
        restartCount()
        actionModel.append(added)
        actionView.positionViewAtEnd()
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

    function tick() {
        macroRecordCount = Math.max(0, Math.floor((Date.now() - countStart) / 10))
    }
    function restartCount() {
        countStart = Date.now()
        macroRecordCount = 0
    }

    function startRecord() {
        if (macroNumber_lv < 0 || isInputting)
            return
        endEditing()
        actionModel.clear()
        actionSelected = -1
        restartCount()
        recordTimer.start()
        isInputting = true
    }

    function stopRecord() {
        if (!isInputting)
            return
        recordTimer.stop()
        isInputting = false
        autoSave()
    }

    Timer {
        id: recordTimer
        interval: 10
        repeat: true
        onTriggered: editor.tick()
    }

    Connections {
        target: root
        function onMsg_KB(isDown, usbCode) {
            if (editor.isInputting)
                editor.detectKeyboard(isDown, usbCode)
            else if (editor.isInsertting)
                editor.detectInput(isDown, usbCode)
        }
    }

    // ---- name list operations ----

    function newMacro() {
        endEditing()
        var name = M.nextMacroName(names())
        if (name === "" || nameModel.count >= 100)
            return
        if (isInputting)
            stopRecord()
        nameModel.append({ textValue: name, no: 0, macroType: 0 })
        macroNumber_lv = nameModel.count - 1
        ui_View.createMacroIni(name, 0)
        loadRows(name)
        nameView.positionViewAtEnd()
        storeNames()
    }

    function deleteSelected() {
        endEditing()
        var index = macroNumber_lv
        if (index < 0 || index >= nameModel.count)
            return
        if (isInputting) {
            recordTimer.stop()
            isInputting = false
        }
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
        endEditing()
        var name = M.nextMacroName(names())
        if (name === "" || nameModel.count >= 100)
            return
        if (isInputting)
            stopRecord()
        var at = (macroNumber_lv >= 0 && macroNumber_lv < nameModel.count) ? macroNumber_lv : nameModel.count
        nameModel.insert(at, { textValue: name, no: 0, macroType: 0 })
        macroNumber_lv = at
        if (!ui_View.loadMacroFile(name))
            ui_View.createMacroIni(name, 0)
        loadRows(name)
        nameView.positionViewAtIndex(at, ListView.Contain)
        storeNames()
    }

    function exportSelected() {
        var name = selectedName()
        if (name !== "")
            ui_View.saveMacroFile(name)
    }

    // ---- action list operations ----

    function selectedIsLast() {
        return actionSelected < 0 || actionSelected >= actionModel.count - 1
    }

    function deleteAction() {
        endEditing()
        if (macroNumber_lv < 0 || actionSelected < 0 || actionSelected >= actionModel.count)
            return
        actionModel.remove(actionSelected)
        if (actionSelected >= actionModel.count)
            actionSelected = actionModel.count - 1
        autoSave()
    }

    function insertDelay() {
        endEditing()
        if (macroNumber_lv < 0 || isInputting)
            return
        var at = (actionSelected >= 0 && actionSelected < actionModel.count) ? actionSelected : actionModel.count
        var candidate = rows()
        candidate.splice(at, 0, { type: M.TYPE_DELAY, info: "50" })
        if (!accepts(candidate))
            return
        actionModel.insert(at, { type: M.TYPE_DELAY, info: "50" })
        actionSelected = at
        autoSave()
    }

    // A press and its release: appended after the last row, otherwise placed at `at`.
    function insertPair(downType, name, at) {
        var pair = [{ type: downType, info: name }, { type: downType + 1, info: name }]
        var candidate = rows()
        if (selectedIsLast())
            at = actionModel.count
        candidate.splice.apply(candidate, [at, 0].concat(pair))
        if (!accepts(candidate))
            return false
        actionModel.insert(at, pair[0])
        actionModel.insert(at + 1, pair[1])
        autoSave()
        return true
    }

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
        insertPair(M.TYPE_KEY_DOWN, name, actionSelected)
    }

    // Mouse buttons go in directly after the selected row.
    function insertMouse(code) {
        endEditing()
        if (macroNumber_lv < 0 || isInputting)
            return
        insertPair(M.TYPE_MOUSE_DOWN, keyName(code), actionSelected + 1)
    }

    // ---- inline editors ----

    function editName(index) {
        endEditing()
        if (index < 0 || index >= nameModel.count || isInputting)
            return
        editingName = index
    }

    function editDelay(index) {
        endEditing()
        if (index < 0 || index >= actionModel.count || actionModel.get(index).type !== M.TYPE_DELAY
                || isInputting)
            return
        editingDelay = index
    }

    // Ends any inline editing, keeping what was typed where it is acceptable.
    function endEditing() {
        if (editingName >= 0) {
            var n = editingName
            var text = nameEditor.text
            editingName = -1
            renameMacro(n, text)
        }
        if (editingDelay >= 0) {
            var d = editingDelay
            var value = delayEditor.text
            editingDelay = -1
            commitDelay(d, value)
        }
    }

    function commitDelay(index, text) {
        if (index < 0 || index >= actionModel.count || actionModel.get(index).type !== M.TYPE_DELAY)
            return
        var s = String(text).trim()
        if (!/^\d+$/.test(s) || Number(s) > M.MAX_DELAY_MS)
            return
        var value = String(Number(s))
        var candidate = rows()
        candidate[index].info = value
        if (M.recordCount(candidate) > 128)
            return
        if (value !== actionModel.get(index).info) {
            actionModel.setProperty(index, "info", value)
            autoSave()
        }
    }

    function closeMenus() {
        nameMenu.closeMenu()
        actionMenu.closeMenu()
    }

    function openMenu(menu, item, mx, my) {
        closeMenus()
        var p = item.mapToItem(editor, mx, my)
        menu.x = Math.min(p.x, editor.width - menu.width - 4)
        menu.y = Math.min(p.y, editor.height - menu.height - 4)
        menu.openMenu()
    }

    // ---- look ----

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

    // Title bar: drags the panel within the page.
    Rectangle {
        id: titleBar
        width: parent.width
        height: 36
        radius: 6
        color: Theme.colorBlack
        Rectangle {
            width: parent.width
            height: 6
            anchors.bottom: parent.bottom
            color: Theme.colorBlack
        }
        MouseArea {
            anchors.fill: parent
            property point pressPoint
            onPressed: function (mouse) {
                editor.macroEditorFocus()
                pressPoint = Qt.point(mouse.x, mouse.y)
            }
            onPositionChanged: function (mouse) {
                if (!pressed || !editor.parent)
                    return
                var nx = editor.x + mouse.x - pressPoint.x
                var ny = editor.y + mouse.y - pressPoint.y
                editor.x = Math.max(0, Math.min(nx, editor.parent.width - editor.width))
                editor.y = Math.max(0, Math.min(ny, editor.parent.height - editor.height))
            }
        }
        Text {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            text: editor.lang(0)
            color: Theme.fontColor
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontMaxSize
        }
        Image {
            id: closeButton
            objectName: "macroEditorClose"
            x: parent.width - width - 8
            anchors.verticalCenter: parent.verticalCenter
            source: root.imageUrl("index", closeArea.containsMouse ? "keyAssignCloseHover.png"
                                                                   : "keyAssignClose.png")
            Accessible.role: Accessible.Button
            Accessible.name: "Close"
            Accessible.onPressAction: editor.close()
            MouseArea {
                id: closeArea
                anchors.fill: parent
                hoverEnabled: true
                onClicked: editor.close()
            }
        }
    }

    // ---- left: macro names ----

    Text {
        x: 16
        y: 48
        text: editor.lang(1)
        color: Theme.fontColor
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontMiddleSize
    }

    Rectangle {
        id: nameBox
        x: 16
        y: 76
        width: 200
        height: 316
        color: Theme.colorBlack
        border.color: Theme.colorGray1
        clip: true

        ListView {
            id: nameView
            objectName: "macroNameList"
            anchors.fill: parent
            anchors.margins: 1
            model: nameModel
            boundsBehavior: Flickable.StopAtBounds
            Accessible.role: Accessible.List
            Accessible.name: editor.lang(1)

            // The free space below the rows: a right-click there offers Import with no row chosen.
            footer: Item {
                width: nameView.width
                height: Math.max(24, nameView.height - nameModel.count * 24)
                MouseArea {
                    id: nameFooterArea
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onPressed: function (mouse) {
                        editor.macroEditorFocus()
                        if (mouse.button === Qt.RightButton)
                            editor.openMenu(nameMenu, nameFooterArea, mouse.x, mouse.y)
                    }
                }
            }

            delegate: Rectangle {
                id: nameRow
                width: nameView.width
                height: 24
                property bool selected: index === editor.macroNumber_lv
                color: selected ? Theme.colorOrange : (nameArea.containsMouse ? Theme.colorGray1 : "transparent")
                Accessible.role: Accessible.ListItem
                Accessible.name: model.textValue
                Accessible.selectable: true
                Accessible.selected: selected
                Accessible.onPressAction: editor.selectMacro(index)

                Text {
                    x: 10
                    width: parent.width - 20
                    anchors.verticalCenter: parent.verticalCenter
                    visible: editor.editingName !== index
                    text: model.textValue
                    color: Theme.fontColor
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontNormalSize
                    elide: Text.ElideRight
                }
                MouseArea {
                    id: nameArea
                    anchors.fill: parent
                    hoverEnabled: true
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onPressed: function (mouse) {
                        if (editor.editingName === index)
                            return
                        editor.closeMenus()
                        recordBar.closeTimesFocus()
                        if (index !== editor.macroNumber_lv)
                            editor.selectMacro(index)
                        else
                            editor.endEditing()
                        if (mouse.button === Qt.RightButton)
                            editor.openMenu(nameMenu, nameRow, mouse.x, mouse.y)
                    }
                    onDoubleClicked: function (mouse) {
                        if (mouse.button === Qt.LeftButton)
                            editor.editName(index)
                    }
                }
            }
        }

        // In-place rename over the edited row.
        Rectangle {
            visible: editor.editingName >= 0
            x: 1
            y: 1 + editor.editingName * 24 - nameView.contentY
            width: nameView.width
            height: 24
            color: Theme.colorGray1
            border.color: Theme.colorOrange
            TextInput {
                id: nameEditor
                objectName: "macroNameEditor"
                anchors.fill: parent
                anchors.leftMargin: 9
                verticalAlignment: TextInput.AlignVCenter
                color: Theme.fontColor
                selectionColor: Theme.colorOrange
                selectedTextColor: Theme.fontColor
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontNormalSize
                selectByMouse: true
                clip: true
                Accessible.role: Accessible.EditableText
                Accessible.name: editor.lang(1)
                Keys.onReturnPressed: editor.endEditing()
                Keys.onEnterPressed: editor.endEditing()
            }
        }
    }

    Row {
        x: 16
        y: 404
        spacing: 8
        TextButton {
            objectName: "macroNew"
            width: 96
            height: 28
            textValue: editor.lang(2)
            onClicked: editor.newMacro()
        }
        TextButton {
            objectName: "macroDelete"
            width: 96
            height: 28
            textValue: editor.lang(3)
            onClicked: editor.deleteSelected()
        }
    }

    // ---- right: the events of the open macro ----

    Text {
        x: 232
        y: 48
        text: editor.lang(4)
        color: Theme.fontColor
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontMiddleSize
    }

    Rectangle {
        id: actionBox
        x: 232
        y: 76
        width: 392
        height: 316
        color: Theme.colorBlack
        border.color: Theme.colorGray1
        clip: true

        ListView {
            id: actionView
            objectName: "macroActionList"
            anchors.fill: parent
            anchors.margins: 1
            model: actionModel
            boundsBehavior: Flickable.StopAtBounds
            Accessible.role: Accessible.List
            Accessible.name: editor.lang(4)

            // The free space below the rows: no row chosen, so inserts go to the end.
            footer: Item {
                width: actionView.width
                height: Math.max(24, actionView.height - actionModel.count * 24)
                MouseArea {
                    id: actionFooterArea
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onPressed: function (mouse) {
                        editor.macroEditorFocus()
                        editor.actionSelected = -1
                        if (mouse.button === Qt.RightButton && editor.macroNumber_lv >= 0 && !editor.isInputting)
                            editor.openMenu(actionMenu, actionFooterArea, mouse.x, mouse.y)
                    }
                }
            }

            delegate: Rectangle {
                id: actionRow
                width: actionView.width
                height: 24
                property bool selected: index === editor.actionSelected
                color: selected ? Theme.colorOrange : (actionArea.containsMouse ? Theme.colorGray1 : "transparent")
                Accessible.role: Accessible.ListItem
                Accessible.name: rowText.text
                Accessible.description: ["Delay", "Key down", "Key up", "Button down", "Button up"][model.type]
                Accessible.selectable: true
                Accessible.selected: selected
                Accessible.onPressAction: editor.actionSelected = index

                Image {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    source: root.imageUrl("macros", ["macroKeyDelay.png", "macroKeyPress.png",
                        "macroKeyRelease.png", "macroMousePress.png", "macroMouseRelease.png"][model.type])
                }
                Text {
                    id: rowText
                    x: 36
                    width: parent.width - 46
                    anchors.verticalCenter: parent.verticalCenter
                    visible: editor.editingDelay !== index
                    text: model.type === 0 ? model.info + " ms" : model.info
                    color: Theme.fontColor
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontNormalSize
                    elide: Text.ElideRight
                }
                MouseArea {
                    id: actionArea
                    anchors.fill: parent
                    hoverEnabled: true
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onPressed: function (mouse) {
                        if (editor.editingDelay === index)
                            return
                        editor.macroEditorFocus()
                        editor.actionSelected = index
                        if (mouse.button === Qt.RightButton && !editor.isInputting)
                            editor.openMenu(actionMenu, actionRow, mouse.x, mouse.y)
                    }
                    onDoubleClicked: function (mouse) {
                        if (mouse.button === Qt.LeftButton)
                            editor.editDelay(index)
                    }
                }
            }
        }

        // Inline delay editor over the edited row.
        Rectangle {
            visible: editor.editingDelay >= 0
            x: 1 + 34
            y: 1 + editor.editingDelay * 24 - actionView.contentY
            width: 120
            height: 24
            color: Theme.colorGray1
            border.color: Theme.colorOrange
            TextInput {
                id: delayEditor
                objectName: "macroDelayEditor"
                anchors.fill: parent
                anchors.leftMargin: 2
                verticalAlignment: TextInput.AlignVCenter
                color: Theme.fontColor
                selectionColor: Theme.colorOrange
                selectedTextColor: Theme.fontColor
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontNormalSize
                maximumLength: 5
                validator: IntValidator { bottom: 0; top: 65535 }
                selectByMouse: true
                Accessible.role: Accessible.EditableText
                Accessible.name: editor.lang(9)
                Keys.onReturnPressed: editor.endEditing()
                Keys.onEnterPressed: editor.endEditing()
            }
        }
    }

    onEditingNameChanged: {
        if (editingName >= 0) {
            nameEditor.text = nameModel.get(editingName).textValue
            nameEditor.forceActiveFocus()
            nameEditor.selectAll()
        }
    }
    onEditingDelayChanged: {
        if (editingDelay >= 0) {
            delayEditor.text = actionModel.get(editingDelay).info
            delayEditor.forceActiveFocus()
            delayEditor.selectAll()
        }
    }

    // ---- bottom right: recording and repeat ----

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

    // ---- context menus (always built, so assistive technology finds their entries) ----

    PopupMenu {
        id: nameMenu
        objectName: "macroNameMenu"
        width: 152
        z: 20
        items: [editor.lang(10), editor.lang(11), editor.lang(12)]
        onItemClicked: function (i) {
            [editor.deleteSelected, editor.importMacro, editor.exportSelected][i]()
        }
    }

    PopupMenu {
        id: actionMenu
        objectName: "macroActionMenu"
        width: 152
        z: 20
        items: [editor.lang(10), editor.lang(13), editor.lang(14), editor.lang(15), editor.lang(16),
            editor.lang(17)]
        onItemClicked: function (i) {
            switch (i) {
            case 0: editor.deleteAction(); break
            case 1: editor.insertDelay(); break
            case 2: editor.openInsertKey(); break
            case 3: editor.insertMouse(0xF0); break
            case 4: editor.insertMouse(0xF2); break
            case 5: editor.insertMouse(0xF1); break
            }
        }
    }

    // ---- Insert Key over a dimmed panel ----

    Rectangle {
        anchors.fill: parent
        radius: 6
        visible: insertKey.visible
        color: Theme.maskColor !== undefined ? Theme.maskColor : "#90000000"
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
