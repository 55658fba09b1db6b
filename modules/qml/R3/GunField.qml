import QtQuick
import ".."

// Frame around a 48 x 20 input.
Rectangle {
    width: 56
    height: 24
    radius: 3
    color: Theme.colorGray0
    border.color: enabled ? Theme.colorGray1 : "#262626"
}
