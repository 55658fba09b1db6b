import QtQuick
import ".."
import "../common"

// The page's left column: the button list, the editor box (macro editor and, on mice with recoil
// functions, gun editor), the report rate and the system setting button.
Column {
    id: column
    // The mouse picture, whose button the list marks while the pointer is over a row.
    required property var mousePicture
    // The root page, which the button list asks for the gun slots and sends macros through.
    required property var page
    required property bool isGun
    // The key-assignment dialog is open: leaving a row keeps its button marked.
    required property bool keyAssignmentShown
    required property string editorText
    required property string macroEditorText
    required property string gunEditorText
    required property string reportRateText
    required property string systemSettingText
    readonly property alias keyMatrix: keyMatrixMain
    readonly property alias reportRate: reportRateMain
    signal keyClicked(int index)
    signal macroEditorClicked()
    signal gunEditorClicked()
    signal systemSettingClicked()
    signal reportRateSending(bool busy)

    x: 24
    y: 88
    width: 232
    spacing: 8

    KeyMatrix {
        id: keyMatrixMain
        objectName: "keyMatrixMain"
        buttons: session.profile.buttons
        mousePicture: column.mousePicture
        page: column.page
        onEnterBtn: function (index) { column.mousePicture.selectKey = index }
        onLeaveBtn: function (index) {
            if (!column.keyAssignmentShown)
                column.mousePicture.selectKey = -1
        }
        onClickBtn: function (index) { column.keyClicked(index) }
    }

    // Editor box: the macro editor and, on models with recoil functions, the gun editor.
    Rectangle {
        width: column.width
        height: column.isGun ? 100 : 76
        color: Theme.colorBlack
        Text {
            x: 8
            y: 2
            color: Theme.fontColor
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontNormalSize
            text: column.editorText
        }
        Column {
            x: 20
            y: 22
            spacing: 0
            Button {
                objectName: "macroEditorButton"
                textValue: column.macroEditorText
                onClicked: column.macroEditorClicked()
            }
            Button {
                objectName: "gunEditorButton"
                visible: column.isGun
                height: visible ? 38 : 0
                textValue: column.gunEditorText
                onClicked: column.gunEditorClicked()
            }
        }
    }

    ReportRate {
        id: reportRateMain
        objectName: "reportRateMain"
        label: column.reportRateText
        onSending: function (busy) { column.reportRateSending(busy) }
    }

    Button {
        objectName: "systemSettingButton"
        width: column.width
        height: 24
        textValue: column.systemSettingText
        onClicked: column.systemSettingClicked()
    }
}
