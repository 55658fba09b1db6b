import QtQuick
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
    // number as profileNo; the session holds them.
    readonly property var profileDataModel0: session.profiles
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

    function numberOfRow(row) {
        return profileDataModel0.numberOfRow(row)
    }

    // Row showing profile number, or -1.
    function rowOfProfile(number) {
        return profileDataModel0.rowOfProfile(number)
    }

    function init() {
        profileFocus()
        profileDataModel0.load(lang(5))
        currentIndex = 0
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
        var number = profileDataModel0.addRow()
        if (number < 0)
            return
        currentIndex = profileDataModel0.count - 1
        ui_View.resetProfile(number)
    }

    // Into a new row while there is room, otherwise over the selected row's profile.
    function importProfile() {
        ensureRows()
        if (profileDataModel0.addRow() >= 0)
            currentIndex = profileDataModel0.count - 1
        var number = numberOfRow(currentIndex)
        if (number >= 0 && ui_View.loadProfile(number))
            profileLoaded(number)
    }

    function deleteProfile() {
        var row = currentIndex
        if (!profileDataModel0.removeRow(row, profileNo))
            return
        currentIndex = Math.min(row, profileDataModel0.count - 1)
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
        renameRow(row, profileList.editedName)
    }

    function cancelRename() {
        editingRow = -1
    }

    function renameRow(row, text) {
        profileDataModel0.renameRow(row, String(text))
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

    ProfileTitleBar {
        width: parent.width
        title: profilePage.lang(0)
        closeIcon: Theme.imageUrl("profile", "close.png")
        closeHoverIcon: Theme.imageUrl("profile", "closeHover.png")
        onCloseClicked: profilePage.close()
    }
    Rectangle {
        y: 40
        width: parent.width
        height: 1
        color: Theme.colorOrange
    }

    ProfileList {
        id: profileList
        x: 16
        y: 52
        width: parent.width - 32
        height: 6 * 32 + 2
        rows: profilePage.profileDataModel0
        currentIndex: profilePage.currentIndex
        profileNo: profilePage.profileNo
        editingRow: profilePage.editingRow
        title: profilePage.lang(0)
        rowIcon: Theme.imageUrl("profile", "profileIcon.png")
        activeIcon: Theme.imageUrl("profile", "active.png")
        onRowPressed: function (row) {
            profilePage.profileFocus()
            profilePage.selectRow(row)
        }
        onRowChosen: function (row) { profilePage.selectRow(row) }
        onMenuRequested: function (row, px, py) {
            profilePage.openMenu(row, profileList.x + px, profileList.y + py)
        }
        onRenameRequested: function (row) { profilePage.startRename(row) }
        onRenameEnded: profilePage.endRename()
        onRenameCancelled: profilePage.cancelRename()
    }

    ProfileTextButton {
        objectName: "profileAutomatic"
        x: 16
        y: profileList.y + profileList.height + 12
        width: 150
        textValue: profilePage.autoProfilesText
        onClicked: {
            profilePage.profileFocus()
            profilePage.openAutoProfiles()
        }
    }
    Row {
        x: parent.width - 16 - width
        y: profileList.y + profileList.height + 12
        spacing: 12
        ProfileTextButton {
            objectName: "profileNew"
            textValue: profilePage.lang(1)
            onClicked: {
                profilePage.profileFocus()
                profilePage.newProfile()
            }
        }
        ProfileTextButton {
            objectName: "profileImport"
            textValue: profilePage.lang(2)
            onClicked: {
                profilePage.profileFocus()
                profilePage.importProfile()
            }
        }
    }

    ProfileMenu {
        id: contextMenu
        objectName: "profileMenu"
        visible: false
        z: 10
        deleteText: profilePage.lang(3)
        exportText: profilePage.lang(4)
        onDeleteChosen: profilePage.deleteProfile()
        onExportChosen: profilePage.exportProfile()
    }
}
