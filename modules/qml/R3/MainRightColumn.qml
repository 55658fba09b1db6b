import QtQuick

// The page's right column: the DPI stages above the lighting panel.
Column {
    readonly property alias dpiSetting: dpiSettingMain
    readonly property alias lightControl: lightControlMain

    x: 768
    y: 56
    spacing: 8

    DpiSetting {
        id: dpiSettingMain
        objectName: "dpiSettingMain"
        z: 1    // its open stage list covers the lighting panel
    }
    LightControl {
        id: lightControlMain
        objectName: "lightControlMain"
        dpiCount: dpiSettingMain.dpiCount
    }
}
