pragma ComponentBehavior: Bound
import QtQuick
import "lightRules.js" as Rules

// The twelve colour blocks and the fixed colour; which of them show depends on the model and
// the effect.
Row {
    id: blocks
    // Colours of blocks 1 ... 12 and the fixed colour.
    required property var colorValues
    required property int selectIndex
    required property int fixedIndex
    // What decides a block's visibility: is571, is571ColorBlock, dpiCount, isColorful, is55328,
    // effect.
    required property var conditions
    signal selected(int index)

    spacing: 4
    Repeater {
        model: 12
        delegate: LightColorBlock {
            required property int index
            objectName: "colorBlock" + (index + 1)
            name: "Color " + (index + 1)
            blockColor: blocks.colorValues[index]
            selected: blocks.selectIndex === index
            visible: Rules.blockVisible(index + 1, blocks.conditions)
            onClicked: blocks.selected(index)
        }
    }
    LightColorBlock {
        objectName: "fixColorBlock"
        name: "Fixed color"
        blockColor: blocks.colorValues[blocks.fixedIndex]
        selected: blocks.selectIndex === blocks.fixedIndex
        visible: blocks.conditions.is571 && !blocks.conditions.is571ColorBlock
        onClicked: blocks.selected(blocks.fixedIndex)
    }
}
