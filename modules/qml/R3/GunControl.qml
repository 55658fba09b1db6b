import QtQuick
import "gunRules.js" as Rules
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

    // Rows 0 ... 5; a row's position is its record name in the gun data file.
    property ListModel gunNumberModel: ListModel {
        ListElement { gunName: "M416"; gunImage: "qrc:/gun/modules/img/skin1/gun/M416.png"; gunKey: "L-Click"; gunPeriod: "10"; gunX: "0"; gunY: "10"; gunTimes: "0" }
        ListElement { gunName: "AKM"; gunImage: "qrc:/gun/modules/img/skin1/gun/AKM.png"; gunKey: "L-Click"; gunPeriod: "10"; gunX: "0"; gunY: "10"; gunTimes: "0" }
        ListElement { gunName: "M16A4"; gunImage: "qrc:/gun/modules/img/skin1/gun/M16A4.png"; gunKey: "L-Click"; gunPeriod: "10"; gunX: "0"; gunY: "10"; gunTimes: "0" }
        ListElement { gunName: "SCAR-L"; gunImage: "qrc:/gun/modules/img/skin1/gun/SCAR-L.png"; gunKey: "L-Click"; gunPeriod: "10"; gunX: "0"; gunY: "10"; gunTimes: "0" }
        ListElement { gunName: "UNP9"; gunImage: "qrc:/gun/modules/img/skin1/gun/UNP9.png"; gunKey: "L-Click"; gunPeriod: "10"; gunX: "0"; gunY: "10"; gunTimes: "0" }
        ListElement { gunName: "Thomson"; gunImage: "qrc:/gun/modules/img/skin1/gun/Thomson.png"; gunKey: "L-Click"; gunPeriod: "10"; gunX: "0"; gunY: "10"; gunTimes: "0" }
    }

    // Rows chosen for gun slots 1, 2, 3 (stored as mouse/selectGun).
    property int selectGun1: 0
    property int selectGun2: 1
    property int selectGun3: 2
    // Row on show and being edited.
    property int currentGun: 0
    // Picture and name of the gun on show.
    property string shownImage: ""
    property string shownName: ""
    // Something changed since the mouse was last sent the slots.
    property bool isSave: false

    // The buttons (session.profile.buttons): their stored matrix is sent with the guns, as it
    // carries the slot guns' fire periods; the page sets it.
    required property var buttons

    signal closed()
    // The slots and keys are being sent: the page holds input meanwhile.
    signal sending(bool active)

    function lang(i) {
        var t = gunControlLang ? gunControlLang[i] : undefined
        return (t === undefined || t === null) ? "" : String(t)
    }

    function slotRow(k) {
        return [selectGun1, selectGun2, selectGun3][k]
    }
    function slotRowsList() {
        return [selectGun1, selectGun2, selectGun3]
    }
    function setSlotRows(rows) {
        selectGun1 = rows[0]
        selectGun2 = rows[1]
        selectGun3 = rows[2]
    }
    function gun(row) {
        return gunNumberModel.get(row)
    }

    function init() {
        for (var i = 0; i < Rules.gunCount; ++i)
            gunNumberModel.set(i, Rules.rowFromRecord(i, ui_View.getGunData(i)))
        setSlotRows(Rules.slotRows(ui_View.getGlobalData("mouse/selectGun")))
        firePanel.currentSlot = 0
        showGun(selectGun1)
    }

    // Opens the editor in the middle of the page.
    function show() {
        x = Math.round(((parent ? parent.width : 1024) - width) / 2)
        y = Math.round(((parent ? parent.height : 640) - height) / 2)
        visible = true
    }

    function close() {
        // A value still being typed counts as an edit.
        gunControlFocus()
        visible = false
        closed()
        if (!isSave)
            return
        isSave = false
        sending(true)
        for (var k = 0; k < 3; ++k)
            sendData(k)
        gunControl.buttons.sendStored()
        sending(false)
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

    // Sends gun slot k + 1 (k = 0, 1, 2) the shots, X and Y of its gun.
    function sendData(k) {
        var g = gun(slotRow(k))
        ui_View.mouseSendGundata(k + 1, [Rules.toInt(g.gunTimes, 0), Rules.toInt(g.gunX, 0),
                                         Rules.toInt(g.gunY, 0)])
    }

    // Fire periods of the guns in slots 1, 2, 3.
    function gunPeriods() {
        var out = new Array()
        for (var k = 0; k < 3; ++k)
            out.push(Rules.toInt(gun(slotRow(k)).gunPeriod, Number(Rules.factoryValues.gunPeriod)))
        return out
    }

    // Factory reset: slots on the first three guns, whose Y and period go back to their presets.
    function resetData() {
        gunControlFocus()
        setSlotRows(Rules.factorySlots)
        ui_View.setGlobalData("mouse/selectGun", slotRowsList())
        for (var r = 0; r < 3; ++r) {
            gunNumberModel.setProperty(r, "gunY", String(Rules.resetY[r]))
            gunNumberModel.setProperty(r, "gunPeriod", String(Rules.resetPeriod))
            ui_View.mouseSaveGundata(r, Rules.recordOf(gun(r)))
        }
        for (var k = 0; k < 3; ++k)
            sendData(k)
        firePanel.currentSlot = 0
        showGun(0)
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
        if (row < 0 || row >= Rules.gunCount)
            return
        var rows = slotRowsList()
        var k = Math.max(0, Math.min(2, firePanel.currentSlot))
        if (rows[k] !== row) {
            rows[k] = row
            setSlotRows(rows)
            isSave = true
        }
        ui_View.setGlobalData("mouse/selectGun", rows)
        showGun(row)
    }

    function chooseSlot(k) {
        if (k >= 0 && k < 3)
            showGun(slotRow(k))
    }

    // Writes one value of the gun on show through to its record; unchanged values write nothing.
    function editGun(role, value) {
        var g = gun(currentGun)
        if (g[role] === value)
            return
        gunNumberModel.setProperty(currentGun, role, value)
        ui_View.mouseSaveGundata(currentGun, Rules.recordOf(g))
        isSave = true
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
