pragma ComponentBehavior: Bound
import QtQuick
import "../../basic"

// The macro editor's context menus, laid over the panel: on a macro name (Delete, Import, Export)
// and on an action row (Delete, Insert Delay, Insert Key, the three mouse buttons). Always built,
// so assistive technology finds their entries. A chosen entry is reported by its number.
Item {
    id: menus

    required property var nameTexts
    required property var actionTexts

    signal nameChosen(int entry)
    signal actionChosen(int entry)

    function closeMenus() {
        nameMenu.closeMenu()
        actionMenu.closeMenu()
    }
    // Opens a menu at x, y of `item`, kept inside the panel.
    function openNameMenu(item, x, y) {
        menus.openAt(nameMenu, item, x, y)
    }
    function openActionMenu(item, x, y) {
        menus.openAt(actionMenu, item, x, y)
    }
    function openAt(menu, item, x, y) {
        menus.closeMenus()
        var p = item.mapToItem(menus, x, y)
        menu.x = Math.min(p.x, menus.width - menu.width - 4)
        menu.y = Math.min(p.y, menus.height - menu.height - 4)
        menu.openMenu()
    }

    PopupMenu {
        id: nameMenu
        objectName: "macroNameMenu"
        width: 152
        items: menus.nameTexts
        onItemClicked: function (i) { menus.nameChosen(i) }
    }

    PopupMenu {
        id: actionMenu
        objectName: "macroActionMenu"
        width: 152
        items: menus.actionTexts
        onItemClicked: function (i) { menus.actionChosen(i) }
    }
}
