import QtQuick

// When the page is busy and holds its input: for a while after it is shown (the panels appear
// once the first such period has ended), and while an operation sends. Traces its timing
// (quillon.ui debug): the frames that show the power-on logo and the panels, and how long the
// page went without processing events while it was busy.
Item {
    id: state
    required property var category
    // The page is shown.
    required property bool shown
    property bool busy: false
    property bool powerOnDone: false
    property int tracedFrames: 0

    // Busy for interval ms (1000 unless given).
    function protect(interval) {
        busy = true
        ui_View.setEnabled(false)
        protectTimer.interval = (interval === undefined) ? 1000 : interval
        protectTimer.restart()
    }
    function enable(isEnable) {
        busy = !isEnable
        ui_View.setEnabled(isEnable)
    }

    Timer {
        id: protectTimer
        repeat: false
        onTriggered: {
            ui_View.setEnabled(true)
            state.busy = false
            state.powerOnDone = true
        }
    }

    Connections {
        target: state.Window.window
        enabled: state.shown && state.tracedFrames < 2
        function onAfterRendering() {
            if (state.tracedFrames === 0) {
                state.tracedFrames = 1
                console.debug(state.category, "frame: power-on logo")
            } else if (state.powerOnDone) {
                state.tracedFrames = 2
                console.debug(state.category, "frame: panels")
            }
        }
    }
    onBusyChanged: {
        if (busy) {
            heartbeat.last = Date.now()
            heartbeat.longest = 0
            console.debug(state.category, "busy: on")
        } else {
            heartbeat.beat()
            console.debug(state.category, "busy: off; longest stall " + heartbeat.longest + " ms")
        }
    }
    Timer {
        id: heartbeat
        property double last: 0
        property double longest: 0
        function beat() {
            var now = Date.now()
            longest = Math.max(longest, now - last - interval)
            last = now
        }
        interval: 10
        repeat: true
        running: state.busy
        onTriggered: beat()
    }
}
