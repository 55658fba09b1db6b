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

    property bool isSave: false
    property var keyMatrixLang: ["Key", "Key Setting", "Reset", "", ""]

    readonly property int listTop: 36
    readonly property int rowHeight: 30
    // Rows shown: the mouse's button count, at most the eight rows the picture has.
    readonly property int rowCount: Math.max(0, Math.min(8, mousePicture ? mousePicture.keyCount : 8))
    // Row under the pointer (-1 none), for the row's own highlight.
    property int hoverIndex: -1

    // What the page hands in: the mouse picture (button count, selected button) and the page,
    // which labels a table entry (keyLabel(entry)), puts a macro in its slot (sendMacro(slot,
    // name)) and tells the gun of fire mode 0-2 (slotGun(i)). Without them (a list on its own)
    // labels are empty, no macro is sent and the periods come from the stores.
    property var mousePicture: null
    property var page: null

    // The key table, which sends itself to the mouse.
    component KeyTable: ListModel {
        // The fire periods of the guns in slots 1 to 3, sent with the keys.
        property var gunPeriods: function () { return [] }
        function saveData() {
            var list = new Array()
            for (var k = 0; k < count; ++k) {
                var e = get(k)
                list.push(e.keyCode0, e.keyCode1, e.keyCode2, e.keyCode3)
            }
            ui_View.mouseSetKeyMatrix(list, true, gunPeriods())
        }
    }
    // Live table (what the user edits) and factory table (the default profile's entries).
    property KeyTable modKeys: KeyTable {
        gunPeriods: function () { return keyMatrix.gunPeriods() }
    }
    property ListModel modKeys_tmp: ListModel {}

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

    function labelOf(c) {
        return page ? page.keyLabel(c) : ""
    }
    function entryData(c) {
        return { keyCode0: c[0], keyCode1: c[1], keyCode2: c[2], keyCode3: c[3], keyText: labelOf(c) }
    }
    function codesOf(model, k) {
        var e = model.get(k)
        return [e.keyCode0, e.keyCode1, e.keyCode2, e.keyCode3]
    }
    function put(model, k, c) {
        if (model.count > k)
            model.set(k, entryData(c))
        else
            model.append(entryData(c))
    }

    function init(isSendData, isRecovery) {
        for (var j = 0; j < 16; ++j) {
            // A damaged entry falls back to the factory entry, a damaged factory entry to the
            // built-in table, so the list never shows or sends half-read codes.
            var factory = K.entryOf(ui_View.mouseGetKeydefine(j, true)) || K.factoryTable[j].slice()
            var live = isRecovery ? factory.slice()
                                  : (K.entryOf(ui_View.mouseGetKeydefine(j, false)) || factory.slice())
            put(modKeys_tmp, j, factory)
            put(modKeys, j, live)
        }
        isSave = false
        if (isSendData) {
            sendMacros()
            modKeys.saveData()
        }
    }

    // Unsaved means different from the current profile: an edit back to the stored entries, or
    // one that changes nothing, leaves nothing to save.
    function differsFromProfile() {
        for (var k = 0; k < modKeys.count; ++k) {
            var stored = K.entryOf(ui_View.mouseGetKeydefine(k, false))
            if (!stored || !K.sameCodes(stored, codesOf(modKeys, k)))
                return true
        }
        return false
    }
    function edited() {
        isSave = differsFromProfile()
    }

    // Sends the key table as it stands.
    function sendKeys() {
        modKeys.saveData()
    }

    // The macro slots of the buttons that carry a macro get the macros this profile binds
    // there: a profile change or reset must not leave another profile's macro playing.
    function sendMacros() {
        if (!page)
            return
        for (var k = 0; k < modKeys.count; ++k) {
            var e = modKeys.get(k)
            if (e.keyCode0 === K.TYPE_MACRO)
                page.sendMacro(e.keyCode2, e.keyText)
        }
    }

    // Sends the key matrix as the profile holds it (not the list's unsaved edits), with the
    // fire periods of the guns chosen now: the gun editor's changes reach the mouse without
    // committing key edits the user has not saved.
    function sendStored() {
        var list = []
        for (var j = 0; j < 16; ++j) {
            var stored = K.entryOf(ui_View.mouseGetKeydefine(j, false))
                    || K.entryOf(ui_View.mouseGetKeydefine(j, true)) || K.factoryTable[j].slice()
            list.push(stored[0], stored[1], stored[2], stored[3])
        }
        ui_View.mouseSetKeyMatrix(list, true, gunPeriods())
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
        var leftKeys = new Array()
        for (var k = 0; k < modKeys.count; ++k) {
            var e = modKeys.get(k)
            if (e.keyCode0 === K.TYPE_MOUSE && e.keyCode2 === K.LEFT_BUTTON)
                leftKeys.push(k)
        }
        return leftKeys.length === 1 && leftKeys[0] === selectedKey()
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

    // All buttons back to the factory table; nothing reaches the mouse before saving.
    function resetKeys() {
        for (var k = 0; k < modKeys_tmp.count; ++k) {
            var e = modKeys_tmp.get(k)
            modKeys.set(k, { keyCode0: e.keyCode0, keyCode1: e.keyCode1, keyCode2: e.keyCode2,
                             keyCode3: e.keyCode3, keyText: e.keyText })
            if (e.keyCode0 === K.TYPE_MACRO)
                bindMacro(e.keyCode2, e.keyText)
        }
        edited()
    }
    // A macro assignment needs the macro in the mouse's slot and its name in the profile.
    function bindMacro(slot, name) {
        if (page)
            page.sendMacro(slot, name)
        ui_View.setData("mouseMacroKey/" + slot, name)
    }

    Component.onCompleted: {
        for (var j = 0; j < 16; ++j) {
            put(modKeys_tmp, j, K.factoryTable[j])
            put(modKeys, j, K.factoryTable[j])
        }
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
            model: keyMatrix.modKeys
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
