pragma ComponentBehavior: Bound
import QtQuick
import ".."
import "keyFunctions.js" as K

// The function categories on the left of the dialog; the gun category only on gun mice.
Rectangle {
    id: list
    required property int category
    required property bool isGun
    // The dialog's language table.
    required property var texts
    signal chosen(int type)

    radius: 4
    color: Theme.colorBlack
    Column {
        x: 12
        y: 10
        spacing: 4
        Repeater {
            model: K.categories
            delegate: Item {
                id: categoryRow
                required property var modelData
                width: 156
                height: visible ? 30 : 0
                visible: !modelData.gunOnly || list.isGun
                readonly property bool current: list.category === modelData.type
                Rectangle {
                    anchors.fill: parent
                    radius: 3
                    color: categoryRow.current ? Theme.colorGray1 : "transparent"
                    Rectangle {
                        width: 3
                        height: parent.height
                        color: Theme.colorOrange
                        visible: categoryRow.current
                    }
                }
                RadioButton {
                    id: radio
                    objectName: "keyAssignCategory" + categoryRow.modelData.type
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    textValue: K.text(list.texts, categoryRow.modelData.text)
                    index: categoryRow.modelData.type
                    isSelect: list.category === categoryRow.modelData.type
                    onBtnClick: function (i) {
                        list.chosen(i)
                        radio.isSelect = Qt.binding(function () { return list.category === categoryRow.modelData.type })
                    }
                }
            }
        }
    }
}
