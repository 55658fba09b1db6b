import QtQuick
import ".."

// The gun editor: recoil settings of six guns and the gun each of the mouse's three gun slots
// uses. Every edit is written to the gun data file at once; the mouse gets the slots' values (and
// the key list, which carries the slot guns' fire periods) when the editor is closed.
Item {
    id: gunControl
    width: 640
    height: 448
    visible: false

    property var gunControlLang: ["Gun editor", "Gun", "Select gun", "Cursor Adjust", "X Axis",
        "Y axis", "Fire adjust", "Rate", "Times", "Endness"]

    // The guns and the slots' choice (session.profile.guns): the editor shows them and hands
    // them its edits. Rows 0 ... 5; a row's position is its record name in the gun data file.
    readonly property var gunNumberModel: session.profile.guns
    // Rows chosen for gun slots 1, 2, 3 (stored as mouse/selectGun).
    readonly property int selectGun1: gunNumberModel.slotRows[0]
    readonly property int selectGun2: gunNumberModel.slotRows[1]
    readonly property int selectGun3: gunNumberModel.slotRows[2]
    // Row on show and being edited.
    property int currentGun: 0
    // Picture and name of the gun on show.
    property string shownImage: ""
    property string shownName: ""
    // Something changed since the mouse was last sent the slots.
    readonly property bool needsSave: gunNumberModel.needsSave

    signal closed()
    // The slots and keys are being sent: the page holds input meanwhile.
    signal sending(bool active)

    function lang(i) {
        var t = gunControlLang ? gunControlLang[i] : undefined
        return (t === undefined || t === null) ? "" : String(t)
    }

    function slotRow(k) { return gunNumberModel.slotRow(k) }
    function gun(row) { return gunNumberModel.get(row) }
    function gunPeriods() { return gunNumberModel.periods() }

    function init() {
        gunNumberModel.load()
        firePanel.currentSlot = 0
        showGun(selectGun1)
    }

    // Opens the editor in the middle of the page.
    function show() {
        x = Math.round(((parent ? parent.width : 1024) - width) / 2)
        y = Math.round(((parent ? parent.height : 640) - height) / 2)
        visible = true
    }

    // A value still being typed counts as an edit; after a change the mouse gets the slots and
    // the keys, in the session's line.
    function close() {
        gunControlFocus()
        visible = false
        closed()
        session.run("gunClose", function () {
            if (!gunControl.gunNumberModel.needsSave)
                return
            gunControl.sending(true)
            gunControl.gunNumberModel.sendChanges()
            gunControl.sending(false)
        })
    }

    // Its lifted lists do not stay behind when the editor is dragged.
    onXChanged: firePanel.closeMenus()
    onYChanged: firePanel.closeMenus()

    // Closes the drop-downs and ends input in the fields.
    function gunControlFocus() {
        firePanel.closeMenus()
        aimPanel.closeFocus()
        firePanel.closeFocus()
    }

    // Factory reset of the guns (a value being typed is taken first).
    function resetData() {
        gunControlFocus()
        gunNumberModel.reset()
    }
    Connections {
        target: gunControl.gunNumberModel
        function onWasReset() {
            firePanel.currentSlot = 0
            gunControl.showGun(0)
        }
    }

    function showGun(row) {
        currentGun = row
        var g = gun(row)
        shownImage = g.gunImage
        shownName = g.gunName + "  ·  " + g.gunKey
        aimPanel.show(g.gunX, g.gunY)
        firePanel.show(g.gunPeriod, g.gunTimes)
    }

    // A gun row was chosen: it goes into the slot the drop-down shows.
    function chooseGun(row) {
        if (row < 0 || row >= gunNumberModel.rowCount())
            return
        gunNumberModel.chooseGun(Math.max(0, Math.min(2, firePanel.currentSlot)), row)
        showGun(row)
    }

    function chooseSlot(k) {
        if (k >= 0 && k < 3)
            showGun(slotRow(k))
    }

    // Writes one value of the gun on show through to its record; unchanged values write nothing.
    function editGun(role, value) {
        gunNumberModel.edit(currentGun, role, String(value))
    }

    Component.onCompleted: showGun(selectGun1)

    Accessible.role: Accessible.Dialog
    Accessible.name: lang(0)

    // Presses on the editor end its inputs and stay out of the page below.
    MouseArea {
        anchors.fill: parent
        onPressed: gunControl.gunControlFocus()
    }

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: Theme.colorGray0
        border.color: Theme.colorGray1
    }

    GunTitleBar {
        width: parent.width
        dialog: gunControl
        title: gunControl.lang(0)
        closeIcon: Theme.imageUrl("index", "keyAssignClose.png")
        closeHoverIcon: Theme.imageUrl("index", "keyAssignCloseHover.png")
        onPressed: gunControl.gunControlFocus()
        onCloseClicked: gunControl.close()
    }

    GunList {
        x: 16
        y: 52
        width: 200
        height: 380
        title: gunControl.lang(1)
        guns: gunControl.gunNumberModel
        slotRows: [gunControl.selectGun1, gunControl.selectGun2, gunControl.selectGun3]
        currentGun: gunControl.currentGun
        slotName: gunControl.lang(1)
        onChosen: function (row) { gunControl.chooseGun(row) }
    }

    GunTargetPanel {
        id: aimPanel
        x: 228
        y: 52
        width: 196
        height: 380
        title: gunControl.lang(3)
        texts: gunControl.gunControlLang
        onPressed: gunControl.gunControlFocus()
        onCompensationChosen: function (value) { gunControl.editGun("gunY", value) }
    }

    GunFirePanel {
        id: firePanel
        x: 436
        y: 52
        width: 188
        height: 380
        title: gunControl.lang(6)
        texts: gunControl.gunControlLang
        shownImage: gunControl.shownImage
        shownName: gunControl.shownName
        onSlotChosen: function (k) { gunControl.chooseSlot(k) }
        onPeriodChosen: function (period) { gunControl.editGun("gunPeriod", String(period)) }
        onTimesChosen: function (value) { gunControl.editGun("gunTimes", value) }
    }
}
