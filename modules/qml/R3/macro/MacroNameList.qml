pragma ComponentBehavior: Bound
import QtQuick
import "../../common"
import "macroCode.js" as M
import "../.."

// The macro editor's left column: the named macros as the store lists them, the in-place rename
// field over a row, and New / Delete. It keeps the list and its file in step; presses are
// reported, and the editor decides on them.
Item {
    id: column
    width: 200
    height: 384

    readonly property ListModel model: nameModel
    required property string title
    required property string newText
    required property string deleteText

    // The open macro and the row being renamed (-1 for none).
    property int current: -1
    property int editing: -1

    // `item` and x, y place a context menu; `button` is the mouse button.
    signal rowPressed(int index, int button, Item item, real x, real y)
    signal rowDoubleClicked(int index)
    signal rowActivated(int index)
    signal spacePressed(int button, Item item, real x, real y)
    signal editAccepted()
    signal newClicked()
    signal deleteClicked()
    // The rename field was left with `name` typed over row `index`.
    signal renameRequested(int index, string name)
    // A rename went through (the store rebound every profile), or the store failed half-way.
    signal renamed(string oldName, string newName)
    signal renameFailed()

    ListModel { id: nameModel }   // { textValue, no, macroType }

    // The stored list without its unusable names; none open.
    function load() {
        nameModel.clear()
        column.current = -1
        var list = M.storedNames(ui_View.getNameList(0))
        for (var i = 0; i < list.length; ++i)
            nameModel.append({ textValue: list[i], no: 0, macroType: 0 })
    }
    function store() {
        ui_View.updataNameList(0, column.names())
    }
    // The name a new macro gets; "" when no name is free or the list is full.
    function freeName() {
        var name = M.nextMacroName(column.names())
        return (name === "" || nameModel.count >= 100) ? "" : name
    }
    // Adds `name` at row `at` (the end for -1) and opens it; gives its row.
    function add(name, at) {
        if (at < 0)
            at = nameModel.count
        nameModel.insert(at, { textValue: name, no: 0, macroType: 0 })
        column.current = at
        return at
    }
    // Writes the open macro to an exchange file the user picks.
    function exportSelected() {
        var name = column.selectedName()
        if (name !== "")
            ui_View.saveMacroFile(name)
    }
    function remove(index) {
        nameModel.remove(index)
        column.current = -1
    }
    // Renames the macro of row `index` through the store; false when refused or failed.
    function rename(index, newName) {
        if (index < 0 || index >= nameModel.count)
            return false
        var oldName = nameModel.get(index).textValue
        newName = String(newName)
        if (column.names().indexOf(newName) >= 0 || !M.isUsableName(newName))
            return false
        // A file of that name outside the list (left over, or hand-placed) is someone's data:
        // the rename would fail on it and bind the buttons to its contents.
        if (ui_View.loadMacroIni(newName).length > 0)
            return false
        // One operation of the store: the file, the stored list and every profile's bindings.
        if (!ui_View.renameMacro(oldName, newName)) {
            column.renameFailed()  // a half-undone failure may have left both names listed
            return false
        }
        nameModel.setProperty(index, "textValue", newName)
        column.renamed(oldName, newName)
        return true
    }

    function names() {
        var out = new Array()
        for (var i = 0; i < column.model.count; ++i)
            out.push(column.model.get(i).textValue)
        return out
    }

    function selectedName() {
        return (column.current >= 0 && column.current < column.model.count)
            ? column.model.get(column.current).textValue : ""
    }

    function endEditing() {
        if (column.editing < 0)
            return
        var n = column.editing
        column.editing = -1
        column.renameRequested(n, nameEditor.text)
    }

    // The rename field takes the row's name, the focus and a selection of all of it.
    onEditingChanged: {
        if (column.editing >= 0) {
            nameEditor.text = column.model.get(column.editing).textValue
            nameEditor.forceActiveFocus()
            nameEditor.selectAll()
        }
    }
    function showEnd() {
        nameView.positionViewAtEnd()
    }
    function showRow(index) {
        nameView.positionViewAtIndex(index, ListView.Contain)
    }

    Text {
        text: column.title
        color: Theme.fontColor
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontMiddleSize
    }

    Rectangle {
        y: 28
        width: column.width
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
            Accessible.name: column.title

            // The free space below the rows: a right-click there offers Import with no row chosen.
            footer: Qt.createComponent("MacroListSpace.qml")

            delegate: Rectangle {
                id: nameRow
                required property int index
                required property string textValue
                readonly property bool selected: index === column.current
                width: nameView.width
                height: 24
                color: selected ? Theme.colorOrange : (nameArea.containsMouse ? Theme.colorGray1 : "transparent")
                Accessible.role: Accessible.ListItem
                Accessible.name: textValue
                Accessible.selectable: true
                Accessible.selected: selected
                Accessible.onPressAction: column.rowActivated(index)

                Text {
                    x: 10
                    width: parent.width - 20
                    anchors.verticalCenter: parent.verticalCenter
                    visible: column.editing !== nameRow.index
                    text: nameRow.textValue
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
                        if (column.editing !== nameRow.index)
                            column.rowPressed(nameRow.index, mouse.button, nameRow, mouse.x, mouse.y)
                    }
                    onDoubleClicked: function (mouse) {
                        if (mouse.button === Qt.LeftButton)
                            column.rowDoubleClicked(nameRow.index)
                    }
                }
            }
        }

        // The footer's size and presses (it is made from its own file, see MacroListSpace).
        Binding {
            target: nameView.footerItem
            property: "width"
            value: nameView.width
        }
        Binding {
            target: nameView.footerItem
            property: "height"
            value: Math.max(24, nameView.height - column.model.count * 24)
        }
        Connections {
            target: nameView.footerItem
            function onPressedAt(button, item, x, y) { column.spacePressed(button, item, x, y) }
        }

        // In-place rename over the edited row.
        Rectangle {
            visible: column.editing >= 0
            x: 1
            y: 1 + column.editing * 24 - nameView.contentY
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
                Accessible.name: column.title
                Keys.onReturnPressed: column.editAccepted()
                Keys.onEnterPressed: column.editAccepted()
            }
        }
    }

    Row {
        y: 356
        spacing: 8
        TextButton {
            objectName: "macroNew"
            width: 96
            height: 28
            textValue: column.newText
            onClicked: column.newClicked()
        }
        TextButton {
            objectName: "macroDelete"
            width: 96
            height: 28
            textValue: column.deleteText
            onClicked: column.deleteClicked()
        }
    }
}
