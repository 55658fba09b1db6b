pragma ComponentBehavior: Bound
import QtQuick
import "../../basic"
import "macroCode.js" as M
import "../.."

// The macro editor's right side: the events of the open macro, live recording into them, and the
// record bar with the repeat count. It reads and stores the rows of the macro the editor names;
// presses are reported to the editor, which decides on them.
Item {
    id: panel
    width: actionList.width
    height: recordBar.y + recordBar.height

    // The editor's texts (macroEditorLang) and the key names of the language in use.
    required property var texts
    required property KeyCodeString keyNames
    // A macro is open.
    required property bool open

    readonly property ListModel model: actionModel
    property alias current: actionList.current
    property alias editing: actionList.editing
    property alias recording: recorder.running
    // Ticks of 10 ms since the last recorded event, and when that event came.
    property alias recordTicks: recorder.count
    property alias countStart: recorder.countStart
    property alias timesText: recordBar.timesText
    // Recording keeps the pauses between keys.
    property alias isDelay: recordBar.isDelay

    // `item` and x, y place a context menu; index -1 is the space below the rows.
    signal rowPressed(int index, int button, Item item, real x, real y)
    signal rowDoubleClicked(int index)
    // Before an edit of the rows or the Times field (inline editing ends), and after the rows
    // or the repeat count changed (the editor stores them).
    signal aboutToEdit()
    signal edited()
    signal recordClicked()

    function lang(i) {
        var t = (panel.texts && panel.texts.length > i) ? panel.texts[i] : ""
        return (t === undefined || t === null) ? "" : String(t)
    }

    ListModel { id: actionModel }   // { type, info }

    function rows() {
        return actionList.rows()
    }
    function recordCount() {
        return actionList.recordCount()
    }
    function clear() {
        actionModel.clear()
        panel.current = -1
    }

    // Shows the stored rows and repeat count of macro `name`.
    function load(name) {
        panel.clear()
        var stored = ui_View.loadMacroIni(name)
        if (!stored || stored.length === 0)
            return
        actionModel.append(M.storedRows(stored))
        panel.timesText = M.storedTimes(stored[stored.length - 1])
    }

    // Stores the rows and the repeat count as macro `name`.
    function store(name) {
        var events = new Array()
        for (var i = 0; i < actionModel.count; ++i)
            events.push(M.eventString(actionModel.get(i)))
        ui_View.saveMacroIni(name, events, M.repeatCount(panel.timesText))
    }

    // ---- recording ----

    function startRecord() {
        panel.clear()
        recorder.start()
    }
    // Ends recording; with keep the recorded rows are stored (the editor is told they changed).
    function stopRecord(keep) {
        if (!panel.recording)
            return
        recorder.stop()
        if (keep)
            panel.edited()
    }

    // A key or mouse button went down or up while recording: the pause before it (when pauses
    // are kept) and the event join the rows, as long as they fit the mouse's image.
    function recordKey(isDown, usbCode) {
        if (!panel.recording || !panel.open)
            return
        recorder.tick()
        var code = Number(usbCode)
        var added = new Array()
        if (actionModel.count > 0 && panel.isDelay)
            added.push({ type: M.TYPE_DELAY, info: String(panel.recordTicks * 10) })
        added.push({ type: M.eventType(code >= M.FIRST_MOUSE_CODE, isDown),
                     info: panel.keyNames.keycodeTostr(code) })
        if (!actionList.accepts(panel.rows().concat(added)))
            return
        recorder.restart()
        actionModel.append(added)
        actionList.showEnd()
    }

    MacroRecorder {
        id: recorder
    }

    // ---- edits of the rows ----

    function insertPair(downType, name, at) {
        return actionList.insertPair(downType, name, at)
    }
    function deleteAction() {
        actionList.deleteAction()
    }
    function insertDelay() {
        actionList.insertDelay()
    }
    function editDelay(index) {
        actionList.editDelay(index)
    }
    function endEditing() {
        actionList.endEditing()
    }
    function closeTimesFocus() {
        recordBar.closeTimesFocus()
    }

    // The icon of each row type: delay, key down, key up, button down, button up.
    function rowIcons() {
        var files = ["macroKeyDelay.png", "macroKeyPress.png", "macroKeyRelease.png",
                     "macroMousePress.png", "macroMouseRelease.png"]
        var out = new Array()
        for (var i = 0; i < files.length; ++i)
            out.push(Theme.imageUrl("macros", files[i]))
        return out
    }

    MacroActionList {
        id: actionList
        model: actionModel
        open: panel.open
        recording: panel.recording
        title: panel.lang(4)
        delayName: panel.lang(9)
        icons: panel.rowIcons()
        onRowPressed: function (index, button, item, mx, my) { panel.rowPressed(index, button, item, mx, my) }
        onRowDoubleClicked: function (index) { panel.rowDoubleClicked(index) }
        onSpacePressed: function (button, item, mx, my) { panel.rowPressed(-1, button, item, mx, my) }
        onEditAccepted: panel.aboutToEdit()
        onAboutToEdit: panel.aboutToEdit()
        onRowsEdited: panel.edited()
    }

    MacroRecordBar {
        id: recordBar
        y: 356
        recordText: panel.lang(8)
        stopText: panel.lang(5)
        delayText: panel.lang(9)
        timesLabel: panel.lang(6)
        recording: panel.recording
        onRecordClicked: panel.recordClicked()
        onTimesEditing: panel.aboutToEdit()
        onTimesEdited: panel.edited()
    }
}
