.pragma library

// Numbers read from settings files: hand-edited or imported files may hold anything.

// An integer from a setting ("12", 12, "12.7"), or fallback when it is not a finite number.
function toInt(value, fallback) {
    if (value === "" || (typeof value !== "string" && typeof value !== "number"))
        return fallback
    var n = Number(value)
    return isFinite(n) ? Math.trunc(n) : fallback
}

function clamp(v, lo, hi) {
    return Math.max(lo, Math.min(hi, v))
}

// Whether a list read from a profile holds exactly these numbers, item for item: what storing
// them would leave as it is.
function sameNumbers(stored, values) {
    if (stored === undefined || stored === null || typeof stored === "string"
            || stored.length !== values.length)
        return false
    for (var i = 0; i < values.length; ++i) {
        if (toInt(stored[i], null) !== values[i] || Number(stored[i]) !== values[i])
            return false
    }
    return true
}
