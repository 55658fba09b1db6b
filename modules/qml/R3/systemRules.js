.pragma library

// Pointer settings of the system setting dialog: slider positions in pixels (3 ... 337 on the
// 352 px sliders) and wheel lines (1 ... 100, or 1000 for one screen per notch).

var minPosition = 3
var maxPosition = 337
var screenLines = 1000

// Speed index 0 ... 10 of a slider position: the first i with position < thresholds[i];
// past the last threshold, 0.
function speedIndex(position, thresholds) {
    for (var i = 0; i < thresholds.length; ++i) {
        if (position < thresholds[i])
            return i
    }
    return 0
}

function toNumber(value) {
    if (value === undefined || value === null || typeof value === "object")
        return NaN
    var text = String(value).trim()
    return /^[+-]?\d+(\.\d+)?$/.test(text) ? Math.round(Number(text)) : NaN
}

// A stored slider position within the slider; NaN when it is no number at all.
function position(value) {
    var n = toNumber(value)
    return isNaN(n) ? NaN : Math.max(minPosition, Math.min(maxPosition, n))
}

// A stored wheel setting: 1000 (one screen) above 100, otherwise 1 ... 100; NaN when no number.
function scrollRate(value) {
    var n = toNumber(value)
    if (isNaN(n))
        return NaN
    return n > 100 ? screenLines : Math.max(1, n)
}

// The lines field's text once input ends: empty or below 1 reads "1", above 100 "100".
function linesText(text) {
    var n = toNumber(text)
    if (isNaN(n) || n < 1)
        return "1"
    return String(Math.min(100, n))
}
