.pragma library

// Qt.callLater for the pages: runs f with the given arguments once control returns to the event
// loop. (The linter of this Qt cannot tell that Qt.callLater is a method.)
function later(f) {
    Qt.callLater.apply(Qt, arguments)
}
