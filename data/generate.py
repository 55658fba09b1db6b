#!/usr/bin/env python3
"""Writes the data files the program ships, so the factory profile, its ten copies, the
device form of the key matrix and the language files stay consistent with each other.

Run from anywhere: python3 data/generate.py   (writes into data/ and modules/DevInfo.ini)
                  python3 data/generate.py --check   (exit status 1 when a file differs)
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

PRODUCT = "ORVANE QUILLON MOUSE Q88"
URL = "https://orvane.example"
SECRECY_CODE = "725194"

# Supported devices: keyboard and mouse of the reference table.
DEVICES = [
    dict(type="0", vid="04d9", pid="8008", usagePage="ff01", usage="0001",
         usagePage2="ff02", usage2="0001", reportLength="64"),
    dict(type="1", vid="04d9", pid="a1ee", usagePage="ff00", usage="ff00",
         usagePage2="ff01", usage2="ff01", reportLength="32"),
]
DEVICE_KEYS = ["type", "vid", "pid", "usagePage", "usage", "usagePage2", "usage2", "reportLength"]

# Factory button table, stored order: [type, c1, c2, c3].
BUTTONS = [
    [0, 0, 0xF0, 0],     # left button
    [0, 0, 0xF1, 0],     # right button
    [0, 0, 0xF2, 0],     # middle button
    [0, 0, 0xF4, 0],     # forward
    [0, 0, 0xF3, 0],     # back
    [5, 0, 1, 0],        # DPI+
    [5, 0, 2, 0],        # DPI-
    [0, 0xF0, 0x1E, 2],  # double click
] + [[0, 0, 0, 0]] * 6 + [
    [0xFF, 0, 1, 0],     # built-in function 1
    [0xFF, 0, 2, 0],     # built-in function 2
]
assert len(BUTTONS) == 16

IC_TYPE = "553"


def device_entry(entry):
    """One stored button entry in the form the mouse takes (type translated)."""
    c0, c1, c2, c3 = entry
    b = [c0 & 0xFF, c1 & 0xFF, c2 & 0xFF, c3 & 0xFF]
    if c0 == 0:
        b[0] = 10 if (c2 == 30 and c3 == 3) else 1
    elif c0 == 1:
        b[0] = 10
    elif c0 in (2, 6, 7):
        b[0] = 0
    elif c0 == 3:
        b[0] = 3
    elif c0 == 4:
        b[0] = 9
        b[2] = (c2 + 1) & 0xFF
    elif c0 == 5:
        if c2 == 4:
            b = [11, 0, 1, 1] if IC_TYPE == "560" else [7, 0, 4, 1]
        else:
            b[0] = 7
    elif c0 == 8:
        b[0] = 8
    elif c0 == 255:
        b[0] = 4
    return b


def device_matrix(buttons):
    m = [device_entry(e) for e in buttons]
    m[3], m[4] = m[4], m[3]
    return m


DPI_VALUES = [500, 1000, 1500, 2000, 3000, 4000, 5000, 6000]
COLOURS = ["ff0000", "00ff00", "0000ff", "ff00ff", "00ffff", "ff7f00",
           "6000ff", "ffffff", "ff0000", "00ff00", "0000ff", "ff00ff"]

GUNS = ["M416", "AKM", "M16A4", "SCAR-L", "UNP9", "Thomson"]


def int_list(values):
    return ", ".join(str(v) for v in values)


def encoded(text, newline="\n"):
    return text.replace("\n", newline).encode("utf-8")


def ini(groups):
    """groups: list of (name, [(key, raw value text)])."""
    out = []
    for name, items in groups:
        out.append("[%s]" % name)
        out.extend("%s=%s" % kv for kv in items)
        out.append("")
    return "\n".join(out)


def quoted(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def ap_config():
    common = [("deviceCount", str(len(DEVICES))), ("language", "English"),
              ("name", PRODUCT), ("url", URL)]
    groups = [("common", common)]
    for n, d in enumerate(DEVICES):
        items = [(k, d[k]) for k in DEVICE_KEYS]
        items += [("isEncode", "false"), ("sCode", SECRECY_CODE)]
        groups.append((str(n), items))
    groups.append(("mouse", [
        ("dpiBase", "50"), ("icType", IC_TYPE), ("is55328", "false"), ("is571", "false"),
        ("isColorful", "true"), ("isGun", "true"), ("keyCount", "8"), ("maxDPI", "12000"),
        ("minDPI", "200"), ("profileNo", "0"), ("selectGun", int_list([0, 1, 2])),
        ("sensorType", "3360"),
    ]))
    return ini(groups)


def profile():
    colour_values = []
    for c in COLOURS:
        colour_values += [int(c[0:2], 16), int(c[2:4], 16), int(c[4:6], 16)]
    mouse = [
        ("colorValue", int_list(colour_values)),
        ("currentDpiCount", "4"),
        ("doubleRate", "170"),        # slider centre: double-click index 5 (550 ms)
        ("dpiCount", "8"),
        ("dpiValueArray", int_list(DPI_VALUES)),
        ("fixColor", int_list([255, 255, 255])),
        ("lightValue", int_list([1, 2, 4])),   # breath, medium speed, full brightness
        ("mouseRate", "170"),         # slider centre: pointer speed index 5
        ("reportRate", "3"),          # 1000 Hz
        ("scrollRate", "3"),
    ]
    return ini([
        ("XYSensitive", [("0", "4"), ("1", "4")]),
        ("mouse", mouse),
        ("mouseFwKeyMatrix", [(str(k), int_list(e)) for k, e in enumerate(device_matrix(BUTTONS))]),
        ("mouseKeyMatrix", [(str(k), int_list(e)) for k, e in enumerate(BUTTONS)]),
        ("selectGun", [("0", "0"), ("1", "1"), ("2", "2")]),
    ])


def names():
    return ini([("profile", [("profileName", "Standard0, loadervintor")])])


def gun_data():
    return ini([("gunData", [(str(i), int_list([g, "L-Click", 10, 0, 10, 0]))
                             for i, g in enumerate(GUNS)])])


# Key names in vocabulary order; identical in every language so that macros recorded under
# one language still encode under another.
KEY_NAMES = (
    [chr(c) for c in range(ord("A"), ord("Z") + 1)]
    + [str(d) for d in range(1, 10)] + ["0"]
    + ["Enter", "Esc", "Back", "Tab", "Space"]
    + ["-", "=", "[", "]", "\\", "\\", ";", "'", "`", ",", ".", "/", "Caps"]
    + ["F%d" % i for i in range(1, 13)]
    + ["Prt", "Scr", "Pau", "Ins", "Hom", "Pgu", "Del", "End", "PgD"]
    + ["\u25ba", "\u25c4", "\u25bc", "\u25b2", "Num"]
    + ["KP/", "KP*", "KP-", "KP+", "KPEnter"]
    + ["KP%d" % i for i in range(1, 10)] + ["KP0", "KP."]
    + ["Eur2", "App", "Power", "KP="]
    + ["F%d" % i for i in range(13, 25)]
    + ["Keypad", "Intl1", "Intl2", "Intl3", "Intl4", "Intl5", "Lang1", "Lang2"]
    + ["LCtrl", "LShift", "LAlt", "LWin", "RCtrl", "RShift", "RAlt", "RWin"]
    + ["MS-L", "MS-R", "MS-M", "MS-B4", "MS-B5"]
)
assert len(KEY_NAMES) == 133

# Key assignment dialog: categories, labels and choices, in the page's order.
KEY_ASSIGNMENT_EN = [
    "Mouse Function", "Left Key", "Middle Key", "Right Key", "Forward Key", "Back Key",
    "Double Fire", "Fire Function", "Key Value", "Click Input", "Rate", "Times", "Endness",
    "Group Function", "Media Function", "Macro Function", "Macro Editor",
    "Macro runs one-time after pressing the button",
    "Macro runs endless loop until any button is pressed",
    "Macro runs endless loop until button is released",
    "DPI Function", "DPI+", "DPI-", "DPI LOOP", "Windows Function", "Shortcut Function",
    "Gun Function", "One Gun", "Two Gun", "Three Gun", "Sniper Key",
    # media choices
    "Player", "Next", "Previous", "Stop", "Mute", "Play/Pause", "Volume+", "Volume-",
    # Windows choices
    "My PC", "Home", "Search", "Maximize", "Minimize", "Desktop", "Run",
    # shortcut choices
    "New", "Cut", "Copy", "Paste", "Save", "Print", "Find", "Redo", "Undo", "Select all",
    "Key", "OK", "Cancel", "Play Mode",
]
KEY_ASSIGNMENT_ZH = [
    "鼠标功能", "左键", "中键", "右键", "前进键", "后退键",
    "双击", "连发功能", "按键值", "点击输入", "速率", "次数", "无限",
    "组合键功能", "多媒体功能", "宏功能", "宏编辑器",
    "按下按键后宏运行一次",
    "宏循环运行，直到按下任意按键",
    "宏循环运行，直到松开按键",
    "DPI 功能", "DPI+", "DPI-", "DPI 循环", "Windows 功能", "快捷键功能",
    "枪械功能", "一号枪", "二号枪", "三号枪", "狙击键",
    "播放器", "下一曲", "上一曲", "停止", "静音", "播放/暂停", "音量+", "音量-",
    "我的电脑", "主页", "搜索", "最大化", "最小化", "显示桌面", "运行",
    "新建", "剪切", "复制", "粘贴", "保存", "打印", "查找", "重做", "撤销", "全选",
    "按键", "确定", "取消", "播放模式",
]
assert len(KEY_ASSIGNMENT_EN) == 60 and len(KEY_ASSIGNMENT_ZH) == 60

# Lighting panel: title, effect names, row labels; then the extra effect of one model and the
# 27 effects of the twelve-colour model.
LIGHT_CONTROL_EN = [
    "Light", "Static", "Breath", "Neon", "OFF", "Speed", "Color", "Brightness", "Twinkling",
    "Wave", "Gliding", "Finger Moving", "Vertical Flipping", "YO-YO", "Spotlight",
    "Streamer",
    "OFF", "Static", "Multicolor Static", "DPI Colors", "Breath", "Multicolor Breath",
    "Color Breath", "Neon", "Wave", "Reactive", "Multicolor Reactive",
    "Ripple", "Flash", "Multicolor Flash", "Trail", "Heartbeat", "Multicolor Heartbeat",
    "Meteor", "Glow", "Multicolor Glow", "Pulse", "Multicolor Pulse", "Tide", "Spectrum",
    "Beacon", "Multicolor Beacon", "Starlight",
    "Back", "",
]
LIGHT_CONTROL_ZH = [
    "灯光", "常亮", "呼吸", "霓虹", "关闭", "速度", "颜色", "亮度", "闪烁",
    "波浪", "滑行", "指动", "垂直翻转", "溜溜球", "聚光灯",
    "流光",
    "关闭", "常亮", "多彩常亮", "DPI 颜色", "呼吸", "多彩呼吸",
    "变色呼吸", "霓虹", "波浪", "触发", "多彩触发",
    "涟漪", "闪烁", "多彩闪烁", "拖尾", "心跳", "多彩心跳",
    "流星", "辉光", "多彩辉光", "脉冲", "多彩脉冲", "潮汐", "光谱",
    "信标", "多彩信标", "星光",
    "返回", "",
]
assert len(LIGHT_CONTROL_EN) == 45 and len(LIGHT_CONTROL_ZH) == 45


def padded(texts, total):
    assert len(texts) <= total
    return texts + [""] * (total - len(texts))


LANGUAGES = {
    "English": {
        "main": padded(["Editor", "Macro Editor", "Gun Editor", "Report Rate", "Config", "Reset",
                        "Reset factory setting", "Cancel", "OK", "System setting", "Save"], 15),
        "keyMatrix": ["Key", "Key Setting", "Reset", "", ""],
        "keyAssigment": KEY_ASSIGNMENT_EN,
        "dpiSetting": ["DPI", "DPI stages", "Reset", "", ""],
        "lightControl": LIGHT_CONTROL_EN,
        "macroEditor": padded(["Macro Editor", "Macro Name", "New", "Delete", "Action",
                               "Stop Record", "Times", "OK", "Start Record", "Delay", "Delete",
                               "Import", "Export", "Insert Delay", "Insert Key",
                               "Insert Left Key", "Insert Middle Key", "Insert Right Key"], 20),
        "systemSetting": padded(["System Setting", "Mouse Speed", "Double Click Speed", "Slow",
                                 "Fast", "Scroll Speed", "Number of Rows",
                                 "Scroll one Screen"], 15),
        "gunControl": ["Gun editor", "Gun", "Select gun", "Cursor Adjust", "X Axis", "Y axis",
                       "Fire adjust", "Rate", "Times", "Endness"],
        "profile": padded(["config", "New", "Import", "Delete", "Export", "Standard"], 20),
        "keyCode": KEY_NAMES,
        "other": ["DPI stage %d" % i for i in range(1, 9)],
        "noMouse": ["No mouse connected",
                    "Plug in the ORVANE QUILLON MOUSE Q88. This window fills in as soon as the mouse answers."],
        "tray": ["Start at login"],
        "access": ["The mouse is connected, but this user may not open it.",
                   "Install the udev rule once, then plug the mouse in again:"],
        "autoProfile": ["Profile: %1", "Automatic profiles",
                        "Switch the profile with the application in focus", "Application",
                        "Profile", "Add the active application", "Other applications",
                        "Leave as it is", "Delete", "Unavailable: %1"],
    },
    "ChineseSimplified": {
        "main": padded(["编辑", "宏编辑器", "枪械编辑器", "回报率", "配置", "重置",
                        "恢复出厂设置", "取消", "确定", "系统设置", "保存"], 15),
        "keyMatrix": ["按键", "按键设置", "重置", "", ""],
        "keyAssigment": KEY_ASSIGNMENT_ZH,
        "dpiSetting": ["DPI", "DPI 档位数", "重置", "", ""],
        "lightControl": LIGHT_CONTROL_ZH,
        "macroEditor": padded(["宏编辑器", "宏名称", "新建", "删除", "动作", "停止录制", "次数",
                               "确定", "开始录制", "延时", "删除", "导入", "导出", "插入延时",
                               "插入按键", "插入左键", "插入中键", "插入右键"], 20),
        "systemSetting": padded(["系统设置", "鼠标速度", "双击速度", "慢", "快", "滚轮速度",
                                 "滚动行数", "滚动一屏"], 15),
        "gunControl": ["枪械编辑器", "枪械", "选择枪械", "准星调节", "X轴", "Y轴", "射击调节",
                       "射速", "次数", "无限"],
        "profile": padded(["配置", "新建", "导入", "删除", "导出", "标准"], 20),
        "keyCode": KEY_NAMES,
        "other": ["DPI 档位 %d" % i for i in range(1, 9)],
        "noMouse": ["未连接鼠标", "请插入 ORVANE QUILLON MOUSE Q88。鼠标应答后，此窗口即显示设置。"],
        "tray": ["登录时启动"],
        "access": ["鼠标已连接，但当前用户无权打开它。",
                   "请安装一次 udev 规则，然后重新插入鼠标："],
        "autoProfile": ["配置：%1", "自动配置", "配置随当前焦点程序切换", "应用程序", "配置",
                        "添加当前活动的程序", "其他程序", "保持不变", "删除", "不可用：%1"],
    },
}
TOTALS = {"main": 15, "keyMatrix": 5, "keyAssigment": 60, "dpiSetting": 5, "lightControl": 45,
          "macroEditor": 20, "systemSetting": 15, "gunControl": 10,
          "profile": 20, "keyCode": 133, "other": 8, "noMouse": 2, "tray": 1, "access": 2,
          "autoProfile": 10}
GROUP_ORDER = ["main", "keyMatrix", "keyAssigment", "dpiSetting", "lightControl", "macroEditor", "systemSetting", "gunControl", "profile", "keyCode", "other", "noMouse", "tray", "access", "autoProfile"]


def language(texts):
    groups = []
    for g in GROUP_ORDER:
        assert len(texts[g]) == TOTALS[g], g
        groups.append((g, [("total", str(TOTALS[g]))]
                       + [(str(i), quoted(t)) for i, t in enumerate(texts[g])]))
    return ini(groups)


def dev_info():
    lines = ["[common]", "isEncode = false", "total = %d" % len(DEVICES), ""]
    for n, d in enumerate(DEVICES):
        lines.append("[%d]" % n)
        lines += ["%s = %s" % (k, d[k]) for k in DEVICE_KEYS]
        lines.append("")
    return "\r\n".join(lines)


def outputs():
    """Every generated file: (path relative to the repository, content as bytes)."""
    files = []
    ap = encoded(ap_config())
    files += [("data/setting/apConfig.bin", ap), ("data/setting/apConfigD.bin", ap)]
    p = encoded(profile())
    files.append(("data/setting/pD.bin", p))
    files += [("data/setting/p%d.bin" % n, p) for n in range(1, 11)]
    files.append(("data/setting/name.bin", encoded(names())))
    files.append(("data/gun/gunData.bin", encoded(gun_data())))
    for lang, texts in LANGUAGES.items():
        files.append(("data/i18n/%s.ini" % lang, encoded(language(texts))))
    files.append(("data/macro/.gitkeep", b""))
    files.append(("modules/DevInfo.ini", dev_info().encode("utf-8")))
    return files


def main(argv):
    check = "--check" in argv[1:]
    stale = []
    for path, content in outputs():
        full = os.path.join(ROOT, path)
        if check:
            try:
                with open(full, "rb") as f:
                    if f.read() == content:
                        continue
            except OSError:
                pass
            stale.append(path)
        else:
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "wb") as f:
                f.write(content)
    for path in stale:
        print("differs from data/generate.py: " + path)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
