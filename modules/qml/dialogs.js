.pragma library
.import "R3/macro/macroCode.js" as M

// The page's dialogs are made when first needed; until then what the page needs of them comes
// from the stores, read the way the dialog reads them.

// Makes a dialog on the page with these property values; a text table the page does not have
// (undefined) leaves the dialog its own.
function make(component, page, name, z, values) {
    var props = { objectName: name, z: z }
    for (var key in values) {
        if (values[key] !== undefined && values[key] !== null)
            props[key] = values[key]
    }
    var dialog = component.createObject(page, props)
    if (dialog === null)
        console.warn("quillon.ui: dialog", name, "could not be made:", component.errorString())
    return dialog
}

// The macro names the macro editor shows: the stored list without its unusable names, each
// once, at most 100 (the editor writes back the list it shows).
function macroNames(view) {
    return M.storedNames(view.getNameList(0))
}
