pragma ComponentBehavior: Bound
import QtQuick
import ".."

// The named profiles, one row each: the selected row, the active profile's mark, and the name
// editor laid over the row being renamed.
Rectangle {
    id: listFrame
    // Rows: textValue, profileNumber.
    // The session's profile list (textValue, profileNumber per row).
    required property var rows
    required property int currentIndex
    required property int profileNo
    required property int editingRow
    required property string title
    required property url rowIcon
    required property url activeIcon
    // The name being typed.
    readonly property alias editedName: nameEditor.text
    // A row pressed with the pointer, or chosen by assistive technology.
    signal rowPressed(int row)
    signal rowChosen(int row)
    // A right press at x, y of this list.
    signal menuRequested(int row, real x, real y)
    signal renameRequested(int row)
    signal renameEnded()
    signal renameCancelled()

    color: Theme.colorBlack
    border.width: 1
    border.color: Theme.colorGray1
    Accessible.role: Accessible.List
    Accessible.name: title

    onEditingRowChanged: {
        if (editingRow < 0) {
            nameEditor.focus = false
            return
        }
        nameEditor.text = rows.get(editingRow).textValue
        nameEditor.forceActiveFocus()
        nameEditor.selectAll()
    }

    Column {
        x: 1
        y: 1
        width: parent.width - 2
        Repeater {
            model: listFrame.rows
            delegate: Item {
                id: rowItem
                objectName: "profileRow" + index
                required property int index
                required property string textValue
                required property int profileNumber
                readonly property bool selected: listFrame.currentIndex === index
                readonly property bool active: listFrame.profileNo === profileNumber
                readonly property bool editing: listFrame.editingRow === index
                width: parent ? parent.width : 0
                height: 32

                Accessible.role: Accessible.ListItem
                Accessible.name: textValue
                Accessible.description: active ? "active" : ""
                Accessible.selectable: true
                Accessible.selected: selected
                Accessible.onPressAction: listFrame.rowChosen(rowItem.index)

                Rectangle {
                    anchors.fill: parent
                    color: rowItem.selected ? Theme.colorGray1
                                            : (rowArea.containsMouse ? "#262626" : "transparent")
                }
                Rectangle {
                    width: 3
                    height: parent.height
                    color: Theme.colorOrange
                    visible: rowItem.selected
                }
                Image {
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    source: listFrame.rowIcon
                }
                Text {
                    x: 36
                    width: parent.width - 36 - 36
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !rowItem.editing
                    text: rowItem.textValue
                    elide: Text.ElideRight
                    color: rowItem.active ? Theme.colorOrange : Theme.fontColor
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontNormalSize
                }
                Image {
                    x: parent.width - 12 - width
                    anchors.verticalCenter: parent.verticalCenter
                    visible: rowItem.active
                    source: listFrame.activeIcon
                }
                MouseArea {
                    id: rowArea
                    anchors.fill: parent
                    hoverEnabled: true
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onPressed: function (mouse) {
                        if (mouse.button === Qt.RightButton) {
                            var p = rowArea.mapToItem(listFrame, mouse.x, mouse.y)
                            listFrame.menuRequested(rowItem.index, p.x, p.y)
                        } else if (!rowItem.editing) {
                            listFrame.rowPressed(rowItem.index)
                        }
                    }
                    onDoubleClicked: function (mouse) {
                        if (mouse.button === Qt.LeftButton)
                            listFrame.renameRequested(rowItem.index)
                    }
                }
            }
        }
    }

    // In-place name editor, laid over the row being renamed.
    Rectangle {
        x: 33
        y: 1 + Math.max(0, listFrame.editingRow) * 32 + 4
        width: parent.width - 33 - 36
        height: 24
        visible: listFrame.editingRow >= 0
        color: Theme.colorGray0
        border.width: 1
        border.color: Theme.colorOrange
        TextInput {
            id: nameEditor
            objectName: "profileNameEditor"
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            verticalAlignment: TextInput.AlignVCenter
            clip: true
            color: Theme.fontColor
            selectionColor: Theme.colorOrange
            selectedTextColor: Theme.fontColor
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontNormalSize
            selectByMouse: true
            Keys.onReturnPressed: listFrame.renameEnded()
            Keys.onEnterPressed: listFrame.renameEnded()
            Keys.onEscapePressed: listFrame.renameCancelled()
            onActiveFocusChanged: if (!activeFocus) listFrame.renameEnded()
            Accessible.role: Accessible.EditableText
            Accessible.name: "Profile name"
        }
    }
}
