.pragma library

// Named profiles as the name list stores them: the display name immediately followed by the
// profile number as one digit ("Team73" is "Team7", profile 3).

var sentinel = "loadervintor"
var maxRows = 6

// The stored list, without the marker the store adds to a one-item list.
function readerRule(list) {
    var items = []
    if (list && list.length !== undefined) {
        for (var i = 0; i < list.length; ++i)
            items.push(list[i])
    }
    if (items.length === 2 && String(items[1]) === sentinel)
        items.pop()
    return items
}

// { name, number } of one stored entry, or null when its last character is no profile number.
function splitEntry(entry) {
    if (entry === undefined || entry === null || typeof entry === "object")
        return null
    var text = String(entry)
    if (text.length < 1)
        return null
    var digit = text.charAt(text.length - 1)
    if (digit < "0" || digit > "9")
        return null
    var number = digit.charCodeAt(0) - 48
    if (number >= maxRows)
        return null
    return { name: text.slice(0, -1), number: number }
}

function entry(row) {
    return row.name + String(row.number)
}

// Rows from the stored list. Entries that cannot be attributed to a profile file of their own
// (no number, a number of the interface's range, one already taken) are left out, so that no
// row ever opens or overwrites another row's file. The standard profile (number 0) is always
// row 0 and carries standardName.
function parseRows(list, standardName) {
    var items = readerRule(list)
    var rows = []
    var used = {}
    for (var i = 0; i < items.length && rows.length < maxRows; ++i) {
        var row = splitEntry(items[i])
        if (row === null || used[row.number])
            continue
        used[row.number] = true
        rows.push(row)
    }
    var standard = -1
    for (var k = 0; k < rows.length; ++k) {
        if (rows[k].number === 0)
            standard = k
    }
    if (standard < 0) {
        if (rows.length === maxRows)
            rows.pop()
        rows.unshift({ name: "", number: 0 })
    } else if (standard > 0) {
        rows.unshift(rows.splice(standard, 1)[0])
    }
    rows[0].name = String(standardName)
    return rows
}

function entries(rows) {
    var out = []
    for (var i = 0; i < rows.length; ++i)
        out.push(entry(rows[i]))
    return out
}

function hasName(rows, name) {
    for (var i = 0; i < rows.length; ++i) {
        if (rows[i].name === name)
            return true
    }
    return false
}

// "profile_" + the smallest n (0 ... 11) no row is called.
function freeName(rows) {
    for (var n = 0; n < 12; ++n) {
        if (!hasName(rows, "profile_" + n))
            return "profile_" + n
    }
    return "profile_" + 12
}

// The smallest profile number no row uses, or -1.
function freeNumber(rows) {
    for (var n = 0; n < maxRows; ++n) {
        var taken = false
        for (var i = 0; i < rows.length; ++i) {
            if (rows[i].number === n)
                taken = true
        }
        if (!taken)
            return n
    }
    return -1
}
