import QtQuick
import QtTest
import "qrc:/modules/qml/R3"
import "qrc:/modules/qml/common"
import "qrc:/modules/qml/basic"

// The shared controls on their own, under a visible root (a TestCase is invisible).
Item {
    id: top
    width: 600
    height: 600

    Component { id: sliderComponent; SliderButton {} }
    Component { id: listComponent; DropDownList {} }
    Component { id: inputComponent; RectInput {} }
    Component { id: checkComponent; CheckBox { textValue: "Endless"; index: 4 } }
    Component { id: radioComponent; RadioButton { textValue: "Loop"; index: 1 } }
    Component { id: buttonComponent; Button { textValue: "Macro Editor" } }
    Component { id: frameComponent; Frame { title: "DPI" } }
    Component { id: gridComponent; DropDownGrid {} }
    Component { id: dropSliderComponent; DropDownSlider {} }
    Component { id: busyComponent; BusyIndicator {} }
    Component { id: menuComponent; PopupMenu { items: ["https://orvane.example", "verison:1.0"] } }

    // A list inside a clipping panel that a later sibling panel covers.
    Component {
        id: panelsComponent
        Item {
            property alias list: list
            property alias cover: cover
            width: 300
            height: 300
            Rectangle {
                width: 200
                height: 40
                clip: true
                color: "black"
                DropDownList { id: list; x: 10; y: 8 }
            }
            Rectangle {
                id: cover
                y: 40
                width: 200
                height: 200
                color: "gray"
                MouseArea { anchors.fill: parent }
            }
        }
    }

    SignalSpy { id: changeSpy; signalName: "valueChange" }
    SignalSpy { id: delaySpy; signalName: "valueChangeDelay" }
    SignalSpy { id: clickSpy; signalName: "btnClick" }
    SignalSpy { id: dragSpy; signalName: "dragSignal" }

    TestCase {
        name: "Controls"
        when: windowShown

        function spyOn(target) {
            var spies = [changeSpy, delaySpy, clickSpy, dragSpy]
            for (var i = 0; i < spies.length; ++i) {
                spies[i].target = null
                spies[i].clear()
                if (target[spies[i].signalName] !== undefined)
                    spies[i].target = target
            }
        }
        function args(spy) {
            return spy.signalArguments.map(function (a) { return a[0] })
        }

        // --- SliderButton: w = 12, so positions run from 3 to width - 15 --------------------

        function makeSlider(props) {
            var s = createTemporaryObject(sliderComponent, top, props)
            compare(s.knobWidth, 12)
            spyOn(s)
            return s
        }

        function test_sliderRatio_data() {
            // width 176: L = 158 (the DPI sliders)
            return [
                { tag: "zero", r: 0, x: 4 },
                { tag: "half", r: 0.5, x: 83 },
                { tag: "fraction", r: 0.1034, x: 20 },
                { tag: "one stays on the track", r: 1, x: 161 },
                { tag: "above one", r: 3, x: 161 },
                { tag: "negative", r: -1, x: 3 },
                { tag: "not a number", r: "abc", x: 4 }
            ]
        }
        function test_sliderRatio(data) {
            var s = makeSlider({ width: 176 })
            s.setRatioValue(data.r)
            compare(s.knobX, data.x)
            compare(s.value, data.x)
            compare(args(changeSpy), [data.x])
            compare(delaySpy.count, 0)
        }

        function test_sliderIndexAndSetValue() {
            var s = makeSlider({ width: 176 })
            s.setIndexValue(5, false)           // 3 + 15.8 * 5
            compare(s.knobX, 82)
            compare(s.segmentValue, 5)
            compare(changeSpy.count, 0)
            s.setIndexValue(10, true)
            compare(s.knobX, 161)
            compare(args(changeSpy), [161])
            s.setIndexValue(99, false)          // out of range: clamped to the last segment
            compare(s.segmentValue, 10)
            changeSpy.clear()
            s.setValue(50)
            compare(s.knobX, 50)
            s.setValue(500)
            compare(s.knobX, 161)
            s.setValue(-4)
            compare(s.knobX, 3)
            compare(changeSpy.count + delaySpy.count + clickSpy.count + dragSpy.count, 0)
        }

        function test_sliderTrackClick_data() {
            // width 100, segment 4: L = 82, boundaries 3, 23.5, 44, 64.5, 85
            // (the knob starts at 3 or, for clicks near the start, at 85)
            return [
                { tag: "free", isScale: false, at: 40, x: 34, seg: 0 },
                { tag: "free, clamped left", isScale: false, at: 1, x: 3, seg: 0 },
                { tag: "free, clamped right", isScale: false, at: 99, x: 85, seg: 0 },
                { tag: "scale rounds up", isScale: true, at: 31, x: 44, seg: 2 },
                { tag: "scale on a boundary", isScale: true, at: 50, x: 44, seg: 2 },
                { tag: "scale just past a boundary", isScale: true, at: 28, x: 23.5, seg: 1 },
                { tag: "scale at the start", isScale: true, at: 2, x: 3, seg: 0 },
                { tag: "scale past the last segment", isScale: true, at: 80, x: 85, seg: 4 }
            ]
        }
        function test_sliderTrackClick(data) {
            var s = makeSlider({ width: 100, segment: 4, isScale: data.isScale })
            if (data.at < 20)
                s.setValue(85)
            mouseClick(s, data.at, s.height / 2)
            compare(clickSpy.count, 1)
            compare(s.segmentValue, data.seg)
            compare(changeSpy.count, 0)         // only once the knob has arrived
            tryCompare(delaySpy, "count", 1)
            compare(s.knobX, data.x)
            compare(args(changeSpy), [Math.floor(data.x)])
            compare(args(delaySpy), [Math.floor(data.x)])
        }

        function test_sliderDrag_data() {
            return [
                { tag: "free", isScale: false, to: 46, x: 46, seg: 0, moves: true },
                { tag: "snaps within 1 px", isScale: true, to: 45, x: 44, seg: 2, moves: false },
                { tag: "snaps up beyond 1 px", isScale: true, to: 46, x: 64.5, seg: 3, moves: false },
                { tag: "snaps to the end", isScale: true, to: 84, x: 85, seg: 4, moves: false }
            ]
        }
        function test_sliderDrag(data) {
            var s = makeSlider({ width: 100, segment: 4, isScale: data.isScale })
            var knob = findChild(s, "knob")
            mousePress(s, 9, 6)                 // knob centre at 3 + 6
            compare(clickSpy.count, 1)
            compare(args(dragSpy), [true])
            mouseMove(s, 9 + (data.to - 3) / 2, 6)
            mouseMove(s, 9 + data.to - 3, 6)
            compare(s.knobX, data.to)
            compare(changeSpy.count > 0, data.moves)
            mouseRelease(s, 9 + data.to - 3, 6)
            compare(s.knobX, data.x)
            compare(s.segmentValue, data.seg)
            compare(args(delaySpy), [Math.floor(data.x)])
            compare(args(dragSpy), [true, false])
        }

        // The DPI page turns its sliders upright; pointer input follows the rotation.
        function test_sliderRotated() {
            var s = makeSlider({ width: 176, x: 100, y: 200, rotation: -90 })
            mousePress(s, 9, 6)
            mouseMove(s, 60, 6)
            mouseMove(s, 106, 6)
            mouseRelease(s, 106, 6)
            compare(s.knobX, 100)
            compare(args(delaySpy), [100])
        }

        // Assistive technology writes value: a drag there and a release.
        function test_sliderAccessibleValue() {
            var s = makeSlider({ width: 100, segment: 4, isScale: true })
            compare(s.Accessible.role, Accessible.Slider)
            compare(s.minimumValue, 3)
            compare(s.maximumValue, 85)
            compare(s.stepSize, 20.5)
            s.value = 45
            compare(s.knobX, 44)
            compare(s.value, 44)
            compare(s.segmentValue, 2)
            compare(clickSpy.count, 1)
            compare(changeSpy.count, 0)
            compare(args(delaySpy), [44])
            compare(args(dragSpy), [true, false])

            s.isScale = false
            spyOn(s)
            s.value = 500
            compare(s.knobX, 85)
            compare(s.value, 85)
            compare(args(changeSpy), [85])
            compare(args(delaySpy), [85])
            // The page's own placing is no user action.
            spyOn(s)
            s.setValue(20)
            compare(s.value, 20)
            compare(changeSpy.count + delaySpy.count + clickSpy.count + dragSpy.count, 0)
        }

        // --- DropDownList ------------------------------------------------------------------

        function makeList(n, props) {
            var l = createTemporaryObject(listComponent, top, props || {})
            for (var i = 0; i < n; ++i)
                l.mdItems.append({ textValue: "item " + i })
            spyOn(l)
            return l
        }

        function test_listTwelveItems() {
            var l = makeList(12)
            var popup = findChild(l, "dropList")
            compare(l.count, 12)
            compare(l.textValue, "item 0")
            compare(l.animationDuration, 120)
            mouseClick(l)
            compare(clickSpy.count, 1)
            verify(l.isDrop)
            tryCompare(popup, "height", 240)    // 10 rows
            verify(findChild(popup, "scrollBar").visible)

            // Scroll to the end with the wheel, then choose the last row.
            mouseWheel(popup, 50, 100, 0, -360)
            compare(l.contentY, 48)
            var last = findChild(popup, "dropRow11")
            mouseClick(last)
            compare(l.currentSelect, 11)
            compare(l.textValue, "item 11")
            verify(!l.isDrop)
            compare(changeSpy.count, 0)         // not before the list has closed
            tryCompare(changeSpy, "count", 1)
            compare(popup.height, 0)
            compare(args(changeSpy), [11])
        }

        function test_listScrollBarDrag() {
            var l = makeList(30)
            var popup = findChild(l, "dropList")
            mouseClick(l)
            tryCompare(popup, "height", 240)
            var bar = findChild(popup, "scrollBar")
            mousePress(bar, 6, 4)
            mouseMove(bar, 6, 120)
            mouseMove(bar, 6, 400)
            compare(l.contentY, 20 * 24)
            mouseRelease(bar, 6, 400)
            compare(args(dragSpy), [true, false])
            compare(changeSpy.count, 0)
        }

        function test_listFewItemsHasNoScrollBar() {
            var l = makeList(4)
            var popup = findChild(l, "dropList")
            mouseClick(l)
            tryCompare(popup, "height", 96)
            verify(!findChild(popup, "scrollBar").visible)
            mouseClick(l)                       // the field closes it again
            verify(!l.isDrop)
            tryCompare(popup, "height", 0)
            compare(changeSpy.count, 0)
        }

        function test_listCloseMenuOnlyWhenOpen() {
            var l = makeList(3)
            var popup = findChild(l, "dropList")
            l.closeMenu()
            verify(!l.isDrop)
            verify(!l.animating)
            mouseClick(l)
            l.closeMenu()
            verify(!l.isDrop)
            tryCompare(popup, "height", 0)
            compare(changeSpy.count, 0)
        }

        function test_listCodeSelectsSilently() {
            var l = makeList(5)
            l.currentSelect = 3
            compare(l.textValue, "item 3")
            l.mdItems.setProperty(3, "textValue", "renamed")
            compare(l.textValue, "renamed")
            l.currentSelect = 9                 // no such item: empty field, no error
            compare(l.textValue, "")
            compare(changeSpy.count, 0)
        }

        function test_listOfPlainTexts() {
            var l = createTemporaryObject(listComponent, top,
                                          { mdItems: ["125Hz", "250Hz", "500Hz", "1000Hz"] })
            l.currentSelect = 2
            compare(l.count, 4)
            compare(l.textValue, "500Hz")
        }

        // The open list lies above later panels and outside any clipping parent.
        function test_listAbovePanels() {
            var panels = createTemporaryObject(panelsComponent, top)
            var l = panels.list
            for (var i = 0; i < 5; ++i)
                l.mdItems.append({ textValue: "row " + i })
            spyOn(l)
            mouseClick(l)
            var popup = findChild(l, "dropList")
            tryCompare(popup, "height", 120)
            // Row 3 lies at y 8 + 24 + 3 * 24 + 12 = 116 of the panels, inside the cover.
            mouseClick(panels, 60, 116)
            tryCompare(changeSpy, "count", 1)
            compare(args(changeSpy), [3])
        }

        function test_listAccessibleRows() {
            var l = makeList(3, { accessibleName: "Report Rate" })
            compare(l.Accessible.role, Accessible.ComboBox)
            compare(l.Accessible.name, "Report Rate")
            compare(l.Accessible.description, "item 0")
            // Rows are reachable while the list is shut; choosing one reports at once.
            var rows = []
            for (var i = 0; i < l.children.length; ++i)
                if (l.children[i].Accessible.role === Accessible.ListItem)
                    rows.push(l.children[i])
            compare(rows.length, 3)
            compare(rows[2].Accessible.name, "item 2")
            rows[2].Accessible.pressAction()
            compare(l.currentSelect, 2)
            compare(args(changeSpy), [2])
            compare(l.Accessible.description, "item 2")
        }

        // --- DropDownGrid and DropDownSlider ---------------------------------------------------

        function test_gridChoosesOnlyTexts() {
            var g = createTemporaryObject(gridComponent, top, { width: 60 })
            var texts = ["A", "B", "", "D", "E"]
            for (var i = 0; i < texts.length; ++i)
                g.mdItems.append({ textValue: texts[i] })
            spyOn(g)
            compare(g.animationDuration, 130)
            mouseClick(g)
            var popup = findChild(g, "dropGrid")
            tryCompare(popup, "height", 48)     // 2 rows of 3
            compare(popup.width, 180)
            mouseClick(findChild(popup, "gridCell2"))   // a gap: nothing happens
            verify(g.isDrop)
            compare(clickSpy.count, 1)
            mouseClick(findChild(popup, "gridCell3"))   // second row, first column
            compare(g.currentSelect, 3)
            compare(g.textValue, "D")
            compare(clickSpy.count, 2)
            verify(!g.isDrop)
            compare(changeSpy.count, 0)
            tryCompare(changeSpy, "count", 1)
            compare(args(changeSpy), [3])
        }

        function test_dropSliderForwardsItsSlider() {
            var d = createTemporaryObject(dropSliderComponent, top, { width: 120 })
            spyOn(d)
            var slider = d.sliderControl
            compare(slider.width, 104)
            d.setValue(0.5)                     // L = 104 - 18 = 86: x = 43 + 3 + 1
            compare(slider.knobX, 47)
            compare(args(changeSpy), [47])
            mouseClick(d)
            verify(d.isDrop)
            var panel = findChild(d, "dropPanel")
            tryCompare(panel, "height", 24)
            mousePress(slider, 47 + 6, 6)
            mouseMove(slider, 70, 6)
            mouseRelease(slider, 70, 6)
            compare(args(dragSpy), [true, false])
            compare(changeSpy.signalArguments[changeSpy.count - 1][0], 64)
            compare(args(delaySpy), [64])
            d.closeMenu()
            tryCompare(panel, "height", 0)
            d.closeMenu()
            verify(!d.isDrop)
        }

        // --- BusyIndicator and PopupMenu ---------------------------------------------------

        function test_busyIndicatorPulsesWhileRunning() {
            var b = createTemporaryObject(busyComponent, top)
            compare(b.text, "LOADING ......")
            verify(!b.visible)
            b.running = true
            verify(b.visible)
            tryVerify(function () { return b.opacity < 0.9 })
            b.running = false
            verify(!b.visible)
            compare(b.opacity, 1)
        }

        function test_popupMenu() {
            var m = createTemporaryObject(menuComponent, top)
            var clicked = signalSpy(m, "itemClicked")
            compare(m.width, 200)
            compare(m.height, 48)
            verify(!m.visible)
            m.closeMenu()
            verify(!m.isOpen)
            m.openMenu()
            verify(m.visible)
            mouseClick(findChild(m, "menuRow1"))
            compare(clicked.count, 1)
            compare(clicked.signalArguments[0][0], 1)
            verify(!m.isOpen)
            m.openMenu()
            findChild(m, "menuRow0").Accessible.pressAction()
            // The press action returns before the entry acts (it may open a modal dialog).
            compare(clicked.count, 1)
            tryCompare(clicked, "count", 2)
            compare(clicked.signalArguments[1][0], 0)
            verify(!m.isOpen)
        }

        // --- RectInput -----------------------------------------------------------------------

        function test_inputEndRule_data() {
            return [
                { tag: "empty", text: "", result: "0" },
                { tag: "zero", text: "0", result: "0" },
                { tag: "minus only", text: "-", result: "0" },
                { tag: "negative", text: "-3", result: "0" },
                { tag: "leading zeros", text: "007", result: "7" },
                { tag: "in range", text: "128", result: "128" },
                { tag: "above range", text: "999", result: "255" }
            ]
        }
        function test_inputEndRule(data) {
            var r = createTemporaryObject(inputComponent, top)
            compare(r.textValue, "0")
            var begin = signalSpy(r, "inputSignal")
            var end = signalSpy(r, "endInputSignal")
            r.txtInput.forceActiveFocus()
            compare(begin.count, 1)
            r.textValue = data.text
            r.closeFocus()
            compare(r.textValue, data.result)
            compare(end.count, 1)
        }

        function test_inputTypingAndEnter() {
            var r = createTemporaryObject(inputComponent, top, { accessibleName: "R" })
            var end = signalSpy(r, "endInputSignal")
            mouseClick(r)
            verify(r.txtInput.activeFocus)
            keyClick(Qt.Key_1)
            keyClick(Qt.Key_2)
            keyClick(Qt.Key_3)
            keyClick(Qt.Key_4)
            keyClick(Qt.Key_5)                  // at most 4 characters, and no more than 255
            compare(r.textValue, "123")
            keyClick(Qt.Key_Return)
            verify(!r.txtInput.activeFocus)
            compare(end.count, 1)
            compare(r.txtInput.Accessible.role, Accessible.EditableText)
            compare(r.txtInput.Accessible.name, "R")
        }

        function test_inputPressActionConfirms() {
            var r = createTemporaryObject(inputComponent, top, { accessibleName: "B" })
            var end = signalSpy(r, "endInputSignal")
            r.textValue = ""
            r.txtInput.Accessible.pressAction()
            compare(r.textValue, "0")
            compare(end.count, 1)
            r.txtInput.forceActiveFocus()
            r.textValue = "30"
            r.txtInput.Accessible.pressAction()
            verify(!r.txtInput.activeFocus)
            compare(r.textValue, "30")
            compare(end.count, 2)
        }

        function test_inputThroughItsNumericTwin() {
            var r = createTemporaryObject(inputComponent, top, { accessibleName: "G" })
            var begin = signalSpy(r, "inputSignal")
            var end = signalSpy(r, "endInputSignal")
            var twin = null
            for (var i = 0; i < r.children.length; ++i)
                if (r.children[i].Accessible.role === Accessible.SpinBox)
                    twin = r.children[i]
            verify(twin)
            twin.value = 77
            compare(r.textValue, "77")
            compare(begin.count, 1)
            compare(end.count, 1)
            twin.value = 300
            compare(r.textValue, "255")
            compare(twin.value, 255)
        }

        // --- CheckBox, RadioButton, Button, Frame ---------------------------------------------

        function test_checkBoxReportsThenToggles() {
            var c = createTemporaryObject(checkComponent, top, { x: 100, y: 100 })
            var seen = []
            c.btnClick.connect(function (i) { seen.push([i, c.isSelect]) })
            mouseClick(c, -5, -5)               // the hit area reaches 6 px beyond the box
            mouseClick(c, c.width + 5, c.height + 5)
            c.Accessible.pressAction()
            compare(seen, [[4, false], [4, true], [4, false]])
            verify(c.isSelect)
            verify(c.Accessible.checked)
            mouseClick(c, -8, -8)               // outside
            compare(seen.length, 3)

            // A handler that ticks the box itself does not get it unticked again.
            var d = createTemporaryObject(checkComponent, top)
            d.btnClick.connect(function () { d.isSelect = true })
            mouseClick(d)
            verify(d.isSelect)
        }

        function test_radioSelectsThenReports() {
            var r = createTemporaryObject(radioComponent, top)
            var seen = []
            r.btnClick.connect(function (i) { seen.push([i, r.isSelect]) })
            mouseClick(r)
            mouseClick(r)                       // stays selected
            compare(seen, [[1, true], [1, true]])
            r.isSelect = false
            r.Accessible.pressAction()
            verify(r.isSelect)
            compare(r.Accessible.role, Accessible.RadioButton)
        }

        function test_buttonAndFrame() {
            var b = createTemporaryObject(buttonComponent, top)
            var clicks = signalSpy(b, "clicked")
            compare(b.width, 192)
            compare(b.height, 38)
            mouseClick(b)
            b.Accessible.pressAction()
            compare(clicks.count, 2)
            compare(b.Accessible.name, "Macro Editor")

            var f = createTemporaryObject(frameComponent, top)
            var order = []
            f.openCloseMenu.connect(function () { order.push("openCloseMenu") })
            f.clickFrame.connect(function () { order.push("clickFrame") })
            mouseClick(f)
            compare(order, ["openCloseMenu", "clickFrame"])
        }

        Component {
            id: spyComponent
            SignalSpy {}
        }
        function signalSpy(target, name) {
            return createTemporaryObject(spyComponent, top, { target: target, signalName: name })
        }
    }
}
