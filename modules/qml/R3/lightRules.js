.pragma library
.import "storedValues.js" as Stored

// Arithmetic and tables of the lighting panel: the hue bar (colour <-> position), the effect
// list of each model variant, the panel state of each effect and the colour-block visibility.

var factoryColors = ["#ff0000", "#00ff00", "#0000ff", "#ff00ff", "#00ffff", "#ff7f00",
                     "#6000ff", "#ffffff", "#ff0000", "#00ff00", "#0000ff", "#ff00ff"]
var factoryFixColor = "#ff0000"
var factoryEffect = 1
var factorySpeed = 0
var factoryBrightness = 4

function toInt(value, fallback) {
    return Stored.toInt(value, fallback)
}

function clamp(n, lo, hi) {
    return Stored.clamp(n, lo, hi)
}

function hex2(n) {
    var t = clamp(n, 0, 255).toString(16)
    return t.length < 2 ? "0" + t : t
}

function rgbHex(r, g, b) {
    return "#" + hex2(r) + hex2(g) + hex2(b)
}

// [r, g, b] of "#rrggbb".
function rgbOf(color) {
    var t = String(color)
    return [parseInt(t.substr(1, 2), 16), parseInt(t.substr(3, 2), 16), parseInt(t.substr(5, 2), 16)]
}

// One colour component read from a profile: out of range clamps, anything else falls back.
function component(value, fallback) {
    return clamp(toInt(value, fallback), 0, 255)
}

// Colour i (0-based) of a stored R, G, B list; fallback gives the whole colour when one of its
// three numbers is missing or not a number.
function colorFromList(list, i, fallback) {
    var fb = rgbOf(fallback)
    var rgb = []
    for (var c = 0; c < 3; ++c) {
        var at = 3 * i + c
        var raw = (list && at < list.length) ? list[at] : undefined
        if (toInt(raw, null) === null)
            return fallback
        rgb.push(component(raw, fb[c]))
    }
    return rgbHex(rgb[0], rgb[1], rgb[2])
}

// --- Hue bar -----------------------------------------------------------------------------
// p is the position of a handle's centre, counted from the bar's left edge + 1.

function colorAt(p, barWidth) {
    var P = Math.floor((barWidth - 2) / 6)
    p = Math.max(0, Math.floor(p))
    var k = Math.floor(p / P)
    if (k > 5)
        return p > barWidth - 3 ? "#ffffff" : "#ff0000"
    var s = Math.floor((p - k * P) * 255 / P)
    switch (k) {
    case 0: return rgbHex(255, s, 0)
    case 1: return rgbHex(255 - s, 255, 0)
    case 2: return rgbHex(0, 255, s)
    case 3: return rgbHex(0, 255 - s, 255)
    case 4: return rgbHex(s, 0, 255)
    default: return rgbHex(255, 0, 255 - s)
    }
}

// Integer offset of a colour on the bar (inverse of colorAt); colours off the hue circle sit
// at the left end, white at the right end.
function offsetOf(color, barWidth) {
    var D = (barWidth - 2) / 6
    var V = D / 256
    var c = rgbOf(color)
    var R = c[0], G = c[1], B = c[2]
    var off
    if (R === 255 && B === 0)
        off = V * G
    else if (R === 0 && B === 255)
        off = 3 * D + V * (255 - G)
    else if (G === 255 && B === 0)
        off = D + V * (255 - R)
    else if (G === 0 && B === 255)
        off = 4 * D + V * R
    else if (R === 0 && G === 255)
        off = 2 * D + V * B
    else if (R === 255 && G === 0)
        off = 5 * D + V * (255 - B)
    else if (R === 255 && G === 255 && B === 255)
        off = barWidth - 2
    else
        off = 0
    return Math.floor(off)
}

// --- Effect list ---------------------------------------------------------------------------

