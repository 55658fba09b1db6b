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

    signal closed()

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
        slotList.currentSelect = 0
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
        root.controlUIEnable(false)
        for (var k = 0; k < 3; ++k)
            sendData(k)
        keyMatrixMain.sendStored()
        root.controlUIEnable(true)
    }

    // Its lifted lists do not stay behind when the editor is dragged.
    onXChanged: { slotList.closeMenu(); rateSlider.closeMenu() }
    onYChanged: { slotList.closeMenu(); rateSlider.closeMenu() }

    // Closes the drop-downs and ends input in the fields.
    function gunControlFocus() {
        slotList.closeMenu()
        rateSlider.closeMenu()
        yInput.closeFocus()
        timesInput.closeFocus()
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
        slotList.currentSelect = 0
        showGun(0)
    }

    function showGun(row) {
        currentGun = row
        var g = gun(row)
        shownImage = g.gunImage
        shownName = g.gunName + "  ·  " + g.gunKey
        yInput.textValue = g.gunY
        xInput.textValue = g.gunX
        placeDot(g.gunY)
        rateSlider.setValue(Rules.periodRatio(g.gunPeriod))
        timesInput.textValue = g.gunTimes
        // The box always tells whether this gun's compensation is endless.
        endness.isSelect = g.gunTimes === "0"
    }

    function placeDot(value) {
        dot.y = Rules.dotFromY(value)
        dot.syncValue()
    }

    // A gun row was chosen: it goes into the slot the drop-down shows.
    function chooseGun(row) {
        if (row < 0 || row >= Rules.gunCount)
            return
        var rows = slotRowsList()
        var k = Math.max(0, Math.min(2, slotList.currentSelect))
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

    function yEntered() {
        var value = Rules.cleanNumber(yInput.textValue, 0, Rules.yMax, 0)
        yInput.textValue = value
        placeDot(value)
        editGun("gunY", value)
    }

    function dotReleased() {
        var value = String(Rules.yFromDot(dot.y))
        yInput.textValue = value
        editGun("gunY", value)
    }

    function periodChosen() {
        editGun("gunPeriod", String(Rules.periodFromText(rateSlider.textValue)))
    }

    function timesEntered() {
        var value = Rules.cleanNumber(timesInput.textValue, 0, Rules.timesMax, 0)
        timesInput.textValue = value
        editGun("gunTimes", value)
        endness.isSelect = value === "0"
    }

    function endnessClicked() {
        // Reported before the box toggles: unchecked now means it is being ticked.
        if (!endness.isSelect) {
            timesInput.textValue = "0"
            editGun("gunTimes", "0")
        } else {
            // Shots 0 is endless on the mouse: an unticked box gets the smallest count.
            timesInput.textValue = "1"
            editGun("gunTimes", "1")
        }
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

    // Title bar: drags the editor within the page.
    Rectangle {
        id: titleBar
        width: parent.width
        height: 36
        radius: 6
        color: Theme.colorBlack
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 6
            color: Theme.colorBlack
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.colorGray1
        }
        MouseArea {
            anchors.fill: parent
            drag.target: gunControl
            drag.axis: Drag.XAndYAxis
            drag.minimumX: 0
            drag.minimumY: 0
            drag.maximumX: gunControl.parent ? gunControl.parent.width - gunControl.width : 0
            drag.maximumY: gunControl.parent ? gunControl.parent.height - gunControl.height : 0
            onPressed: gunControl.gunControlFocus()
        }
        Text {
            objectName: "gunTitle"
            x: 16
            width: closeButton.x - x - 8
            height: parent.height
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            text: gunControl.lang(0)
            color: Theme.fontColor
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontMiddleSize
            font.bold: true
        }
        Image {
            id: closeButton
            objectName: "gunClose"
            x: parent.width - width - 8
            y: 6
            source: root.imageUrl("index", closeArea.containsMouse ? "keyAssignCloseHover.png"
                                                                   : "keyAssignClose.png")
            MouseArea {
                id: closeArea
                anchors.fill: parent
                hoverEnabled: true
                onClicked: gunControl.close()
            }
            Accessible.role: Accessible.Button
            Accessible.name: "Close"
            Accessible.onPressAction: gunControl.close()
        }
    }

    // ---- the guns ----
    Panel {
        id: listPanel
        x: 16
        y: 52
        width: 200
        height: 380
        title: gunControl.lang(1)

        Column {
            x: 6
            y: 34
            width: parent.width - 12
            spacing: 2
            Repeater {
                model: gunControl.gunNumberModel
                delegate: Rectangle {
                    id: row
                    objectName: "gunRow" + index
                    width: parent.width
                    height: 55
                    radius: 3
                    readonly property bool current: index === gunControl.currentGun
                    color: current ? Qt.rgba(0.81, 0.24, 0, 0.35)
                                   : (rowArea.containsMouse ? Theme.colorGray1 : "transparent")
                    border.color: current ? Theme.colorOrange : "transparent"

                    // Slots using this gun, as "1", "2", "3" badges.
                    readonly property var slots: {
                        var out = []
                        var rows = [gunControl.selectGun1, gunControl.selectGun2, gunControl.selectGun3]
                        for (var k = 0; k < 3; ++k)
                            if (rows[k] === index)
                                out.push(k + 1)
                        return out
                    }

                    Image {
                        x: 4
                        y: 6
                        width: 120
                        height: 40
                        fillMode: Image.PreserveAspectFit
                        smooth: true
                        source: model.gunImage
                    }
                    Text {
                        x: 128
                        y: 8
                        width: parent.width - x - 4
                        text: model.gunName
                        elide: Text.ElideRight
                        color: Theme.fontColor
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontNormalSize
                    }
                    Row {
                        x: 128
                        y: 30
                        spacing: 3
                        Repeater {
                            model: row.slots
                            delegate: Rectangle {
                                width: 16
                                height: 16
                                radius: 8
                                color: Theme.colorOrange
                                Text {
                                    anchors.centerIn: parent
                                    text: modelData
                                    color: Theme.fontColor
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontMinSize
                                    font.bold: true
                                }
                            }
                        }
                    }
                    MouseArea {
                        id: rowArea
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: gunControl.chooseGun(index)
                    }

                    Accessible.role: Accessible.ListItem
                    Accessible.name: model.gunName
                    Accessible.description: row.slots.map(function (k) { return gunControl.lang(1) + k }).join(", ")
                    Accessible.selected: current
                    Accessible.onPressAction: gunControl.chooseGun(index)
                }
            }
        }
    }

    // ---- aiming: the Y compensation ----
    Panel {
        id: aimPanel
        x: 228
        y: 52
        width: 196
        height: 380
        title: gunControl.lang(3)

        Image {
            id: target
            objectName: "gunTarget"
            x: 8
            y: 34
            source: "qrc:/gun/modules/img/skin1/gun/target.png"

            Image {
                id: dot
                objectName: "gunDot"
                x: 84
                y: Rules.dotFromY(10)
                source: "qrc:/gun/modules/img/skin1/gun/redDot.png"

                // Accessible value: the Y compensation; writing it places the dot there and
                // releases it, as a drag would.
                property real value: 0
                readonly property real minimumValue: 0
                readonly property real maximumValue: Rules.yMax
                readonly property real stepSize: 1
                property bool syncing: false
                function syncValue() {
                    syncing = true
                    value = Rules.yFromDot(y)
                    syncing = false
                }
                onValueChanged: {
                    if (syncing)
                        return
                    gunControl.gunControlFocus()
                    placeTo(value)
                }
                function placeTo(v) {
                    y = Rules.dotFromY(Math.round(Number(v) || 0))
                    gunControl.dotReleased()
                    syncValue()
                }
                onYChanged: {
                    if (dotArea.drag.active)
                        yInput.textValue = String(Rules.yFromDot(y))
                }

                Accessible.role: Accessible.Slider
                Accessible.name: "Y compensation"
                Accessible.description: String(Rules.yFromDot(y))
                Accessible.onIncreaseAction: placeTo(value + 1)
                Accessible.onDecreaseAction: placeTo(value - 1)

                MouseArea {
                    id: dotArea
                    anchors.fill: parent
                    anchors.margins: -4
                    drag.target: dot
                    drag.axis: Drag.YAxis
                    drag.minimumY: Rules.dotTop
                    drag.maximumY: Rules.dotBottom
                    drag.threshold: 0
                    onPressed: gunControl.gunControlFocus()
                    onReleased: { gunControl.dotReleased(); dot.syncValue() }
                    onCanceled: { gunControl.dotReleased(); dot.syncValue() }
                }
            }
        }

        Grid {
            x: 16
            y: target.y + target.height + 20
            columns: 2
            rowSpacing: 14
            columnSpacing: 12
            verticalItemAlignment: Grid.AlignVCenter
            Label { text: gunControl.lang(4); width: 88; opacity: 0.5 }
            Field {
                RectInput {
                    id: xInput
                    objectName: "gunX"
                    anchors.centerIn: parent
                    enabled: false
                    maxValue: Rules.yMax
                    accessibleName: gunControl.lang(4)
                    fontColor: Theme.colorGray2
                }
            }
            Label { text: gunControl.lang(5); width: 88 }
            Field {
                RectInput {
                    id: yInput
                    objectName: "gunY"
                    anchors.centerIn: parent
                    maxValue: Rules.yMax
                    accessibleName: gunControl.lang(5)
                    onEndInputSignal: gunControl.yEntered()
                }
            }
        }
    }

    // ---- slot choice and firing ----
    Panel {
        id: firePanel
        x: 436
        y: 52
        width: 188
        height: 380
        title: gunControl.lang(6)

        Column {
            x: 12
            y: 36
            width: parent.width - 24
            spacing: 10

            Label { text: gunControl.lang(2) }
            DropDownList {
                id: slotList
                objectName: "gunSlot"
                width: 120
                z: 2
                mdItems: [gunControl.lang(1) + "1", gunControl.lang(1) + "2", gunControl.lang(1) + "3"]
                accessibleName: gunControl.lang(2)
                colorGray0: Theme.colorGray0
                colorGray1: Theme.colorGray1
                colorOrange: Theme.colorOrange
                fontColor: Theme.fontColor
                fontFamily: Theme.fontFamily
                onBtnClick: rateSlider.closeMenu()
                onValueChange: function (index) { gunControl.chooseSlot(index) }
            }

            // The gun of the slot on show.
            Rectangle {
                width: parent.width
                height: 92
                radius: 4
                color: Theme.colorGray0
                border.color: Theme.colorGray1
                Image {
                    objectName: "gunPreview"
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 6
                    width: 156
                    height: 52
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    source: gunControl.shownImage
                }
                Text {
                    objectName: "gunPreviewName"
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 64
                    width: parent.width - 12
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: gunControl.shownName
                    color: Theme.fontColor
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontNormalSize
                }
            }

            Label { text: gunControl.lang(7) }
            DropDownSlider {
                id: rateSlider
                objectName: "gunRate"
                width: 120
                z: 1
                accessibleName: gunControl.lang(7)
                colorGray0: Theme.colorGray0
                colorGray1: Theme.colorGray1
                colorOrange: Theme.colorOrange
                fontColor: Theme.fontColor
                fontFamily: Theme.fontFamily
                onBtnClick: slotList.closeMenu()
                onValueChange: function (x) { textValue = Rules.periodText(x) }
                // Drag releases and track clicks both end here.
                onValueChangeDelay: gunControl.periodChosen()
            }

            Row {
                spacing: 12
                Label { text: gunControl.lang(8); width: 64; anchors.verticalCenter: parent.verticalCenter }
                Field {
                    RectInput {
                        id: timesInput
                        objectName: "gunTimes"
                        anchors.centerIn: parent
                        maxValue: Rules.timesMax
                        accessibleName: gunControl.lang(8)
                        onEndInputSignal: gunControl.timesEntered()
                    }
                }
            }

            CheckBox {
                id: endness
                objectName: "gunEndness"
                textValue: gunControl.lang(9)
                colorGray0: Theme.colorGray0
                colorGray2: Theme.colorGray2
                fontColor: Theme.fontColor
                fontFamily: Theme.fontFamily
                onBtnClick: gunControl.endnessClicked()
            }
        }
    }

    component Panel: Rectangle {
        property string title
        radius: 4
        color: Theme.colorBlack
        border.color: Theme.colorGray1
        Text {
            x: 12
            y: 8
            text: parent.title
            color: Theme.fontColor
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontMiddleSize
        }
        Rectangle {
            x: 12
            y: 28
            width: 24
            height: 2
            color: Theme.colorOrange
        }
    }

    component Label: Text {
        color: Theme.fontColor
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontNormalSize
        elide: Text.ElideRight
    }

    // Frame around a 48 x 20 input.
    component Field: Rectangle {
        width: 56
        height: 24
        radius: 3
        color: Theme.colorGray0
        border.color: enabled ? Theme.colorGray1 : "#262626"
    }
}
