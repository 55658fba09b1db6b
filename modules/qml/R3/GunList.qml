pragma ComponentBehavior: Bound
import QtQuick
import ".."

// The six guns, each with badges of the slots using it; a click chooses the gun.
GunPanel {
    id: listPanel
    // Rows: gunName, gunImage, ...
    required property var guns
    // Rows in gun slots 1, 2, 3.
    required property var slotRows
    required property int currentGun
    // "Gun": the slots' name without their number.
    required property string slotName
    signal chosen(int row)

    Column {
        x: 6
        y: 34
        width: parent.width - 12
        spacing: 2
        Repeater {
            model: listPanel.guns
            delegate: Rectangle {
                id: row
                required property int index
                required property string gunName
                required property string gunImage
                objectName: "gunRow" + index
                width: parent.width
                height: 55
                radius: 3
                readonly property bool current: index === listPanel.currentGun
                color: current ? Qt.rgba(0.81, 0.24, 0, 0.35)
                               : (rowArea.containsMouse ? Theme.colorGray1 : "transparent")
                border.color: current ? Theme.colorOrange : "transparent"

                // Slots using this gun, as "1", "2", "3" badges.
                readonly property var slots: {
                    var out = new Array()
                    for (var k = 0; k < 3; ++k)
                        if (listPanel.slotRows[k] === index)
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
                    source: row.gunImage
                }
                Text {
                    x: 128
                    y: 8
                    width: parent.width - x - 4
                    text: row.gunName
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
                            id: badge
                            required property int modelData
                            width: 16
                            height: 16
                            radius: 8
                            color: Theme.colorOrange
                            Text {
                                anchors.centerIn: parent
                                text: badge.modelData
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
                    onClicked: listPanel.chosen(row.index)
                }

                Accessible.role: Accessible.ListItem
                Accessible.name: gunName
                Accessible.description: row.slots.map(function (k) { return listPanel.slotName + k }).join(", ")
                Accessible.selected: current
                Accessible.onPressAction: listPanel.chosen(row.index)
            }
        }
    }
}