function effectNames(lang, isColorful, is55328, is571) {
    var t = function (i) { return (lang && i < lang.length && lang[i] !== undefined) ? String(lang[i]) : "" }
    var names = []
    var i
    if (is571) {
        // The 27 effects of these models replace the whole list.
        for (i = 16; i <= 42; ++i)
            names.push(t(i))
        return names
    }
    for (i = 1; i <= 4; ++i)
        names.push(t(i))
    if (isColorful)
        for (i = 8; i <= 14; ++i)
            names.push(t(i))
    if (is55328)
        names.push(t(15))
    return names
}

// --- Panel states --------------------------------------------------------------------------
// Each state: speed / brightness row shown (null = leave as it is), slider values to set on
// selection (null = leave), colour area shown (null = leave), and for is571 models whether the
// twelve blocks or the fixed colour are shown.

var singleColor571 = [1, 4, 9, 12, 15, 18, 20, 24]
var brightness571 = [1, 2, 3, 7, 8, 9, 10, 11, 18, 19, 20, 21, 22, 23, 24, 25, 26]
var speed571 = [4, 5, 6, 7, 8, 20, 21, 22, 23]
var masked571 = [0, 7, 8, 23]

// entry: [speed row, brightness row, set speed, set brightness, colour on selection, colour on load]
// "55328" in a cell picks between the is55328 value and the other one.
var table = [
    [false, true, null, 4, true, true],
    [true, false, 0, null, true, true],
    [true, false, 0, null, false, false],
    [false, false, null, 0, false, false],
    ["55328", "55328", "55328", "55328", false, false],
    [true, true, 0, 4, null, true],
    [false, false, 0, 4, null, true],
    [false, true, null, 4, null, true],
    [true, true, 0, 4, null, true],
    [true, true, 0, 4, false, true],
    [true, true, 0, 4, false, true]
]

function panelState(entry, is55328, is571, onSelection) {
    if (is571) {
        var single = singleColor571.indexOf(entry) >= 0
        return {
            speedRow: speed571.indexOf(entry) >= 0,
            brightnessRow: brightness571.indexOf(entry) >= 0,
            setSpeed: onSelection ? 4 : null,
            setBrightness: onSelection ? 4 : null,
            colorArea: masked571.indexOf(entry) < 0,
            colorBlock: !single,
            selectFixed: single,
            selectFirst: !single
        }
    }
    if (entry < 0 || entry >= table.length)
        return { speedRow: null, brightnessRow: null, setSpeed: null, setBrightness: null,
                 colorArea: onSelection ? null : true, colorBlock: null, selectFixed: false,
                 selectFirst: false }
    var row = table[entry]
    var state = {
        speedRow: row[0], brightnessRow: row[1], setSpeed: row[2], setBrightness: row[3],
        colorArea: onSelection ? row[4] : row[5], colorBlock: null, selectFixed: false,
        selectFirst: onSelection
    }
    if (row[0] === "55328") {
        state.speedRow = is55328
        state.brightnessRow = !is55328
        state.setSpeed = is55328 ? 0 : null
        state.setBrightness = is55328 ? null : 4
    }
    if (!onSelection) {
        state.setSpeed = null
        state.setBrightness = null
        if (entry >= 8) {
            state.speedRow = null
            state.brightnessRow = null
        }
    }
    return state
}

function isSingleColor571(entry) {
    return singleColor571.indexOf(entry) >= 0
}

// Whether colour block k (1 ... 12) is shown.
function blockVisible(k, m) {
    if (m.is571)
        return m.is571ColorBlock
    if (k > 8)
        return false
    if (m.is55328 && (k === 8 || (k >= 2 && k <= 7 && m.effect !== 4)))
        return false
    return m.dpiCount >= k || m.isColorful
}

// Panel height for the visibility of the two slider rows.
function panelHeight(speedRow, brightnessRow) {
    if (speedRow && brightnessRow)
        return 264
    if (!speedRow && !brightnessRow)
        return 176
    return 224
}
