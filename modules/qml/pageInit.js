.pragma library

// What the page reads when it is first shown: the mouse's family, the global settings and the
// texts in the chosen language.

// Settings arrive as INI text: "true"/"false", numbers as strings.
function toBool(value, fallback) {
    if (value === undefined || value === null)
        return fallback
    if (typeof value === "boolean")
        return value
    var text = String(value).toLowerCase()
    return !(text === "" || text === "0" || text === "false")
}
function toText(value, fallback) {
    return (value === undefined || value === null) ? fallback : String(value)
}
// A whole number within [low, high] from stored text, else fallback.
function toInt(value, low, high, fallback) {
    if (value === undefined || value === null || String(value).trim() === "")
        return fallback
    var n = Number(value)
    return (Number.isInteger(n) && n >= low && n <= high) ? n : fallback
}

// The family and the global settings onto the page; a missing or unreadable value keeps the
// page's own.
function readGlobals(page, view, mouse) {
    page.isColorful = toBool(view.getGlobalData("mouse/isColorful"), page.isColorful)
    page.icType = toText(view.getGlobalData("mouse/icType"), page.icType)
    page.is55328 = toBool(view.getGlobalData("mouse/is55328"), page.is55328)
    page.is571 = toBool(view.getGlobalData("mouse/is571"), page.is571)
    page.isGun = toBool(view.getGlobalData("mouse/isGun"), page.isGun)
    mouse.keyCount = toInt(view.getGlobalData("mouse/keyCount"), 1, 8, 8)
    page.language = toText(view.getGlobalData("common/language"), page.language)
    page.url = toText(view.getGlobalData("common/url"), page.url)
}

// The texts of the page (p: the page, its panels, the profile dialog, the key names) and of the
// dialogs in the page's language.
function readTexts(view, session, p) {
    var language = p.page.language
    p.page.mainLang = view.getLangStrings("main", language)
    p.keyMatrix.keyMatrixLang = view.getLangStrings("keyMatrix", language)
    p.dpi.dpiSettingLang = view.getLangStrings("dpiSetting", language)
    p.light.lightControlLang = view.getLangStrings("lightControl", language)
    p.profile.profileLang = view.getLangStrings("profile", language)
    p.profile.autoProfilesText = view.getLangStrings("autoProfile", language)[1] || "Automatic profiles"
    var dialogs = {}
    for (var name of ["keyAssigment", "macroEditor", "systemSetting", "gunControl"])
        dialogs[name] = view.getLangStrings(name, language)
    p.page.dialogLang = dialogs
    p.keyNames.keyCodeStr = view.getLangStrings("keyCode", language)
    session.profile.buttons.setTexts(dialogs.keyAssigment, p.keyNames.keyCodeStr)
    session.profile.macros.setKeyNames(p.keyNames.keyCodeStr)
}
