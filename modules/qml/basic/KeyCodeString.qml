import QtQuick

// Placeholder until the key-name vocabulary is built.
QtObject {
    property var keyCode: []
    property var keyCodeStr: []
    function keycodeTostr(keycode) { return "" }
    function strTokeycode(str) { return 0 }
}
