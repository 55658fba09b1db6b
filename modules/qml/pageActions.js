.pragma library

// The actions that span the panels, each written as the sequence of steps it takes. The order of
// the calls is the order of the commands the mouse gets.
// page: the root page (main.qml), whose `panels` names the panels on screen and whose functions
// make the dialogs when first needed; view: the controller (ui_View); session: the mouse's session.

// Another profile becomes the current one: remembered, shown and sent whole.
function changeProfile(page, view, session, number) {
    if (number === page.currentProfileNo)
        return
    page.controlUIEnable(false)
    session.setActiveProfile(number)
    view.setGlobalData("mouse/profileNo", number)
    view.setCurrentProfile(number)
    sendProfile(page, view)
    page.controlUIEnable(true)
}

// The panels read the current profile again and send all of it to the mouse. Whatever was
// unsaved belonged to what the panels showed before, so nothing is left unsaved.
function sendProfile(page, view) {
    var p = page.panels
    forgetUnsaved(p)
    sendPanels(page, p)
    if (page.isGun)
        resetKeyMatrix(view)
}

// A profile file was replaced by an import: when it is the current one, show and send it.
function profileReplaced(page, view, number) {
    if (number !== page.currentProfileNo)
        return
    page.controlUIEnable(false)
    sendProfile(page, view)
    page.controlUIEnable(true)
}

// Every panel with unsaved changes goes to the profile and the mouse: keys, DPI, lighting.
function saveAll(page) {
    if (!page.unsaved)
        return
    var p = page.panels
    page.controlUIEnable(false)
    if (p.keyMatrix.isSave) {
        p.keyMatrix.isSave = false
        p.keyMatrix.sendKeys()
    }
    if (p.dpi.isSave) {
        p.dpi.isSave = false
        p.dpi.saveData(true)
    }
    if (p.light.isSave) {
        p.light.isSave = false
        p.light.saveData(true, 0)
    }
    page.controlUIEnable(true)
}

// The current profile goes back to the factory settings, on disk and in the mouse.
function factoryReset(page, view) {
    var p = page.panels
    page.controlUIEnable(false)
    page.closeDialog()
    forgetUnsaved(p)
    view.resetProfile(page.currentProfileNo)
    sendPanels(page, p)
    if (page.isGun)
        resetKeyMatrix(view)
    view.mouseSetCurrentDPI(2)
    page.currentDPIStage = 1
    page.gunControl().resetData()
    page.controlUIEnable(true)
}

function forgetUnsaved(p) {
    p.keyMatrix.isSave = false
    p.dpi.isSave = false
    p.light.isSave = false
}

// Each panel reads the current profile and sends it: keys, report rate, DPI, lighting, pointer.
function sendPanels(page, p) {
    p.keyMatrix.init(true, false)
    p.reportRate.init(true)
    p.dpi.init(true, false)
    p.light.init(true, false)
    page.systemSetting().init(true, false)
}

function resetKeyMatrix(view) {
    view.mouseSwitchKeyMatrix(1)
    view.mouseResetKeyMatrix()
}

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
    if (keys.length > 0 || matrix.isSave)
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
