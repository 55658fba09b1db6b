.pragma library

// Button functions as the key-assignment dialog offers them: the categories with the exact codes
// of every fixed choice (the model of the buttons labels them with the same texts). Texts are
// indexes into the dialog's language table (keyAssignmentLang).

// Function types (first code byte).
var TYPE_MOUSE = 0
var TYPE_FIRE = 1
var TYPE_COMBO = 2
var TYPE_MEDIA = 3
var TYPE_MACRO = 4
var TYPE_DPI = 5
var TYPE_WINDOWS = 6
var TYPE_SHORTCUT = 7
var TYPE_GUN = 8

var LEFT_BUTTON = 0xF0

// Fixed codes as eight hex digits, two per byte in order.
function hexCodes(text) {
    var out = []
    for (var i = 0; i < 8; i += 2)
        out.push(parseInt(text.substr(i, 2), 16))
    return out
}

function choice(text, hex) {
    return { text: text, codes: hexCodes(hex) }
}

// Categories in the order the dialog lists them. `choices` are the fixed functions; fire, key
// combination and macro are entered in the dialog instead.
var categories = [
    { type: TYPE_MOUSE, text: 0, choices: [
        choice(1, "0000F000"), choice(2, "0000F200"), choice(3, "0000F100"),
        choice(4, "0000F400"), choice(5, "0000F300"), choice(6, "00f01e02") ] },
    { type: TYPE_FIRE, text: 7, choices: [] },
    { type: TYPE_COMBO, text: 13, choices: [] },
    { type: TYPE_MEDIA, text: 14, choices: [
        choice(31, "03008301"), choice(32, "0300b500"), choice(33, "0300b600"),
        choice(34, "0300b700"), choice(35, "0300e200"), choice(36, "0300cd00"),
        choice(37, "0300e900"), choice(38, "0300ea00") ] },
    { type: TYPE_MACRO, text: 15, choices: [] },
    { type: TYPE_DPI, text: 20, choices: [
        choice(21, "05000100"), choice(22, "05000200"), choice(23, "05000300"),
        choice(30, "05000400") ] },
    { type: TYPE_WINDOWS, text: 24, choices: [
        choice(39, "06009401"), choice(40, "06002302"), choice(41, "06002102"),
        choice(42, "06042c1b"), choice(43, "06042c11"), choice(44, "0600e307"),
        choice(45, "0600e315") ] },
    { type: TYPE_SHORTCUT, text: 25, choices: [
        choice(46, "0700e011"), choice(47, "0700e01b"), choice(48, "0700e006"),
        choice(49, "0700e019"), choice(50, "0700e016"), choice(51, "0700e013"),
        choice(52, "0700e009"), choice(53, "0700e01c"), choice(54, "0700e01d"),
        choice(55, "0700e004") ] },
    { type: TYPE_GUN, text: 26, gunOnly: true, choices: [
        choice(27, "08000100"), choice(28, "08000200"), choice(29, "08000300") ] }
]

function categoryOf(type) {
    for (var i = 0; i < categories.length; ++i)
        if (categories[i].type === type)
            return categories[i]
    return null
}

// Text indexes of the macro play modes 0, 1, 2.
var playModeTexts = [17, 18, 19]
// Modifier keys E0H ... E7H are bits 0 ... 7 of a key combination.
var MODIFIER_FIRST = 0xE0
var MODIFIER_LAST = 0xE7

// One code byte from a stored value: an integer 0 ... 255 given as number or decimal text.
function byteOf(value) {
    if (typeof value === "number")
        return (Number.isInteger(value) && value >= 0 && value <= 255) ? value : -1
    if (typeof value === "string" && /^\s*\d{1,3}\s*$/.test(value)) {
        var n = parseInt(value, 10)
        return n <= 255 ? n : -1
    }
    return -1
}

function sameCodes(a, b) {
    return a[0] === b[0] && a[1] === b[1] && a[2] === b[2] && a[3] === b[3]
}

function text(lang, index) {
    var t = lang ? lang[index] : undefined
    return (t === undefined || t === null) ? "" : String(t)
}

// Whether a key combination can take a key: modifiers set their bit, other keys fill the first
// and then the second key slot; further keys are ignored. Returns the new state or null.
function addComboKey(state, usbCode) {
    if (usbCode >= MODIFIER_FIRST && usbCode <= MODIFIER_LAST) {
        var bit = 1 << (usbCode - MODIFIER_FIRST)
        if (state.bits & bit)
            return null
        return { bits: state.bits | bit, first: state.first, second: state.second }
    }
    if (state.first === 0)
        return { bits: state.bits, first: usbCode, second: state.second }
    if (state.second === 0 && usbCode !== state.first)
        return { bits: state.bits, first: state.first, second: usbCode }
    return null
}

// The fire rate shown on the rate slider: the knob offset plus one, in milliseconds.
function fireRateText(rate) {
    return rate + "ms"
}
