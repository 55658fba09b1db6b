pragma ComponentBehavior: Bound
import QtQuick
import ".."
import "gunRules.js" as Rules

// The Y compensation of the gun on show: a red dot dragged on the target, or typed in; X is shown
// but fixed.
GunPanel {
    id: aimPanel
    required property var texts
    // Presses here end the editor's other inputs.
    signal pressed()
    // The Y compensation was set (dot released or typed), as text.
    signal compensationChosen(string value)

    function lang(i) {
        var t = aimPanel.texts ? aimPanel.texts[i] : undefined
        return (t === undefined || t === null) ? "" : String(t)
    }
    function show(xValue, yValue) {
        yInput.textValue = yValue
        xInput.textValue = xValue
        placeDot(yValue)
    }
    function placeDot(value) {
        dot.y = Rules.dotFromY(value)
        dot.syncValue()
    }
    function closeFocus() {
        yInput.closeFocus()
    }
    function dotReleased() {
        var value = String(Rules.yFromDot(dot.y))
        yInput.textValue = value
        aimPanel.compensationChosen(value)
    }
    function yEntered() {
        var value = Rules.cleanNumber(yInput.textValue, 0, Rules.yMax, 0)
        yInput.textValue = value
        placeDot(value)
        aimPanel.compensationChosen(value)
    }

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
                aimPanel.pressed()
                placeTo(value)
            }
            function placeTo(v) {
                y = Rules.dotFromY(Math.round(Number(v) || 0))
                aimPanel.dotReleased()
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
                onPressed: aimPanel.pressed()
                onReleased: { aimPanel.dotReleased(); dot.syncValue() }
                onCanceled: { aimPanel.dotReleased(); dot.syncValue() }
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
        GunLabel { text: aimPanel.lang(4); width: 88; opacity: 0.5 }
        GunField {
            RectInput {
                id: xInput
                objectName: "gunX"
                anchors.centerIn: parent
                enabled: false
                maxValue: Rules.yMax
                accessibleName: aimPanel.lang(4)
                fontColor: Theme.colorGray2
            }
        }
        GunLabel { text: aimPanel.lang(5); width: 88 }
        GunField {
            RectInput {
                id: yInput
                objectName: "gunY"
                anchors.centerIn: parent
                maxValue: Rules.yMax
                accessibleName: aimPanel.lang(5)
                onEndInputSignal: aimPanel.yEntered()
            }
        }
    }
}
