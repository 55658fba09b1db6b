import QtQuick

// Placeholder until the panel is built; main.qml already places it.
Item {
    width: 232
    height: 296
    property bool isSave: false
    property var keyMatrixLang: ["Key", "Key Setting", "Reset", "", ""]
    property ListModel modKeys: ListModel {
        function saveData() {}
    }
    property ListModel modKeys_tmp: ListModel {}
    signal enterBtn(int index)
    signal leaveBtn(int index)
    signal clickBtn(int index)
    function init(isSendData, isRecovery) {}
    function checkOneLeftKey() { return false }
}
