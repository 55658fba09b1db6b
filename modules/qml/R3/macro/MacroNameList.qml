pragma ComponentBehavior: Bound
import QtQuick
import "../../common"
import "../.."

// The macro editor's left column: the named macros, the in-place rename field over a row, and
// New / Delete. It shows the editor's state and reports presses; the editor decides.
Item {
    id: column
    width: 200
    height: 384

    // { textValue } rows.
    required property ListModel model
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
            model: column.model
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
