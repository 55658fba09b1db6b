import QtQuick

// Placeholder until the shared button is built.
Item {
    width: 192
    height: 38
    property string textValue
    signal clicked()
}
