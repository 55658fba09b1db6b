import QtQuick
import ".."

// The dark mask under an open dialog: it moves the window like the page, and tells of a press
// on it (the page takes the input focus from the dialogs).
Rectangle {
    id: mask
    signal grabbed()

    anchors.fill: parent
    color: Theme.maskColor

    WindowDragArea {
        onGrabbed: mask.grabbed()
    }
}
