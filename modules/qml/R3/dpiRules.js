.pragma library
.import "storedValues.js" as Stored

// Arithmetic of the DPI panel: knob position <-> DPI value, and the sanitising of values read
// from profiles and the global file (hand-edited or imported files may hold anything).

// Knob positions of a 176 px slider with a 12 px knob: 158 steps.
var minPos = 3
var maxPos = 161
var steps = maxPos - minPos

var factory = {
    dpiCount: 4,
    currentDpiCount: 4,
    minDPI: 200,
    maxDPI: 6000,
    sensorType: "3360",
    dpiBase: 50,
    dpiValueArray: [500, 1000, 1500, 2000, 3000, 4000, 5000, 6000]
}

function toInt(value, fallback) {
    return Stored.toInt(value, fallback)
}

function clamp(n, lo, hi) {
    return Stored.clamp(n, lo, hi)
}

// The DPI range and step: a range that is empty or reversed, or a step that is not positive,
// would divide by zero or never move, so the factory range and step stand in for them.
function range(minDPI, maxDPI, dpiBase) {
    var lo = toInt(minDPI, factory.minDPI)
    var hi = toInt(maxDPI, factory.maxDPI)
    if (lo < 0 || hi <= lo) {
        lo = factory.minDPI
        hi = factory.maxDPI
    }
    var base = toInt(dpiBase, factory.dpiBase)
    if (base <= 0)
        base = factory.dpiBase
    return { minDPI: lo, maxDPI: hi, dpiBase: base }
}

// DPI shown for a knob position: rounded down to the DPI step.
function posToDpi(pos, minDPI, maxDPI, dpiBase) {
    var v = (pos - minPos) * (maxDPI - minDPI) / steps + minDPI
    return Math.floor(v / dpiBase) * dpiBase
}

// Knob position for a DPI value. The +4 (one past the first position) makes the position's own
// DPI land in the value's step, so a stored value reads back unchanged.
function dpiToPos(value, minDPI, maxDPI) {
    var pos = Math.floor(steps * (value - minDPI) / (maxDPI - minDPI)) + minPos + 1
    return clamp(pos, minPos, maxPos)
}

// DPI shown for a loaded value: rounded down to the DPI step, within the range.
function loadedDpi(value, minDPI, maxDPI, dpiBase) {
    return clamp(Math.floor(value / dpiBase) * dpiBase, minDPI, maxDPI)
}

// Eight stage values from a stored list; missing or non-numeric entries take the factory value
// of their stage, negative ones 0 (the slider then sits at its bottom).
function stageValues(list) {
    var out = []
    for (var i = 0; i < 8; ++i) {
        var raw = (list && i < list.length) ? list[i] : undefined
        out.push(Math.max(0, toInt(raw, factory.dpiValueArray[i])))
    }
    return out
}
