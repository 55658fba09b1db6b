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
