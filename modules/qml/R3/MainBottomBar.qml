import QtQuick
import ".."
import "../common"

// The buttons along the bottom right of the page: Config, Reset, Save (red while unsaved).
Row {
    id: bar
    required property string configText
    required property string resetText
    required property string saveText
    required property bool unsaved
    signal configClicked()
    signal resetClicked()
    signal saveClicked()

    anchors.right: parent.right
    anchors.rightMargin: 24
    anchors.bottom: parent.bottom
    anchors.bottomMargin: 8
    spacing: 16

    TextButton {
        objectName: "mainConfigButton"
        textValue: bar.configText
        onClicked: bar.configClicked()
    }
    TextButton {
        objectName: "mainResetButton"
        textValue: bar.resetText
        onClicked: bar.resetClicked()
    }
    TextButton {
        objectName: "mainSaveButton"
        textValue: bar.saveText
        normalColor: bar.unsaved ? "#ff3030" : Theme.colorBlue
        hoverColor: bar.unsaved ? "#ff3030" : Theme.colorOrange
        Accessible.description: bar.unsaved ? "unsaved changes" : ""
        onClicked: bar.saveClicked()
    }
}
