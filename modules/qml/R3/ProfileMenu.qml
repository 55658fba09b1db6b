pragma ComponentBehavior: Bound
import QtQuick
import ".."

// The context menu of a profile row: delete, export. It hides itself when an entry is chosen.
Rectangle {
    id: menu
    required property string deleteText
    required property string exportText
    signal deleteChosen()
    signal exportChosen()

    width: 96
    height: menuColumn.height + 2
    color: Theme.colorBlack
    border.width: 1
    border.color: Theme.colorGray1
    Accessible.role: Accessible.PopupMenu
    Accessible.name: "Profile menu"
    Column {
        id: menuColumn
        x: 1
        y: 1
        ProfileMenuEntry {
            objectName: "profileMenuDelete"
            textValue: menu.deleteText
            onTriggered: {
                menu.visible = false
                menu.deleteChosen()
            }
        }
        ProfileMenuEntry {
            objectName: "profileMenuExport"
            textValue: menu.exportText
            onTriggered: {
                menu.visible = false
                menu.exportChosen()
            }
        }
    }
}
