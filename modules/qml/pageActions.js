.pragma library

// The macro re-binding across the key list and the key-assignment dialog, each written as the
// sequence of steps it takes. The order of the calls is the order of the commands the mouse gets.
// page: the root page (main.qml), whose `panels` names the panels on screen; view: the
// controller (ui_View).

// Keys that carry a macro: first code 4, the macro slot in the third code, the name bound
// in the profile as mouseMacroKey/<slot>.
function keysWithMacro(page, view, name) {
    var found = []
    var keys = page.panels.keyMatrix.modKeys
    for (var k = 0; k < keys.count; ++k) {
        var entry = keys.get(k)
        if (entry.keyCode0 === 4
                && String(view.getData("mouseMacroKey/" + entry.keyCode2, false)) === name)
            found.push(k)
    }
    return found
}

// Macro slots whose macro is `name` in the current profile: those of the buttons that carry
// a macro in the key list or in the stored matrix (which the mouse holds while the list has
// unsaved edits).
function slotsWithMacro(page, view, name) {
    var found = []
    var keys = page.panels.keyMatrix.modKeys
    for (var k = 0; k < keys.count; ++k) {
        var entry = keys.get(k)
        var stored = view.mouseGetKeydefine(k, false)
        var slots = []
        if (entry.keyCode0 === 4)
            slots.push(entry.keyCode2)
        if (stored && stored.length === 4 && Number(stored[0]) === 4)
            slots.push(Number(stored[2]))
        for (var i = 0; i < slots.length; ++i) {
            if (found.indexOf(slots[i]) < 0
                    && String(view.getData("mouseMacroKey/" + slots[i], false)) === name)
                found.push(slots[i])
        }
    }
    return found
}

// The store has already given the buttons that carried the macro their factory function in
// every profile file: the key list follows, and the mouse gets the stored matrix (unsaved
// edits of other buttons stay unsaved).
function macroDeleted(page, view, name) {
    var matrix = page.panels.keyMatrix
    var keys = keysWithMacro(page, view, name)
    for (var i = 0; i < keys.length; ++i) {
        var k = keys[i]
        var factory = matrix.modKeys_tmp.get(k)
        matrix.modKeys.set(k, { keyCode0: factory.keyCode0, keyCode1: factory.keyCode1,
                                keyCode2: factory.keyCode2, keyCode3: factory.keyCode3,
                                keyText: factory.keyText })
    }
    if (keys.length > 0 || matrix.needsSave)
        matrix.sendStored()
    // The stored entries changed too: what is left unsaved is what still differs.
    matrix.edited()
    if (page.keyAssignmentMain)
        page.keyAssignmentMain.macroDeleted(name)
}

// The store has rebound every profile (view.renameMacro): only the labels follow.
function macroRenamed(page, view, oldName, newName) {
    var keys = keysWithMacro(page, view, newName)
    for (var i = 0; i < keys.length; ++i)
        page.panels.keyMatrix.modKeys.setProperty(keys[i], "keyText", newName)
    if (page.keyAssignmentMain)
        page.keyAssignmentMain.macroRenamed(oldName, newName)
}

// A macro's actions changed: every slot that plays it gets the new image.
function macroChanged(page, view, name) {
    var slots = slotsWithMacro(page, view, name)
    for (var i = 0; i < slots.length; ++i)
        page.sendMacro(slots[i], name)
}
