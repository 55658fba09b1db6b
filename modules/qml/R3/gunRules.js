.pragma library

// Arithmetic of the gun editor's controls: dot position <-> Y compensation, slider position <->
// fire period, and the clean-up of a typed number. (The records and the slots' choice are
// model/GunSlots'.)

// A row's fire period before its record is read.
var factoryValues = { gunPeriod: "10" }

// The red dot's top edge runs from dotTop to dotBottom; that travel spans Y 0 ... yMax.
var dotTop = 89
var dotBottom = 183
var yMax = 64
var timesMax = 255

// Y compensation of a dot at y.
function yFromDot(y) {
    var n = Number(y)
    if (!isFinite(n))
        n = dotTop
    n = Math.max(dotTop, Math.min(dotBottom, n))
    return Math.floor((n - dotTop) / (dotBottom - dotTop) * yMax)
}

function dotFromY(value) {
    var n = Number(value)
    if (!isFinite(n))
        n = 0
    n = Math.max(0, Math.min(yMax, n))
    return (dotBottom - dotTop) * n / yMax + dotTop
}

// Slider text for a knob at pixel offset x: the offset plus 1, then "MS".
function periodText(x) {
    var n = Math.floor(Number(x))
    return (isFinite(n) ? n + 1 : 1) + "MS"
}

// Period carried by a slider text: two digits when the text is longer than three characters
// ("42MS"), else one ("9MS").
function periodFromText(text) {
    var s = String(text)
    var n = parseInt(s.length > 3 ? s.substr(0, 2) : s.substr(0, 1), 10)
    return isNaN(n) ? 0 : n
}

// Knob ratio of a stored period on the 104 px slider (86 px of travel).
function periodRatio(period) {
    var n = Number(period)
    if (!isFinite(n))
        n = Number(factoryValues.gunPeriod)
    return (n - 5) / 86
}

// value as a whole number text within [min, max], or fallback when it is not a whole number.
function cleanNumber(value, min, max, fallback) {
    var s = (value === undefined || value === null) ? "" : String(value).trim()
    if (!/^[+-]?\d+$/.test(s))
        return String(fallback)
    return String(Math.max(min, Math.min(max, parseInt(s, 10))))
}
