.pragma library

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

// Below this many 10 ms units the delay fits the record's first byte (bit 7 marks a release, and
// 0x00 / 0x80 announce the long form, so the short form carries 1 ... 126).
var SHORT_LIMIT = 127

function isAction(row) {
    return row.type !== TYPE_DELAY
}

function isRelease(type) {
    return type === TYPE_KEY_UP || type === TYPE_MOUSE_UP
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

// The delay words after each action: [{ index, units }] in action order, units = null for the
// last action (whose trailing delays are dropped). Empty when nothing is encoded: no action, or
// the only action is the last row.
function actionWalk(rows) {
    var first = -1
    for (var i = 0; i < rows.length; ++i) {
        if (isAction(rows[i])) {
            first = i
            break
        }
    }
    if (first < 0 || first === rows.length - 1)
        return []
    var walk = []
    var current = first
    var ms = 0
    for (var j = first + 1; j < rows.length; ++j) {
        if (isAction(rows[j])) {
            // Whole 10 ms units, rounded: the delay editor allows any millisecond count.
            walk.push({ index: current, units: Math.round(ms / 10) })
            current = j
            ms = 0
        } else {
            ms += delayMs(rows[j].info)
        }
    }
    walk.push({ index: current, units: null })
    return walk
}

// Unit pair and value of a long delay: 20 ms steps below 100000 units, 50 ms below 300000,
// 100 ms above; the longest the 100 ms form carries (0xFFFF) is the ceiling.
function longForm(units) {
    if (units < 100000)
        return { unit: 1, value: Math.floor(units / 2) }
    if (units < 300000)
        return { unit: 2, value: Math.floor(units / 5) }
    return { unit: 3, value: Math.min(Math.floor(units / 10), 0xFFFF) }
}

// Length in bytes of the stream the rows would give (the repeat count included).
function recordCount(rows) {
    var walk = actionWalk(rows)
    if (walk.length === 0)
        return 2
    var n = 2 + 2
    for (var i = 0; i < walk.length; ++i) {
        n += 2
        if (walk[i].units !== null && walk[i].units >= SHORT_LIMIT)
            n += 4
    }
    return n
}

// The byte stream of the rows with repeat count `repeat`; keyCodeOf(name) gives a key's code
// (0 for an unknown name).
function deCode(rows, repeat, keyCodeOf) {
    var r = repeatCount(repeat)
    var out = [(r >> 8) & 0xFF, r & 0xFF]
    var walk = actionWalk(rows)
    if (walk.length === 0)
        return out
    for (var i = 0; i < walk.length; ++i) {
        var row = rows[walk[i].index]
        var release = isRelease(row.type) ? 0x80 : 0
        var code = Number(keyCodeOf(row.info)) & 0xFF
        var units = walk[i].units
        if (units === null || units < SHORT_LIMIT) {
            out.push(release | (units ? units : 1), code)
        } else {
            var lf = longForm(units)
            out.push(release, code, 0x00, lf.unit, (lf.value >> 8) & 0xFF, lf.value & 0xFF)
        }
    }
    out.push(0x00, 0x00)
    return out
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
