pragma ComponentBehavior: Bound
import QtQuick

// The twelve colour blocks and the fixed colour; which of them show depends on the model and
// the effect.
Row {
    id: blocks
    // Colours of blocks 1 ... 12 and the fixed colour.
    required property var colorValues
    required property int selectIndex
    required property int fixedIndex
    // Which of the twelve blocks and the fixed colour are offered.
    required property var shown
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
            visible: blocks.shown[index] === true
            onClicked: blocks.selected(index)
        }
    }
    LightColorBlock {
        objectName: "fixColorBlock"
        name: "Fixed color"
        blockColor: blocks.colorValues[blocks.fixedIndex]
        selected: blocks.selectIndex === blocks.fixedIndex
        visible: blocks.shown[blocks.fixedIndex] === true
        onClicked: blocks.selected(blocks.fixedIndex)
    }
}
