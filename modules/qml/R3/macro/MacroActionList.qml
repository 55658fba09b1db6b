pragma ComponentBehavior: Bound
import QtQuick
import "macroCode.js" as M
import "../.."

// The macro editor's right column: the events of the open macro (an icon and a text per row),
// the in-place delay field over a delay row, and the edits of the rows (delete, insert, a
// delay's new value), each within the mouse's 128-byte image. Presses are reported; the editor
// decides on them.
Item {
    id: actions
    width: 392
    height: 344

    // { type, info } rows of the open macro.
    required property ListModel model
    // A macro is open; recording is running.
    required property bool open
    required property bool recording
    required property string title
    required property string delayName
    // The icon of each row type: delay, key down, key up, button down, button up.
    required property var icons

    // The chosen row and the delay row being edited (-1 for none).
    property int current: -1
    property int editing: -1

    // `item` and x, y place a context menu; `button` is the mouse button.
    signal rowPressed(int index, int button, Item item, real x, real y)
    signal rowDoubleClicked(int index)
    signal spacePressed(int button, Item item, real x, real y)
    signal editAccepted()
    // Before an edit (the editor ends inline editing), and after the rows changed (it stores them).
    signal aboutToEdit()
    signal rowsEdited()

    function showEnd() {
        actionView.positionViewAtEnd()
    }

    function rows() {
        var out = new Array()
        for (var i = 0; i < actions.model.count; ++i) {
            var r = actions.model.get(i)
            out.push({ type: r.type, info: r.info })
        }
        return out
    }

    function recordCount() {
        return M.recordCount(actions.rows())
    }

    // New events are taken while the stream is below the limit, and only if the result still
    // fits the mouse's 128-byte macro image.
    function accepts(candidate) {
        return actions.recordCount() < M.MAX_STREAM && M.recordCount(candidate) <= 128
    }

    function selectedIsLast() {
        return actions.current < 0 || actions.current >= actions.model.count - 1
    }

    function deleteAction() {
        actions.aboutToEdit()
        if (!actions.open || actions.current < 0 || actions.current >= actions.model.count)
            return
        actions.model.remove(actions.current)
        if (actions.current >= actions.model.count)
            actions.current = actions.model.count - 1
        actions.rowsEdited()
    }

    function insertDelay() {
        actions.aboutToEdit()
        if (!actions.open || actions.recording)
            return
        var at = (actions.current >= 0 && actions.current < actions.model.count) ? actions.current
                                                                               : actions.model.count
        var candidate = actions.rows()
        candidate.splice(at, 0, { type: M.TYPE_DELAY, info: "50" })
        if (!actions.accepts(candidate))
            return
        actions.model.insert(at, { type: M.TYPE_DELAY, info: "50" })
        actions.current = at
        actions.rowsEdited()
    }

    // A press and its release: appended after the last row, otherwise placed at `at`.
    function insertPair(downType, name, at) {
        var pair = [{ type: downType, info: name }, { type: downType + 1, info: name }]
        var candidate = actions.rows()
        if (actions.selectedIsLast())
            at = actions.model.count
        candidate.splice.apply(candidate, [at, 0].concat(pair))
        if (!actions.accepts(candidate))
            return false
        actions.model.insert(at, pair[0])
        actions.model.insert(at + 1, pair[1])
        actions.rowsEdited()
        return true
    }

    function editDelay(index) {
        actions.aboutToEdit()
        if (index < 0 || index >= actions.model.count || actions.model.get(index).type !== M.TYPE_DELAY
                || actions.recording)
            return
        actions.editing = index
    }

    // Ends the delay field, keeping what was typed where it is acceptable.
    function endEditing() {
        if (actions.editing < 0)
            return
        var d = actions.editing
        actions.editing = -1
        actions.commitDelay(d, delayEditor.text)
    }

    function commitDelay(index, text) {
        if (index < 0 || index >= actions.model.count || actions.model.get(index).type !== M.TYPE_DELAY)
            return
        var value = M.delayText(text)
        if (value === "")
            return
        var candidate = actions.rows()
        candidate[index].info = value
        if (M.recordCount(candidate) > 128)
            return
        if (value !== actions.model.get(index).info) {
            actions.model.setProperty(index, "info", value)
            actions.rowsEdited()
        }
    }

    // The delay field takes the row's value, the focus and a selection of all of it.
    onEditingChanged: {
        if (actions.editing >= 0) {
            delayEditor.text = actions.model.get(actions.editing).info
            delayEditor.forceActiveFocus()
            delayEditor.selectAll()
        }
    }

    Text {
        text: actions.title
        color: Theme.fontColor
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontMiddleSize
    }

    Rectangle {
        y: 28
        width: actions.width
        height: 316
        color: Theme.colorBlack
        border.color: Theme.colorGray1
        clip: true

        ListView {
            id: actionView
            objectName: "macroActionList"
            anchors.fill: parent
            anchors.margins: 1
            model: actions.model
            boundsBehavior: Flickable.StopAtBounds
            Accessible.role: Accessible.List
            Accessible.name: actions.title

            // The free space below the rows: no row chosen, so inserts go to the end.
            footer: Qt.createComponent("MacroListSpace.qml")

            delegate: Rectangle {
                id: actionRow
                required property int index
                required property var model
                readonly property bool selected: index === actions.current
                width: actionView.width
                height: 24
                color: selected ? Theme.colorOrange : (actionArea.containsMouse ? Theme.colorGray1 : "transparent")
                Accessible.role: Accessible.ListItem
                Accessible.name: rowText.text
                Accessible.description: ["Delay", "Key down", "Key up", "Button down", "Button up"][model.type]
                Accessible.selectable: true
                Accessible.selected: selected
                Accessible.onPressAction: actions.current = index

                Image {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    source: actions.icons[actionRow.model.type]
                }
                Text {
                    id: rowText
                    x: 36
                    width: parent.width - 46
                    anchors.verticalCenter: parent.verticalCenter
                    visible: actions.editing !== actionRow.index
                    text: actionRow.model.type === 0 ? actionRow.model.info + " ms" : actionRow.model.info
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
                        if (actions.editing !== actionRow.index)
                            actions.rowPressed(actionRow.index, mouse.button, actionRow, mouse.x, mouse.y)
                    }
                    onDoubleClicked: function (mouse) {
                        if (mouse.button === Qt.LeftButton)
                            actions.rowDoubleClicked(actionRow.index)
                    }
                }
            }
        }

        // The footer's size and presses (it is made from its own file, see MacroListSpace).
        Binding {
            target: actionView.footerItem
            property: "width"
            value: actionView.width
        }
        Binding {
            target: actionView.footerItem
            property: "height"
            value: Math.max(24, actionView.height - actions.model.count * 24)
        }
        Connections {
            target: actionView.footerItem
            function onPressedAt(button, item, x, y) { actions.spacePressed(button, item, x, y) }
        }

        // In-place delay field over the edited row.
        Rectangle {
            visible: actions.editing >= 0
            x: 1 + 34
            y: 1 + actions.editing * 24 - actionView.contentY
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
                Accessible.name: actions.delayName
                Keys.onReturnPressed: actions.editAccepted()
                Keys.onEnterPressed: actions.editAccepted()
            }
        }
    }
}
