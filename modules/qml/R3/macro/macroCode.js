.pragma library
.import modules.qml 1.0 as Wire

// Macro rows and the byte stream the mouse plays. A row is { type, info }: type 0 delay (info =
// milliseconds), 1 key press, 2 key release, 3 mouse-button press, 4 mouse-button release (info =
// key name). Files keep each row as "<type>,<info>".

var TYPE_DELAY = 0
var TYPE_KEY_DOWN = 1
var TYPE_KEY_UP = 2
var TYPE_MOUSE_DOWN = 3
var TYPE_MOUSE_UP = 4

// The mouse takes 128-byte images; new events are accepted only while the stream stays below this.
var MAX_STREAM = 126
var MAX_DELAY_MS = 65535
var MAX_REPEAT = 65535
var FIRST_MOUSE_CODE = 0xF0

function isAction(row) {
    return row.type !== TYPE_DELAY
}

// "1,A" -> { type: 1, info: "A" }; null for a string that names no known row type.
function parseEvent(text) {
    var s = (text === undefined || text === null) ? "" : String(text)
    var type = "01234".indexOf(s.charAt(0))
    if (s.length === 0 || type < 0)
        return null
    var info = s.substring(2)
    if (type === TYPE_DELAY)
        info = String(delayMs(info))
    return { type: type, info: info }
}

function eventString(row) {
    return row.type + "," + row.info
}

// Milliseconds of a delay row; text that is no number counts as 0. Recorded pauses may exceed
// what the editor accepts, so only absurd values are cut (the encoder clamps the rest).
var MAX_ROW_MS = 1000000000
function delayMs(info) {
    var text = String(info).trim()
    var n = Number(text)
    if (text === "" || !isFinite(n) || n < 0)
        return 0
    return Math.min(Math.floor(n), MAX_ROW_MS)
}

// Repeat count for the stream: integers 0 ... 65535, anything else 0.
function repeatCount(value) {
    var n = parseInt(String(value), 10)
    if (isNaN(n) || n < 0)
        return 0
    return Math.min(n, MAX_REPEAT)
}

// The image itself is built by the program's encoder (the singleton MacroStream, beside the
// other encoders of the wire); the rows go to it with their key codes.
function withCodes(rows, keyCodeOf) {
    var out = new Array()
    for (var i = 0; i < rows.length; ++i) {
        var row = rows[i]
        out.push({ type: row.type, info: String(row.info),
                   code: isAction(row) ? Number(keyCodeOf(row.info)) : 0 })
    }
    return out
}

// Length in bytes of the stream the rows would give (the repeat count included).
function recordCount(rows) {
    return Wire.MacroStream.length(withCodes(rows, function () { return 0 }))
}

// The byte stream of the rows with repeat count `repeat`; keyCodeOf(name) gives a key's code
// (0 for an unknown name).
function deCode(rows, repeat, keyCodeOf) {
    return Wire.MacroStream.encode(withCodes(rows, keyCodeOf), repeat)
}

// "Macro_" + the smallest n in 0 ... 99 that no name has; "" when all are taken.
function nextMacroName(names) {
    for (var n = 0; n < 100; ++n) {
        var name = "Macro_" + n
        if (names.indexOf(name) < 0)
            return name
    }
    return ""
}

// A macro name becomes a file name in the macro folder: refuse what cannot be one there (empty,
// "." and "..", path separators, control characters).
function isUsableName(name) {
    if (name === "" || name === "." || name === "..")
        return false
    for (var i = 0; i < name.length; ++i) {
        var c = name.charCodeAt(i)
        if (c < 0x20 || c === 0x7F || name[i] === "/" || name[i] === "\\")
            return false
    }
    return true
}

// The row type of a recorded press or release of a key or a mouse button.
function eventType(isMouse, isDown) {
    if (isMouse)
        return isDown ? TYPE_MOUSE_DOWN : TYPE_MOUSE_UP
    return isDown ? TYPE_KEY_DOWN : TYPE_KEY_UP
}

// A stored macro is its rows, then its repeat count: the rows that parse.
function storedRows(stored) {
    var list = new Array()
    for (var i = 0; i < stored.length - 1; ++i) {
        var row = parseEvent(stored[i])
        if (row)
            list.push(row)
    }
    return list
}

// The Times field's text for a stored repeat count: "1" when it is no number.
function storedTimes(value) {
    var n = parseInt(String(value), 10)
    return isNaN(n) ? "1" : String(Math.max(0, Math.min(n, MAX_REPEAT)))
}

// The names of the stored list the editor shows: each once, at most 100, none that cannot be a
// file of the macro folder, and without the marker an empty stored list carries.
function storedNames(stored) {
    var list = new Array()
    for (var i = 0; stored && i < stored.length; ++i)
        list.push(String(stored[i]))
    if (list.length === 2 && list[1] === "loadervintor")
        list.pop()
    var out = new Array()
    for (var j = 0; j < list.length && out.length < 100; ++j) {
        // A hand-edited list may name a macro twice, or name no file of the macro folder.
        if (out.indexOf(list[j]) < 0 && isUsableName(list[j]))
            out.push(list[j])
    }
    return out
}

// The delay field's text as a stored delay: whole milliseconds up to MAX_DELAY_MS, "" otherwise.
function delayText(text) {
    var s = String(text).trim()
    if (!/^\d+$/.test(s) || Number(s) > MAX_DELAY_MS)
        return ""
    return String(Number(s))
}
