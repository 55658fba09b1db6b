.pragma library

// Arithmetic of the gun editor: dot position <-> Y compensation, slider position <-> fire
// period, and the clean-up of gun records and slot choices read from files that may have been
// edited by hand.

var gunFolder = "qrc:/gun/modules/img/skin1/gun/"

// The six guns in row order; a row's position is its record name in the gun data file.
var factoryGuns = [
    { gunName: "M416", gunImage: gunFolder + "M416.png" },
    { gunName: "AKM", gunImage: gunFolder + "AKM.png" },
    { gunName: "M16A4", gunImage: gunFolder + "M16A4.png" },
    { gunName: "SCAR-L", gunImage: gunFolder + "SCAR-L.png" },
    { gunName: "UNP9", gunImage: gunFolder + "UNP9.png" },
    { gunName: "Thomson", gunImage: gunFolder + "Thomson.png" }
]
var gunCount = factoryGuns.length
// Values of a row before its record is read.
var factoryValues = { gunKey: "L-Click", gunPeriod: "10", gunX: "0", gunY: "10", gunTimes: "0" }
// Slot choices and the values the factory reset gives the first three rows.
var factorySlots = [0, 1, 2]
var resetY = [5, 7, 8]
var resetPeriod = 9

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

function cleanText(value, fallback) {
    if (value === undefined || value === null)
        return fallback
    var s = String(value).trim()
    return s === "" ? fallback : s
}

// Roles of row `row` from a stored record [name, trigger, period, X, Y, shots]; anything
// missing, damaged or out of range keeps the row's factory value.
function rowFromRecord(row, record) {
    var r = (record && typeof record.length === "number") ? record : []
    return {
        gunName: cleanText(r[0], factoryGuns[row].gunName),
        gunKey: cleanText(r[1], factoryValues.gunKey),
        gunPeriod: cleanNumber(r[2], 1, 99, factoryValues.gunPeriod),
        gunX: cleanNumber(r[3], 0, yMax, factoryValues.gunX),
        gunY: cleanNumber(r[4], 0, yMax, factoryValues.gunY),
        gunTimes: cleanNumber(r[5], 0, timesMax, factoryValues.gunTimes)
    }
}

// The record stored for a row: its six roles in file order.
function recordOf(gun) {
    return [gun.gunName, gun.gunKey, gun.gunPeriod, gun.gunX, gun.gunY, gun.gunTimes]
}

// Rows of the three slots from the stored choice: a list, or a "a, b, c" text (a one-item list
// comes back as plain text); a damaged entry keeps its factory row.
function slotRows(value) {
    var items = []
    if (value !== undefined && value !== null) {
        if (typeof value === "object" && typeof value.length === "number")
            items = value
        else
            items = String(value).split(",")
    }
    var rows = []
    for (var k = 0; k < factorySlots.length; ++k) {
        var n = Number(cleanNumber(items[k], -1, gunCount, -1))
        rows.push(n >= 0 && n < gunCount ? n : factorySlots[k])
    }
    return rows
}

function toInt(text, fallback) {
    var n = parseInt(text, 10)
    return isNaN(n) ? fallback : n
}
