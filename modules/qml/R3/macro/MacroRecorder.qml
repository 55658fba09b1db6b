import QtQuick

// The macro editor's recording clock: ticks of 10 ms since the last recorded event, read from
// the wall clock so a busy GUI thread cannot stretch or shrink the recorded pauses.
Item {
    id: recorder

    property bool running: false
    property int count: 0
    property double countStart: 0

    function tick() {
        recorder.count = Math.max(0, Math.floor((Date.now() - recorder.countStart) / 10))
    }
    function restart() {
        recorder.countStart = Date.now()
        recorder.count = 0
    }
    function start() {
        recorder.restart()
        ticks.start()
        recorder.running = true
    }
    function stop() {
        ticks.stop()
        recorder.running = false
    }

    Timer {
        id: ticks
        interval: 10
        repeat: true
        onTriggered: recorder.tick()
    }
}
