pragma ComponentBehavior: Bound
import QtQuick
import ".."

// The mouse picture in the middle of the page: the mouse seen from above with a numbered hotspot
// per button. A click on a hotspot opens the key-assignment dialog for that button.
Item {
    id: mousePage

    property bool isSide: false
    property int keyCount: 8
    property int selectKey: -1
    // Hotspot under the pointer (-1 none); highlighted like the selection.
    property int hoverKey: -1

    // The key table (KeyMatrix), which keeps the last button that clicks left from being
    // reassigned. Untyped: the page's KeyMatrix and this file's are the same file reached through
    // two imports, which the linter takes for two types.
    property var keyMatrix: null

    signal btnClick()
    // The dialog for button `index` opens: the page shows its mask.
    signal openDialog(int index)

    // Button images and where each label sits: 0 over the image's top-left corner, 1 right of the
    // image with tops aligned, 2 right of the image above its top edge.
    readonly property var hotspots: [
        { x: 370, y: 132, place: 0 },
        { x: 562, y: 132, place: 1 },
        { x: 512, y: 104, place: 2 },
        { x: 368, y: 316, place: 0 },
        { x: 368, y: 374, place: 0 },
        { x: 515, y: 295, place: 1 },
        { x: 515, y: 335, place: 1 },
        { x: 368, y: 229, place: 0 }
    ]

    function clickKey(k) {
        if (k < 0 || k >= keyCount || k >= hotspots.length)
            return
        selectKey = k
        // The last button that clicks left keeps its function.
        if (mousePage.keyMatrix && mousePage.keyMatrix.checkOneLeftKey()) {
            selectKey = -1
            return
        }
        btnClick()
        openDialog(k)
    }

    Image {
        id: front
        objectName: "mouseFront"
        x: Math.round((mousePage.width - width) / 2) - 12
        y: 0
        source: Theme.imageUrl("mouse", "MouseFront.png")
    }

    Repeater {
        model: mousePage.hotspots.length
        delegate: Item {
            id: hotspot
            required property int index
            readonly property var spot: mousePage.hotspots[index]
            readonly property bool lit: mousePage.selectKey === index || mousePage.hoverKey === index
            visible: index < mousePage.keyCount

            Image {
                id: buttonImage
                objectName: "mouseImage" + hotspot.index
                x: hotspot.spot.x
                y: hotspot.spot.y
                source: Theme.imageUrl("mouse", "Mouse" + hotspot.index + (hotspot.lit ? "S.png" : ".png"))
            }

            Rectangle {
                id: label
                objectName: "mouseLabel" + hotspot.index
                width: 48
                height: 24
                radius: 3
                x: hotspot.spot.place === 0 ? buttonImage.x : buttonImage.x + buttonImage.width
                y: hotspot.spot.place === 2 ? buttonImage.y - height : buttonImage.y
                color: hotspot.lit ? Theme.colorOrange : Theme.colorGray0
                border.color: hotspot.lit ? Theme.colorOrange : Theme.colorGray1
                Text {
                    anchors.centerIn: parent
                    text: hotspot.index + 1
                    color: Theme.fontColor
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontNormalSize
                    font.bold: true
                }
                MouseArea {
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onEntered: mousePage.hoverKey = hotspot.index
                    onExited: if (mousePage.hoverKey === hotspot.index) mousePage.hoverKey = -1
                    onClicked: mousePage.clickKey(hotspot.index)
                }
                Accessible.role: Accessible.Button
                Accessible.name: "Button " + (hotspot.index + 1)
                Accessible.onPressAction: mousePage.clickKey(hotspot.index)
            }
        }
    }
}
