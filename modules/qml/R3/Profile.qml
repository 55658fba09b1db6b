import QtQuick
import "profileRules.js" as ProfileRules
import "later.js" as Later
import ".."

// The named profiles: create, import, delete, export and rename them. The same rows are the
// items of the title bar's profile drop-down, which activates them through changeProfile.
// A row carries the number of its profile file; after a middle row was deleted positions and
// numbers differ, so everything that touches a file goes by the row's number.
Item {
    id: profilePage
    width: 415
    height: 288
    visible: false

    property var profileLang: ["config", "New", "Import", "Delete", "Export", "Standard",
        "", "", "", "", "", "", "", "", "", "", "", "", "", ""]
    // Number of the active profile; the main page sets it.
    property int profileNo: 0
    // One row per named profile: textValue (shown name), profileNumber (0 ... 5) and the same
    // number as profileNo.
    property ListModel profileDataModel0: ListModel {}
    // Selected row.
    property int currentIndex: 0
    // Row whose name is being edited, -1 when none.
    property int editingRow: -1
    // The label of the button that opens the automatic profiles (the main page sets it).
    property string autoProfilesText: "Automatic profiles"

    // Asks the main page to activate profile tmpProfileNo (a profile number, not a row).
    signal changeProfile(int tmpProfileNo)
    // An imported file replaced profile number; the pages must re-read it if it is the active one.
    signal profileLoaded(int number)
    signal closed()
    // The automatic profiles' dialog is asked for.
    signal openAutoProfiles()

    function lang(i) {
        var t = profileLang ? profileLang[i] : undefined
        return (t === undefined || t === null) ? "" : String(t)
    }

    function rows() {
        var out = new Array()
        for (var i = 0; i < profileDataModel0.count; ++i) {
            var r = profileDataModel0.get(i)
            out.push({ name: r.textValue, number: r.profileNumber })
        }
        return out
    }

    function appendRow(name, number) {
        profileDataModel0.append({ textValue: String(name), profileNumber: number, profileNo: number })
    }

    function writeList() {
        ui_View.updataNameList(2, ProfileRules.entries(rows()))
    }

    function numberOfRow(row) {
        return (row >= 0 && row < profileDataModel0.count) ? profileDataModel0.get(row).profileNumber : -1
    }

    // Row showing profile number, or -1.
    function rowOfProfile(number) {
        for (var i = 0; i < profileDataModel0.count; ++i) {
            if (profileDataModel0.get(i).profileNumber === number)
                return i
        }
        return -1
    }

    function init() {
        profileFocus()
        profileDataModel0.clear()
        var list = ProfileRules.parseRows(ui_View.getNameList(2), lang(5))
        for (var i = 0; i < list.length; ++i)
            appendRow(list[i].name, list[i].number)
        currentIndex = 0
        writeList()
    }

    function show() {
        var pageWidth = parent ? parent.width : 1024
        var pageHeight = parent ? parent.height : 640
        x = Math.round((pageWidth - width) / 2)
        y = Math.round((pageHeight - height) / 2)
        visible = true
    }

    function close() {
        profileFocus()
        visible = false
        closed()
    }

    // Ends inline editing and closes the context menu.
    function profileFocus() {
        endRename()
        contextMenu.visible = false
    }

    // The title bar's drop-down chose a row.
    function activateRow(row) {
        var number = numberOfRow(row)
        if (number >= 0)
            changeProfile(number)
    }

    function selectRow(row) {
        if (row >= 0 && row < profileDataModel0.count)
            currentIndex = row
    }

    // Rows are read by init(); without them a new row would take the standard profile's number.
    function ensureRows() {
        if (profileDataModel0.count === 0)
            init()
    }

    function newProfile() {
        ensureRows()
        var list = rows()
        if (list.length >= ProfileRules.maxRows)
            return
        var number = ProfileRules.freeNumber(list)
        appendRow(ProfileRules.freeName(list), number)
        currentIndex = profileDataModel0.count - 1
        writeList()
        ui_View.resetProfile(number)
    }

    function importProfile() {
        ensureRows()
        var list = rows()
        if (list.length < ProfileRules.maxRows) {
            appendRow(ProfileRules.freeName(list), ProfileRules.freeNumber(list))
            currentIndex = profileDataModel0.count - 1
            writeList()
        }
        var number = numberOfRow(currentIndex)
        if (number >= 0 && ui_View.loadProfile(number))
            profileLoaded(number)
    }

    function deleteProfile() {
        var row = currentIndex
        if (row <= 0 || row >= profileDataModel0.count || numberOfRow(row) === profileNo)
            return
        profileDataModel0.remove(row)
        currentIndex = Math.min(row, profileDataModel0.count - 1)
        writeList()
    }

    function exportProfile() {
        ui_View.saveProfile(profileNo)
    }

    function startRename(row) {
        endRename()
        if (row < 0 || row >= profileDataModel0.count)
            return
        currentIndex = row
        editingRow = row
    }

    // Takes the edited name unless it is empty or another row's name already.
    function endRename() {
        var row = editingRow
        if (row < 0)
            return
        editingRow = -1
        renameRow(row, nameEditor.text)
    }

    function cancelRename() {
        editingRow = -1
    }

    function renameRow(row, text) {
        if (row < 0 || row >= profileDataModel0.count)
            return
        var name = String(text)
        if (name.trim() === "" || ProfileRules.hasName(rows(), name))
            return
        profileDataModel0.setProperty(row, "textValue", name)
        writeList()
    }

    function openMenu(row, px, py) {
        endRename()
        selectRow(row)
        contextMenu.x = Math.min(px, width - contextMenu.width)
        contextMenu.y = Math.min(py, height - contextMenu.height)
        contextMenu.visible = true
    }

    Accessible.role: Accessible.Dialog
    Accessible.name: lang(0)

    Rectangle {
        anchors.fill: parent
        color: Theme.colorGray0
    }

    // Dragging any free area moves the dialog within the page; a press ends editing.
    MouseArea {
        anchors.fill: parent
        property point pressPoint
        onPressed: function (mouse) {
            profilePage.profileFocus()
            pressPoint = Qt.point(mouse.x, mouse.y)
        }
        onPositionChanged: function (mouse) {
            if (!pressed || !profilePage.parent)
                return
            var nx = profilePage.x + mouse.x - pressPoint.x
            var ny = profilePage.y + mouse.y - pressPoint.y
            profilePage.x = Math.max(0, Math.min(profilePage.parent.width - profilePage.width, nx))
            profilePage.y = Math.max(0, Math.min(profilePage.parent.height - profilePage.height, ny))
        }
    }

    Rectangle {
        width: parent.width
        height: 40
        color: Theme.colorBlack
        Text {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            text: profilePage.lang(0)
            color: Theme.fontColor
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontMiddleSize
        }
        Image {
            id: closeButton
            objectName: "profileClose"
            x: parent.width - 16 - width
            anchors.verticalCenter: parent.verticalCenter
            source: closeArea.containsMouse ? root.imageUrl("profile", "closeHover.png")
                                            : root.imageUrl("profile", "close.png")
            Accessible.role: Accessible.Button
            Accessible.name: "Close"
            Accessible.onPressAction: profilePage.close()
            MouseArea {
                id: closeArea
                anchors.fill: parent
                hoverEnabled: true
                onClicked: profilePage.close()
            }
        }
    }
    Rectangle {
        y: 40
        width: parent.width
        height: 1
        color: Theme.colorOrange
    }

    Rectangle {
        id: listFrame
        x: 16
        y: 52
        width: parent.width - 32
        height: 6 * 32 + 2
        color: Theme.colorBlack
        border.width: 1
        border.color: Theme.colorGray1
        Accessible.role: Accessible.List
        Accessible.name: profilePage.lang(0)

        Column {
            x: 1
            y: 1
            width: parent.width - 2
            Repeater {
                model: profilePage.profileDataModel0
                delegate: Item {
                    id: rowItem
                    objectName: "profileRow" + index
                    required property int index
                    required property string textValue
                    required property int profileNumber
                    readonly property bool selected: profilePage.currentIndex === index
                    readonly property bool active: profilePage.profileNo === profileNumber
                    readonly property bool editing: profilePage.editingRow === index
                    width: parent ? parent.width : 0
                    height: 32

                    Accessible.role: Accessible.ListItem
                    Accessible.name: textValue
                    Accessible.description: active ? "active" : ""
                    Accessible.selectable: true
                    Accessible.selected: selected
                    Accessible.onPressAction: profilePage.selectRow(index)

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
                        source: root.imageUrl("profile", "profileIcon.png")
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
                        source: root.imageUrl("profile", "active.png")
                    }
                    MouseArea {
                        id: rowArea
                        anchors.fill: parent
                        hoverEnabled: true
                        acceptedButtons: Qt.LeftButton | Qt.RightButton
                        onPressed: function (mouse) {
                            if (mouse.button === Qt.RightButton) {
                                var p = mapToItem(profilePage, mouse.x, mouse.y)
                                profilePage.openMenu(rowItem.index, p.x, p.y)
                            } else if (!rowItem.editing) {
                                profilePage.profileFocus()
                                profilePage.selectRow(rowItem.index)
                            }
                        }
                        onDoubleClicked: function (mouse) {
                            if (mouse.button === Qt.LeftButton)
                                profilePage.startRename(rowItem.index)
                        }
                    }
                }
            }
        }

        // In-place name editor, laid over the row being renamed.
        Rectangle {
            x: 33
            y: 1 + Math.max(0, profilePage.editingRow) * 32 + 4
            width: parent.width - 33 - 36
            height: 24
            visible: profilePage.editingRow >= 0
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
                Keys.onReturnPressed: profilePage.endRename()
                Keys.onEnterPressed: profilePage.endRename()
                Keys.onEscapePressed: profilePage.cancelRename()
                onActiveFocusChanged: if (!activeFocus) profilePage.endRename()
                Accessible.role: Accessible.EditableText
                Accessible.name: "Profile name"
            }
        }
    }

    Connections {
        target: profilePage
        function onEditingRowChanged() {
            if (profilePage.editingRow < 0) {
                nameEditor.focus = false
                return
            }
            nameEditor.text = profilePage.profileDataModel0.get(profilePage.editingRow).textValue
            nameEditor.forceActiveFocus()
            nameEditor.selectAll()
        }
    }

    TextButton {
        objectName: "profileAutomatic"
        x: 16
        y: listFrame.y + listFrame.height + 12
        width: 150
        textValue: autoProfilesText
        onClicked: {
            profilePage.profileFocus()
            profilePage.openAutoProfiles()
        }
    }
    Row {
        x: parent.width - 16 - width
        y: listFrame.y + listFrame.height + 12
        spacing: 12
        TextButton {
            objectName: "profileNew"
            textValue: profilePage.lang(1)
            onClicked: {
                profilePage.profileFocus()
                profilePage.newProfile()
            }
        }
        TextButton {
            objectName: "profileImport"
            textValue: profilePage.lang(2)
            onClicked: {
                profilePage.profileFocus()
                profilePage.importProfile()
            }
        }
    }

    Rectangle {
        id: contextMenu
        objectName: "profileMenu"
        visible: false
        width: 96
        height: menuColumn.height + 2
        z: 10
        color: Theme.colorBlack
        border.width: 1
        border.color: Theme.colorGray1
        Accessible.role: Accessible.PopupMenu
        Accessible.name: "Profile menu"
        Column {
            id: menuColumn
            x: 1
            y: 1
            MenuEntry {
                objectName: "profileMenuDelete"
                textValue: profilePage.lang(3)
                onTriggered: profilePage.deleteProfile()
            }
            MenuEntry {
                objectName: "profileMenuExport"
                textValue: profilePage.lang(4)
                onTriggered: profilePage.exportProfile()
            }
        }
    }

    component TextButton: Rectangle {
        id: button
        property string textValue
        signal clicked()
        width: 80
        height: 24
        radius: 2
        color: buttonArea.containsMouse ? Theme.colorOrange : Theme.colorBlue
        Accessible.role: Accessible.Button
        Accessible.name: textValue
        // Deferred: a press that opens a modal file dialog must not keep the assistive
        // technology's call waiting until the dialog closes.
        Accessible.onPressAction: Later.later(button.clicked)
        Text {
            anchors.centerIn: parent
            text: button.textValue
            color: Theme.fontColor
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontNormalSize
        }
        MouseArea {
            id: buttonArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: button.clicked()
        }
    }

    component MenuEntry: Rectangle {
        id: entry
        property string textValue
        signal triggered()
        width: 94
        height: 24
        color: entryArea.containsMouse ? Theme.colorOrange : "transparent"
        Accessible.role: Accessible.MenuItem
        Accessible.name: textValue
        Accessible.onPressAction: Later.later(entry.activate)
        function activate() {
            contextMenu.visible = false
            triggered()
        }
        Text {
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            text: entry.textValue
            color: Theme.fontColor
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontNormalSize
        }
        MouseArea {
            id: entryArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: entry.activate()
        }
    }
}
