import QtQuick
import ".."

// A label on the left and the row's field beside it.
Row {
    property alias label: labelText.text
    spacing: 12
    height: 28
    Text {
        id: labelText
        width: 72
        height: parent.height
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        color: Theme.colorGray3
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontNormalSize
    }
}
