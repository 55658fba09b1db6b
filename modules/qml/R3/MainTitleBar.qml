import QtQuick
import ".."
import "../basic"

// The window's title bar: logo, the profile list, help with its menu, minimise and close.
Item {
    id: bar
    // The profile dialog, whose rows the list shows and which makes a picked row current.
    required property var profiles
    required property int currentProfileNo
    // The bar is shown; the help menu can be open without it.
    required property bool shown
    required property string url
    readonly property alias profileList: list
    readonly property alias helpMenu: menu
    // Help was pressed: the page closes its menus before the help menu opens.
    signal helpPressed()

    height: 48

    Item {
        anchors.fill: parent
        visible: bar.shown
        Image {
            source: "qrc:/modules/img/titleBar.png"
        }
        Image {
            x: 20
            y: 8
            source: "qrc:/modules/img/titleLogo.png"
        }
        DropDownList {
            id: list
            objectName: "profileList"
            x: 920 - 8 - width
            y: 16
            width: 144
            accessibleName: "Profile"
            mdItems: bar.profiles.profileDataModel0
            currentSelect: shownRow()
            // The list always shows the row of the current profile: a pick makes the picked row
            // current for a moment (which replaces this binding); the binding is restored once
            // the pick is handled, whether the profile changed or not.
            // Read again whenever the rows change (revision counts the changes).
            function shownRow() {
                var rows = bar.profiles.profileDataModel0
                return rows.revision >= 0 ? Math.max(0, rows.rowOfProfile(bar.currentProfileNo)) : 0
            }
            // The list reports a choice from its closing animation; the profile change runs
            // after that animation step, so the page's animations and timers go on during it.
            onValueChange: function (index) { Qt.callLater(activate, index) }
            function activate(index) {
                bar.profiles.activateRow(index)
                currentSelect = Qt.binding(shownRow)
            }
        }
        Row {
            x: 920
            y: 16
            spacing: 8
            TitleButton {
                objectName: "helpButton"
                Accessible.name: "Help"
                normal: Theme.imageUrl("index", "help.png")
                hover: Theme.imageUrl("index", "helpHover.png")
                onClicked: {
                    var open = menu.isOpen
                    bar.helpPressed()
                    if (!open)
                        menu.openMenu()
                }
            }
            TitleButton {
                objectName: "minimizeButton"
                Accessible.name: "Minimize"
                normal: Theme.imageUrl("index", "minimize.png")
                hover: Theme.imageUrl("index", "minimizeHover.png")
                onClicked: ui_Ctl.onMinimize()
            }
            TitleButton {
                objectName: "closeButton"
                Accessible.name: "Close"
                normal: Theme.imageUrl("index", "close.png")
                hover: Theme.imageUrl("index", "closeHover.png")
                onClicked: ui_Ctl.onClose()
            }
        }
    }

    PopupMenu {
        id: menu
        objectName: "helpMenu"
        x: bar.width - 300
        y: 30
        z: 40
        width: 200
        items: [bar.url, "verison:1.0"]
        onItemClicked: function (index) {
            if (index === 0)
                Qt.openUrlExternally(bar.url)
        }
    }

    component TitleButton: Image {
        property url normal
        property url hover
        signal clicked()
        source: area.containsMouse ? hover : normal
        Accessible.role: Accessible.Button
        Accessible.onPressAction: clicked()
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            onClicked: parent.clicked()
        }
    }
}
