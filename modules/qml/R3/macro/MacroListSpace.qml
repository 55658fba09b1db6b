import QtQuick

// The free space below the rows of a macro editor list (the list's footer), reporting presses
// with where they were. Its own file: Qt 6.4's ListView makes its footer outside the context of
// a file that binds its inline components, and refuses to.
Item {
    id: space

    signal pressedAt(int button, Item item, real x, real y)

    MouseArea {
        id: area
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: function (mouse) { space.pressedAt(mouse.button, area, mouse.x, mouse.y) }
    }
}
