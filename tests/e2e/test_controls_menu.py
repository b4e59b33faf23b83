"""The channel menu and the double-click action under real mouse input: the
menu's Japanese items, its greyed and checked marks, every item's mask set as
the player receives it, double-click and Shift double-click, and the corner
box closing the display."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import simlog  # noqa: E402
from harness import WIN32_DIR, Session, check, run_cases  # noqa: E402

WM_COMMAND = 0x0111

SET_CHANNEL_MASKS = 65552
ORIGIN = 16
CHANNEL_MENU = [
    "0 {popup} item,popup KBDcontrol",
    "1 40001 item このチャンネルにマスクを設定／解除(&M)",
    "1 40002 item このチャンネル以外を全部マスクする(&A)",
    "1 0 separator,grayed ",
    "1 40003 item 全てのマスクを解除(&C)",
    "1 40004 item 全てのマスク状態を反転(&R)",
    "1 0 separator,grayed ",
    "1 {sub} item,popup ダブルクリックで(&D)",
    "2 40005 item マスク設定／解除(&M)",
    "2 40006 item 他チャンネルをマスク(&A)",
]
# Text bands of the open channel menu, top to bottom.
TOGGLE, OTHERS, CLEAR, INVERT, DOUBLE_CLICK = range(5)


def row_point(channel):
    """Screen point inside the row of a channel of the first two units."""
    return ORIGIN + 342 * (channel // 16) + 9 + 100, ORIGIN + 19 + 35 * (channel % 16) + 17


def masks(*slots, others_of=None):
    b = bytearray(128)
    if others_of is not None:
        for i in range(64):
            b[i] = 0 if i == others_of else 1
    for i in slots:
        b[i] = 1
    return bytes(b)


class Menu:
    """An open popup menu window and the text bands of its screenshot."""

    def __init__(self, s, rect):
        self.x, self.y, self.w, self.h = rect
        shot = s.screenshot("menu.png")
        self.bands = []  # (top, bottom, darkest level, has ink in the left margin)
        top = None
        for yy in range(self.y + 2, self.y + self.h - 2):
            row = shot.crop_rows(self.x + 2, yy, self.w - 4, 1)[0]
            levels = [max(row[i:i + 3]) for i in range(0, len(row), 3)]
            ink = min(levels) < 200  # greyed text is light
            if ink and top is None:
                top, darkest, margin = yy, 255, False
            if ink:
                darkest = min(darkest, min(levels))
                margin = margin or min(levels[:14]) < 100
            if not ink and top is not None:
                # Separators are thin lines across; text is taller.
                if yy - top > 3:
                    self.bands.append((top, yy, darkest, margin))
                top = None

    def centre(self, band):
        top, bottom = self.bands[band][:2]
        return self.x + self.w // 2, (top + bottom) // 2

    def greyed(self, band):
        return self.bands[band][2] > 60

    def checked(self, band):
        return self.bands[band][3]


def popups(s):
    out = s.probe("popup", check_rc=False)
    return [int(v) for v in out.split()[1:5]] if out else None


def open_menu(s, channel=None, point=None):
    x, y = point or row_point(channel)
    s.xdotool("mousemove", x, y, "click", 3)
    rect = s.wait_for(lambda: popups(s), 30, "the channel menu to open")
    check(rect[:2] == [x, y], "the menu opened at %s, expected at the press %s" % (rect[:2], (x, y)))
    menu = Menu(s, rect)
    check(len(menu.bands) == 5, "the menu shows %d text lines, expected 5" % len(menu.bands))
    return menu


def choose(s, menu, band):
    s.xdotool("mousemove", *menu.centre(band), "click", 1)
    s.wait_for(lambda: popups(s) is None, 30, "the menu to close")


def mask_sets(log):
    return [r["data"] for r in simlog.requests(simlog.read(log), SET_CHANNEL_MASKS)]


class Player:
    def __init__(self, s, log):
        self.s, self.log, self.count = s, log, 0

    def expect(self, expected, what):
        self.count += 1
        got = self.s.wait_for(lambda: len(mask_sets(self.log)) >= self.count and mask_sets(self.log), 30,
                              "the mask set of %s" % what)
        check(len(got) == self.count, "%d mask sets after %s, expected %d" % (len(got), what, self.count))
        check(got[-1] == expected, "%s sent %s, expected %s" % (what, got[-1].hex(), expected.hex()))

    def wait_applied(self, anything_masked):
        # The menu greys "clear all masks" exactly while nothing is masked.
        def shown():
            menu = open_menu(self.s, 0)
            state = not menu.greyed(CLEAR)
            self.s.xdotool("key", "Escape")
            self.s.wait_for(lambda: popups(self.s) is None, 30, "the menu to close")
            return state == anything_masked

        self.s.wait_for(shown, 60, "the player to show %s" % ("masks" if anything_masked else "no masks"))


def double_click(s, channel, shift=False):
    x, y = row_point(channel)
    args = ["mousemove", x, y]
    if shift:
        args += ["keydown", "shift"]
    args += ["click", "--repeat", 2, "--delay", 80, 1]
    if shift:
        args += ["keyup", "shift"]
    s.xdotool(*args)


def test_menu_resource_texts():
    with Session("menu-resource") as s:
        dump = s.probe("menu-resource", s.to_windows_path(os.path.join(WIN32_DIR, "zorvane.exe")), 117).split("\n")
        check(len(dump) == len(CHANNEL_MENU), "menu 117: %s" % dump)
        for got, want in zip(dump, CHANNEL_MENU):
            head = want.split(" ", 2)
            check(got.split(" ", 2)[0] == head[0] and got.split(" ", 2)[2] == head[2]
                  and ("{" in head[1] or got.split(" ", 2)[1] == head[1]), "menu 117 item %r, expected %r" % (got, want))
        about = s.probe("menu-resource", s.to_windows_path(os.path.join(WIN32_DIR, "zorvane.exe")), 116).split("\n")
        check(len(about) == 2 and about[0].split(" ", 2)[::2] == ["0", "item,popup About"]
              and about[1] == "1 40014 item ZORVANE ver0.14", "menu 116: %s" % about)


def test_channel_menu_and_double_click():
    with Session("menu-channel") as s:
        log = s.path("sim.log")
        s.start_sim("--log", s.to_windows_path(log))
        proc = s.start_zorvane()
        s.wait_window("ZORVANE", 90)
        player = Player(s, log)

        menu = open_menu(s, 3)
        check(menu.greyed(CLEAR), "clear-all is not greyed while nothing is masked")
        check(not any(menu.greyed(b) for b in (TOGGLE, OTHERS, INVERT, DOUBLE_CLICK)), "an item is greyed: %s"
              % menu.bands)
        choose(s, menu, TOGGLE)
        player.expect(masks(3), "toggling channel 3")
        player.wait_applied(True)

        menu = open_menu(s, 3)
        check(not menu.greyed(CLEAR), "clear-all greyed while channel 3 is masked")
        choose(s, menu, INVERT)
        player.expect(masks(*[i for i in range(64) if i != 3]), "inverting with channel 3 masked")

        choose(s, open_menu(s, 20), OTHERS)
        player.expect(masks(others_of=20), "masking all but channel 20")
        choose(s, open_menu(s, 20), CLEAR)
        player.expect(masks(), "clearing every mask")
        player.wait_applied(False)

        # Double-click toggles; with Shift it masks the others.
        double_click(s, 4)
        player.expect(masks(4), "a double-click on channel 4")
        double_click(s, 4, shift=True)
        player.expect(masks(others_of=4), "a Shift double-click on channel 4")
        choose(s, open_menu(s, 4), CLEAR)
        player.expect(masks(), "clearing every mask")
        player.wait_applied(False)

        # The submenu: the toggle item checked at first; after choosing the
        # other, a double-click masks the others and Shift toggles.
        menu = open_menu(s, 6)
        s.xdotool("mousemove", *menu.centre(DOUBLE_CLICK))
        sub = s.wait_for(lambda: submenu(s, menu), 30, "the submenu to open")
        check(sub.checked(0) and not sub.checked(1), "submenu marks %s, expected the first checked" % sub.bands)
        s.xdotool("mousemove", sub.x + sub.w // 2, sub.centre(1)[1], "click", 1)
        s.wait_for(lambda: popups(s) is None, 30, "the menus to close")
        double_click(s, 6)
        player.expect(masks(others_of=6), "a double-click on channel 6 after choosing 'mask the others'")
        choose(s, open_menu(s, 6), CLEAR)
        player.expect(masks(), "clearing every mask")
        player.wait_applied(False)
        double_click(s, 6, shift=True)
        player.expect(masks(6), "a Shift double-click on channel 6 after choosing 'mask the others'")
        menu = open_menu(s, 6)
        s.xdotool("mousemove", *menu.centre(DOUBLE_CLICK))
        sub = s.wait_for(lambda: submenu(s, menu), 30, "the submenu to open")
        check(sub.checked(1) and not sub.checked(0), "submenu marks %s, expected the second checked" % sub.bands)
        s.xdotool("key", "Escape", "Escape")
        s.wait_for(lambda: popups(s) is None, 30, "the menus to close")

        # No menu in the corner box, below the last row or over the status
        # panel: the next menu opens where the next row press is.
        for point in ((ORIGIN + 5, ORIGIN + 5), (ORIGIN + 100, ORIGIN + 600), (ORIGIN + 800, ORIGIN + 300)):
            s.xdotool("mousemove", *point, "click", 3)
            open_menu(s, 1)
            s.xdotool("key", "Escape")
            s.wait_for(lambda: popups(s) is None, 30, "the menu to close")

        # A double-click in the corner box ends the program and saves.
        s.xdotool("mousemove", ORIGIN + 8, ORIGIN + 8, "click", "--repeat", 2, "--delay", 80, 1)
        check(s.wait_exit(proc, 60) == 0, "ZORVANE did not end with 0 on a corner double-click")
        check(s.probe("reg-get", "KeyboardUnits", check_rc=False) == "2", "the settings were not saved")


# The channel menu as it should read, nothing masked (so "clear all masks"
# greyed), for show-menu of the probe.
MENU_JA = ("このチャンネルにマスクを設定／解除(&M)|このチャンネル以外を全部マスクする(&A)|-|~全てのマスクを解除(&C)|"
           "全てのマスク状態を反転(&R)|-|>ダブルクリックで(&D)")
MENU_EN = "&Mask or unmask this channel|Mask &all other channels|-|~&Clear all masks|&Reverse all masks|-|>On &double-click"


def test_channel_menu_language():
    """The open menu, pixel for pixel, against the same items shown by the
    probe: the Japanese texts with no Language stored, English with "en"."""
    with Session("menu-language") as s:
        s.start_sim()
        proc = s.start_zorvane()
        s.wait_window("ZORVANE", 90)
        x, y = row_point(3)

        def shown(spec):
            ours = open_menu(s, 3)
            mine = s.screenshot("menu-zorvane.png").crop_rows(ours.x, ours.y, ours.w, ours.h)
            s.xdotool("key", "Escape")
            s.wait_for(lambda: popups(s) is None, 30, "the menu to close")
            probe = s.wine(os.path.join(WIN32_DIR, "zprobe.exe"), "show-menu", x, y, spec)
            rect = s.wait_for(lambda: popups(s), 30, "the probe's menu to open")
            theirs = s.screenshot("menu-probe.png").crop_rows(*rect)
            probe.kill()
            s.wait_exit(probe, 60)
            s.wait_for(lambda: popups(s) is None, 30, "the probe's menu to close")
            check(rect == [ours.x, ours.y, ours.w, ours.h], "the menu is %s, the same items make %s"
                  % ([ours.x, ours.y, ours.w, ours.h], rect))
            return mine == theirs, mine

        same, japanese = shown(MENU_JA)
        check(same, "with no Language stored the menu does not show the Japanese items")
        # Read at start-up, as every stored setting is.
        s.probe("reg-set-text", "Language", "en")
        s.probe("post", "ZORVANE", WM_COMMAND, 40011, 0)
        check(s.wait_exit(proc, 60) == 0, "ZORVANE did not end with 0")
        s.start_zorvane()
        s.wait_window("ZORVANE", 90)
        same, english = shown(MENU_EN)
        check(same, "with Language en the menu does not show the English items")
        check(english != japanese, "the two menus look alike")


def submenu(s, parent):
    """The submenu once its window shows beside the channel menu."""
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--maxdepth", "1", "--class", "zorvane.exe"],
                       env=s.env, stdout=subprocess.PIPE, timeout=60)
    for wid in r.stdout.decode().split():
        geometry = dict(line.split("=", 1) for line in s.xdotool("getwindowgeometry", "--shell", wid).split("\n"))
        rect = [int(geometry[k]) for k in ("X", "Y", "WIDTH", "HEIGHT")]
        if rect[0] >= parent.x + parent.w - 8 and parent.y <= rect[1] < parent.y + parent.h:
            sub = Menu(s, rect)
            return sub if len(sub.bands) == 2 else None
    return None


if __name__ == "__main__":
    run_cases([test_menu_resource_texts, test_channel_menu_and_double_click, test_channel_menu_language])
