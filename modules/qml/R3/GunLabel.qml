import QtQuick
import ".."

Text {
    color: Theme.fontColor
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontNormalSize
    elide: Text.ElideRight
}
