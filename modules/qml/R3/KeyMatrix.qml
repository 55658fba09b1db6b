pragma ComponentBehavior: Bound
import QtQuick
import "keyFunctions.js" as K
import ".."

// The key list of the left column: one row per mouse button with the function assigned to it, and
// the table of all 16 button entries that is stored in the profile and sent to the mouse.
Item {
    id: keyMatrix
    width: 232
    height: Math.min(296, listTop + rowCount * rowHeight + 8)

    // The buttons of the current profile (session.profile.buttons): the list shows them, the
    // dialogs edit them, Save stores and sends them.
    required property var buttons
    // Edits not saved yet (the model's).
    readonly property bool needsSave: buttons.needsSave
    property var keyMatrixLang: ["Key", "Key Setting", "Reset", "", ""]

    readonly property int listTop: 36
    readonly property int rowHeight: 30
    // Rows shown: the mouse's button count, at most the eight rows the picture has.
    readonly property int rowCount: Math.max(0, Math.min(8, mousePicture ? mousePicture.keyCount : 8))
    // Row under the pointer (-1 none), for the row's own highlight.
    property int hoverIndex: -1

    // What the page hands in: the mouse picture (button count, selected button) and the page,
    // which puts a macro in its slot (sendMacro(slot, name)) and tells the gun of fire mode 0-2
    // (slotGun(i)). Without a page no macro is sent and the periods come from the stores.
    property var mousePicture: null
    property var page: null

    // The live entries and the factory entries, for the callers that read them as lists.
    readonly property var modKeys: buttons
    readonly property var modKeys_tmp: buttons.factory

    signal enterBtn(int index)
    signal leaveBtn(int index)
    signal clickBtn(int index)

    function lang(i) {
        var t = keyMatrixLang ? keyMatrixLang[i] : undefined
        return (t === undefined || t === null) ? "" : String(t)
    }
    function rowName(k) {
        return lang(0) + " " + (k + 1)
    }

    // Reads the current profile and, with isSendData, sends it (the bound macros, then the matrix).
    function init(isSendData) { buttons.load(isSendData) }
    function differsFromProfile() { return buttons.differsFromProfile() }
    function edited() { buttons.edited() }
    function sendKeys() { buttons.save(true) }
    function sendStored() { buttons.sendStored() }
    function resetKeys() { buttons.defaults() }
    function bindMacro(slot, name) { buttons.bindMacro(slot, name) }

    // What the model asks of the window when it sends: the fire periods, and a bound macro put
    // in its slot by the page (without a page, none is sent). The newest list hands them in.
    readonly property var periodSource: function () { return keyMatrix.gunPeriods() }
    readonly property var macroSender: function (slot, name) {
        if (keyMatrix.page)
            keyMatrix.page.sendMacro(slot, name)
    }
    Component.onCompleted: {
        buttons.periodSource = periodSource
        buttons.macroSender = macroSender
    }
    Component.onDestruction: {
        if (buttons.periodSource === periodSource)
            buttons.periodSource = undefined
        if (buttons.macroSender === macroSender)
            buttons.macroSender = undefined
    }

    // Fire periods of the guns chosen for fire modes 1, 2, 3.
    function gunPeriods() {
        return [gunPeriod(0), gunPeriod(1), gunPeriod(2)]
    }
    function gunPeriod(i) {
        var period
        if (page) {
            var gun = page.slotGun(i)
            period = gun ? gun.gunPeriod : undefined
        } else {
            var record = ui_View.getGunData(gunRecordName(i))
            period = (record && record.length > 2) ? record[2] : undefined
        }
        var p = K.byteOf(typeof period === "string" ? period.trim() : period)
        return p >= 1 ? p : 10
    }
    // Record of the gun of fire mode i: the profile's own choice if it has one, else the choice
    // the gun page keeps in the global configuration, else the gun page's reset choice (gun i).
    function gunRecordName(i) {
        var name = ui_View.getselectGun(i)
        if (name !== undefined && name !== null && String(name) !== "")
            return String(name)
        var chosen = ui_View.getGlobalData("mouse/selectGun")
        if (chosen && typeof chosen !== "string" && chosen.length === 3 && K.byteOf(chosen[i]) >= 0)
            return String(K.byteOf(chosen[i]))
        return String(i)
    }

    function selectedKey() {
        return mousePicture ? mousePicture.selectKey : -1
    }
    function setSelectedKey(k) {
        if (mousePicture)
            mousePicture.selectKey = k
    }

    // True when the selected button is the only one that clicks left: it must not be reassigned.
    function checkOneLeftKey() {
        return buttons.checkOneLeftKey(selectedKey())
    }

    function clickRow(k) {
        if (k < 0 || k >= rowCount)
            return
        setSelectedKey(k)
        if (checkOneLeftKey()) {
            setSelectedKey(-1)
            return
        }
        clickBtn(k)
    }

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: Theme.colorBlack
        border.color: Theme.colorGray1
    }

    Text {
        id: title
        x: 12
        height: keyMatrix.listTop
        verticalAlignment: Text.AlignVCenter
        width: resetButton.x - x - 8
        elide: Text.ElideRight
        text: keyMatrix.lang(1)
        color: Theme.fontColor
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontMiddleSize
        font.bold: true
    }
    Rectangle {
        x: 12
        y: keyMatrix.listTop - 4
        width: 24
        height: 2
        color: Theme.colorOrange
    }

    Rectangle {
        id: resetButton
        objectName: "keyMatrixReset"
        anchors.right: parent.right
        anchors.rightMargin: 10
        y: 8
        width: Math.max(56, resetText.implicitWidth + 16)
        height: 20
        radius: 3
        color: resetArea.containsMouse ? Theme.colorOrange : Theme.colorBlue
        Text {
            id: resetText
            anchors.centerIn: parent
            text: keyMatrix.lang(2)
            color: Theme.fontColor
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontMinSize
        }
        MouseArea {
            id: resetArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: keyMatrix.resetKeys()
        }
        Accessible.role: Accessible.Button
        Accessible.name: keyMatrix.lang(2) !== "" ? keyMatrix.lang(2) : "Reset"
        Accessible.onPressAction: keyMatrix.resetKeys()
    }

    Column {
        x: 8
        y: keyMatrix.listTop
        width: parent.width - 16
        Repeater {
            model: keyMatrix.buttons
            delegate: Item {
                id: row
                required property int index
                required property string keyText
                objectName: "keyRow" + index
                width: parent.width
                height: keyMatrix.rowHeight
                visible: row.index < keyMatrix.rowCount
                readonly property int selection: keyMatrix.mousePicture ? keyMatrix.mousePicture.selectKey : -1
                readonly property bool highlighted: selection === row.index || keyMatrix.hoverIndex === row.index

                Text {
                    x: 4
                    width: 68
                    height: parent.height
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    text: keyMatrix.rowName(row.index)
                    color: row.highlighted ? Theme.fontColor : Theme.colorGray3
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontNormalSize
                }
                Rectangle {
                    x: 76
                    y: 3
                    width: parent.width - x - 2
                    height: parent.height - 6
                    radius: 3
                    color: row.highlighted ? Theme.colorOrange : Theme.colorGray0
                    border.color: row.highlighted ? Theme.colorOrange : Theme.colorGray1
                    Text {
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        anchors.rightMargin: 8
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        text: row.keyText
                        color: Theme.fontColor
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontNormalSize
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    hoverEnabled: true
                    onEntered: {
                        keyMatrix.hoverIndex = row.index
                        keyMatrix.enterBtn(row.index)
                    }
                    onExited: {
                        if (keyMatrix.hoverIndex === row.index)
                            keyMatrix.hoverIndex = -1
                        keyMatrix.leaveBtn(row.index)
                    }
                    onClicked: keyMatrix.clickRow(row.index)
                }
                Accessible.role: Accessible.Button
                Accessible.name: keyMatrix.rowName(row.index)
                Accessible.description: row.keyText
                Accessible.onPressAction: keyMatrix.clickRow(row.index)
            }
        }
    }
}
