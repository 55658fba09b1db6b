pragma ComponentBehavior: Bound
import QtQuick
import "../common"
import ".."

// Automatic profiles: which profile the mouse takes while an application has the focus. The
// rules, the profile for other applications and the on/off switch live in the program
// (autoProfiles); this dialog shows them and hands every change straight back, so the file
// holds what is shown.
Item {
    id: dialog
    width: 415
    // Grows by what the reason for being unavailable needs beyond its first line.
    height: defaultChoice.y + defaultChoice.height + 10
    visible: false

    // The page it lies on, the profile list's rows ({ textValue, profileNumber }) and the active
    // profile's number.
    required property Item page
    required property var profileModel
    required property int currentProfile

    // The profiles of the profile list: { name, number } per row.
    property var profiles: []
    readonly property var texts: autoProfiles ? autoProfiles.texts : []
    signal closed()

    function text(i, fallback) {
        var t = texts ? texts[i] : undefined
        return (t === undefined || t === null || t === "") ? fallback : String(t)
    }
    function profileNames() {
        var names = []
        for (var i = 0; i < profiles.length; ++i)
            names.push(profiles[i].name)
        return names
    }
    // The choices for other applications: row 0 leaves the profile as it is; then the profiles.
    function defaultChoices() {
        var items = new Array()
        items.push(text(7, "Leave as it is"))
        return items.concat(profileNames())
    }
    function rowOf(number) {
        for (var i = 0; i < profiles.length; ++i) {
            if (profiles[i].number === number)
                return i
        }
        return -1
    }
    function readProfiles() {
        var list = new Array()
        var model = dialog.profileModel
        for (var i = 0; i < model.count; ++i)
            list.push({ name: model.get(i).textValue, number: model.get(i).profileNumber })
        profiles = list
    }

    function show() {
        readProfiles()
        x = Math.round((dialog.page.width - width) / 2)
        y = Math.round((dialog.page.height - height) / 2)
        visible = true
    }
    function close() {
        visible = false
        closed()
    }
    // The last application in focus gets a rule for the active profile.
    function addActive() {
        if (autoProfiles.activeApplication !== "")
            autoProfiles.setRule(autoProfiles.activeApplication, dialog.currentProfile)
    }

    Accessible.role: Accessible.Dialog
    Accessible.name: text(1, "Automatic profiles")

    Rectangle {
        anchors.fill: parent
        color: Theme.colorGray0
        border.color: Theme.colorGray1
    }
    // Dragging a free area moves the dialog within the page.
    MouseArea {
        id: dragArea
        anchors.fill: parent
        property point pressPoint
        onPressed: function (mouse) { dragArea.pressPoint = Qt.point(mouse.x, mouse.y) }
        onPositionChanged: function (mouse) {
            if (!dragArea.pressed)
                return
            dialog.x = Math.max(0, Math.min(dialog.page.width - dialog.width,
                                            dialog.x + mouse.x - dragArea.pressPoint.x))
            dialog.y = Math.max(0, Math.min(dialog.page.height - dialog.height,
                                            dialog.y + mouse.y - dragArea.pressPoint.y))
        }
    }

    Rectangle {
        width: parent.width
        height: 40
        color: Theme.colorBlack
        Text {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            text: dialog.text(1, "Automatic profiles")
            color: Theme.fontColor
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontMiddleSize
        }
        Image {
            objectName: "autoProfilesClose"
            x: parent.width - 16 - width
            anchors.verticalCenter: parent.verticalCenter
            source: closeArea.containsMouse ? Theme.imageUrl("profile", "closeHover.png")
                                            : Theme.imageUrl("profile", "close.png")
            Accessible.role: Accessible.Button
            Accessible.name: "Close"
            Accessible.onPressAction: dialog.close()
            MouseArea {
                id: closeArea
                anchors.fill: parent
                hoverEnabled: true
                onClicked: dialog.close()
            }
        }
    }
    Rectangle {
        y: 40
        width: parent.width
        height: 1
        color: Theme.colorOrange
    }

    CheckBox {
        objectName: "autoProfilesSwitch"
        x: 16
        y: 52
        textValue: dialog.text(2, "Switch the profile with the application in focus")
        id: switchBox
        isSelect: autoProfiles ? autoProfiles.enabled : false
        onBtnClick: autoProfiles.setEnabled(!switchBox.isSelect)
    }
    Text {
        objectName: "autoProfilesUnavailable"
        id: unavailableLine
        x: 16
        y: 74
        width: parent.width - 32
        visible: autoProfiles && autoProfiles.unavailableReason !== ""
        text: visible ? dialog.text(9, "Unavailable: %1").arg(autoProfiles.unavailableReason) : ""
        color: Theme.colorOrange
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontNormalSize
        // The reason may say how to enable the desktop's part: it is shown whole.
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    // The rules: application, its profile, delete.
    Item {
        id: listHeader
        x: 16
        y: unavailableLine.visible ? unavailableLine.y + unavailableLine.height + 6 : 74
        width: parent.width - 32
        height: 16
        Text {
            x: 8
            text: dialog.text(3, "Application")
            color: Theme.colorGray2
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontNormalSize
        }
        Text {
            x: 186
            text: dialog.text(4, "Profile")
            color: Theme.colorGray2
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontNormalSize
        }
    }
    Rectangle {
        id: listFrame
        x: 16
        y: listHeader.y + 18
        width: parent.width - 32
        height: 4 * 28 + 2
        color: Theme.colorBlack
        border.width: 1
        border.color: Theme.colorGray1
        clip: true
        Accessible.role: Accessible.List
        Accessible.name: dialog.text(3, "Application")
        Flickable {
            anchors.fill: parent
            anchors.margins: 1
            contentHeight: ruleColumn.height
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: ruleColumn
                width: parent.width
                Repeater {
                    model: autoProfiles ? autoProfiles.rules : []
                    delegate: Item {
                        id: rule
                        required property var modelData
                        required property int index
                        objectName: "autoRule" + index
                        width: ruleColumn.width
                        height: 28
                        Accessible.role: Accessible.ListItem
                        Accessible.name: modelData.application
                        Text {
                            x: 8
                            width: 170
                            anchors.verticalCenter: parent.verticalCenter
                            text: rule.modelData.application
                            color: Theme.fontColor
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontNormalSize
                            elide: Text.ElideRight
                        }
                        DropDownList {
                            x: 186
                            y: 2
                            width: 120
                            accessibleName: dialog.text(4, "Profile") + " " + rule.modelData.application
                            mdItems: dialog.profileNames()
                            currentSelect: Math.max(0, dialog.rowOf(rule.modelData.profile))
                            onValueChange: function (row) {
                                autoProfiles.setRule(rule.modelData.application, dialog.profiles[row].number)
                            }
                        }
                        TextButton {
                            x: parent.width - width - 6
                            y: 2
                            width: 56
                            textValue: dialog.text(8, "Delete")
                            Accessible.name: textValue + " " + rule.modelData.application
                            onClicked: autoProfiles.removeRule(rule.modelData.application)
                        }
                    }
                }
            }
        }
    }

    TextButton {
        id: addButton
        objectName: "autoProfilesAddActive"
        x: 16
        y: listFrame.y + listFrame.height + 10
        width: 200
        textValue: dialog.text(5, "Add the active application")
        enabled: autoProfiles && autoProfiles.activeApplication !== ""
        opacity: enabled ? 1 : 0.5
        Accessible.description: autoProfiles ? autoProfiles.activeApplication : ""
        onClicked: dialog.addActive()
    }
    // What the button adds: the last application in focus other than this program.
    Text {
        objectName: "autoProfilesActive"
        x: addButton.x + addButton.width + 10
        width: parent.width - 16 - x
        anchors.verticalCenter: addButton.verticalCenter
        text: autoProfiles ? autoProfiles.activeApplication : ""
        color: Theme.colorGray2
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontNormalSize
        elide: Text.ElideRight
    }

    Text {
        x: 16
        y: defaultChoice.y + 4
        text: dialog.text(6, "Other applications")
        color: Theme.fontColor
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontNormalSize
    }
    DropDownList {
        id: defaultChoice
        objectName: "autoProfilesDefault"
        x: 186
        y: addButton.y + addButton.height + 18
        width: 160
        accessibleName: dialog.text(6, "Other applications")
        mdItems: dialog.defaultChoices()
        currentSelect: autoProfiles ? dialog.rowOf(autoProfiles.defaultProfile) + 1 : 0
        onValueChange: function (row) {
            autoProfiles.setDefaultProfile(row === 0 ? -1 : dialog.profiles[row - 1].number)
        }
    }
}
