#!/usr/bin/python3
"""The window through the desktop's accessibility bus, as a screen reader reads it, driven by
real key presses alone (xdotool through XTEST); run by tests/app/accessibility_test.sh inside
the test LAN's PC namespace, with the program already started.

Checks, in order: every control's role and name; the Tab order; the password edit's silence
while the password is typed; the status line's announcements during a search; the focus back
on the list, its rows read as cameras; Ctrl+C and its status line; Enter opening the camera's
page; a whole setting (the three addresses typed, Setting, the confirmation) with keys alone;
several cameras selected with keys alone and the batch's one confirmation read (its name, its
sentence, its plan named and read line by line, OK and Cancel) and cancelled; Close.
"""

import argparse
import os
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

PROGRAM = "nalder-tarvex"
TITLE = "Nalder Tarvex"
PASSWORD = "demo"
HINT = "Please input admin password, and push the search button."

# The dialog's children as the bus lists them: role and name, in the window's order.
CONTROLS = [
    ("tree", "Cameras"),
    ("push button", "Search"),
    ("push button", "Cancel"),
    ("label", "admin password"),
    ("password text", "admin password"),
    ("label", "IP Address"),
    ("panel", "IP Address"),
    ("label", "Subnet Mask"),
    ("panel", "Subnet Mask"),
    ("label", "Default Gateway"),
    ("panel", "Default Gateway"),
    ("push button", "Setting"),
    ("status bar", HINT),
    ("push button", "Close"),
    ("label", "[CTRL+C]: The contents of a list are changed into CSV and it copies to a clipboard."),
    ("push button", "View Help, About Nalder Tarvex"),
    ("filler", ""),
]
# Each address field's parts.
PARTS = [("text", "%s, part %d of 4" % (field, part))
         for field in ("IP Address", "Subnet Mask", "Default Gateway") for part in range(1, 5)]

# Where Tab takes the focus from the list, one press at a time.
TAB_ORDER = [
    ("push button", "Search"),
    ("password text", "admin password"),
    ("text", "IP Address, part 1 of 4"),
    ("text", "Subnet Mask, part 1 of 4"),
    ("text", "Default Gateway, part 1 of 4"),
    ("push button", "Setting"),
    ("push button", "Close"),
    ("push button", "View Help, About Nalder Tarvex"),
    ("tree", "Cameras"),
]

failures = []


def fail(message):
    print("FAIL: " + message, flush=True)
    failures.append(message)


class Bus:
    """The events of the program's objects, as a reader receives them."""

    def __init__(self):
        self.events = []
        self.focused = None
        pyatspi.Registry.registerEventListener(
            self.on_event, "object:text-changed", "object:text-caret-moved",
            "object:text-selection-changed", "object:property-change:accessible-name",
            "object:state-changed:focused")

    def on_event(self, event):
        try:
            source = event.source
            app = source.getApplication()
            if app is None or app.name != PROGRAM:
                return
            record = (str(event.type), source.getRoleName(), source.name or "", event.detail1,
                      event.any_data, source)
        except Exception:  # an object gone by the time its event is read
            return
        self.events.append(record)
        if record[0].startswith("object:state-changed:focused") and event.detail1 == 1:
            self.focused = (record[1], record[2])

    def pump(self, seconds):
        context = GLib.MainContext.default()
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            while context.iteration(False):
                pass
            time.sleep(0.02)

    def wait(self, done, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.pump(0.1)
            if done():
                return True
        return False

    def take(self):
        events, self.events = self.events, []
        return events


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, stdout=subprocess.DEVNULL)


def press(bus, *keys):
    for key in keys:
        xdotool("key", "--clearmodifiers", key)
        bus.pump(0.25)


def type_text(bus, text):
    xdotool("type", "--delay", "80", text)
    bus.pump(0.4)


def find_window(title, seconds=20):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title],
                               capture_output=True, text=True).stdout.split()
        if found:
            return found[-1]
        time.sleep(0.1)
    return None


def find_dialog(seconds=20):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == PROGRAM:
                for child in app:
                    if child is not None and child.name == TITLE:
                        return child
        time.sleep(0.2)
    return None


def cameras_of(conf):
    cameras = []
    for raw in open(conf, encoding="utf-8"):
        line = raw.strip()
        if line and not line.startswith("#"):
            fields = dict(field.split("=", 1) for field in line.split())
            cameras.append((fields["model"], fields["ip"], fields["mac"].replace(":", "-").upper()))
    return cameras


def status_names(events):
    return [e[4] if isinstance(e[4], str) and e[4] else e[2] for e in events
            if e[0].startswith("object:property-change:accessible-name") and e[1] == "status bar"]


def row_camera(name, number, cameras):
    match = re.fullmatch(r"(\d{3}): (\S+), (\S+), (\S+)", name or "")
    if match is None or match.group(1) != number:
        return None
    camera = (match.group(2), match.group(3), match.group(4).upper())
    return camera if camera in cameras else None


def find_confirmation(dialog, seconds=20):
    """The batch's confirmation: a window of the program named as the main one, with the plan."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is None or app.name != PROGRAM:
                continue
            for child in app:
                if child is None or child.name != TITLE:
                    continue
                if not child.getState().contains(pyatspi.STATE_SHOWING):
                    continue
                if any(c.getRoleName() == "tree" and c.name == "The new addresses"
                       for c in descendants(child)):
                    return child
        time.sleep(0.2)
    return None


def descendants(accessible):
    for child in accessible:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def batch_by_keyboard(bus, dialog, window, cameras, moved_address):
    """Home, then Ctrl+Down and Ctrl+Space on each further camera that can be set: several
    selected by keys alone. Setting asks once for the whole plan; it is read, then cancelled."""
    first_new = "10.77.0.61"
    xdotool("windowfocus", "--sync", window)
    bus.pump(0.3)
    press(bus, "Home")
    chosen = 1
    for number in range(2, len(cameras) + 1):
        press(bus, "ctrl+Down")
        camera = row_camera(bus.focused[1] if bus.focused else "", "%03d" % number, cameras)
        if camera is None:
            fail("Ctrl+Down reads %r, not camera %03d" % (bus.focused, number))
            return
        if camera[0] != "TR-S94":
            press(bus, "ctrl+space")
            chosen += 1
    # Control is let go, whatever the last chord left of it.
    xdotool("windowfocus", "--sync", window)
    bus.pump(0.5)
    bus.take()
    seen = []
    for _ in range(3):
        bus.focused = None
        press(bus, "Tab")
        bus.wait(lambda: bus.focused is not None, 2)
        seen.append(bus.focused)
    if bus.focused != ("text", "IP Address, part 1 of 4"):
        active = subprocess.run(["xdotool", "getactivewindow", "getwindowname"],
                                capture_output=True, text=True).stdout
        focused = [(c.getRoleName(), c.name) for c in descendants(dialog)
                   if c.getState().contains(pyatspi.STATE_FOCUSED)]
        fail("three Tabs from the list reach %r, not the IP Address; events %r; active %r; "
             "focused %r" % (seen, [e[:5] for e in bus.take()][-12:], active, focused))
        return
    type_text(bus, first_new)
    press(bus, "Tab", "Tab", "Tab")
    if bus.focused != ("push button", "Setting"):
        fail("Tabs from the IP Address reach %r, not Setting" % (bus.focused,))
        return
    bus.take()
    press(bus, "space")
    confirmation = find_confirmation(dialog)
    if confirmation is None:
        fail("Setting with %d cameras selected asked no question" % chosen)
        return
    sentence = "Setup of the %d selected cameras is changed (DHCP Disable)." % chosen
    if (confirmation.description or "") != sentence:
        fail("the confirmation says %r, not %r" % (confirmation.description, sentence))
    inside = [(c.getRoleName(), c.name or "") for c in descendants(confirmation)]
    for wanted in [("tree", "The new addresses"), ("label", "Subnet Mask: 255.255.255.0"),
                   ("label", "Default Gateway: 10.77.0.1"), ("push button", "OK"),
                   ("push button", "Cancel")]:
        if wanted not in inside:
            fail("the confirmation holds no %r: %r" % (wanted, inside))
    # The plan has the focus, its first line read as one camera's change.
    bus.wait(lambda: bus.focused is not None and " -> " in bus.focused[1], 5)
    line = re.fullmatch(r"(\S+), (\S+), (\S+) -> (\S+)", bus.focused[1] if bus.focused else "")
    if line is None or line.group(3) != moved_address or line.group(4) != first_new:
        fail("the confirmation's first line is read as %r" % (bus.focused,))
    press(bus, "Down")
    line = re.fullmatch(r"(\S+), (\S+), (\S+) -> (\S+)", bus.focused[1] if bus.focused else "")
    if line is None or line.group(4) != "10.77.0.62":
        fail("the confirmation's second line is read as %r" % (bus.focused,))
    press(bus, "Tab")
    if bus.focused != ("push button", "OK"):
        fail("Tab from the plan reaches %r, not OK" % (bus.focused,))
    press(bus, "Tab")
    if bus.focused != ("push button", "Cancel"):
        fail("Tab from OK reaches %r, not Cancel" % (bus.focused,))
    press(bus, "Escape")
    end = time.monotonic() + 10
    while time.monotonic() < end and find_confirmation(dialog, 0.1) is not None:
        bus.pump(0.1)
    if find_confirmation(dialog, 0.1) is not None:
        fail("Escape left the confirmation open")
    status = next(c for c in dialog if c.getRoleName() == "status bar")
    if (status.name or "").startswith("Setting the cameras"):
        fail("Cancel at the confirmation started the batch: %r" % status.name)
    return chosen


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--conf", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--pid", type=int, required=True)
    options = parser.parse_args()
    cameras = cameras_of(options.conf)

    bus = Bus()
    dialog = find_dialog()
    if dialog is None:
        fail("the window never showed on the accessibility bus")
        return
    window = find_window("^%s$" % TITLE)
    if window is None:
        fail("the window never showed on the X server")
        return
    xdotool("windowfocus", "--sync", window)
    bus.pump(0.5)

    # --- roles and names -----------------------------------------------------------------------
    seen = [(child.getRoleName(), child.name or "") for child in dialog]
    if seen != CONTROLS:
        fail("the controls are read as %r, not %r" % (seen, CONTROLS))
    parts = [(part.getRoleName(), part.name or "") for child in dialog
             if child.getRoleName() == "panel" for part in child if part.getRoleName() == "text"]
    if parts != PARTS:
        fail("the address parts are read as %r, not %r" % (parts, PARTS))

    # --- the Tab order, from the list, where the window starts --------------------------------
    order = []
    for _ in TAB_ORDER:
        bus.focused = None
        press(bus, "Tab")
        bus.wait(lambda: bus.focused is not None, 2)
        order.append(bus.focused)
    if order != TAB_ORDER:
        fail("Tab visits %r, not %r" % (order, TAB_ORDER))

    # --- the password, typed: nothing of it on the bus ----------------------------------------
    press(bus, "Tab", "Tab")
    if bus.focused != ("password text", "admin password"):
        fail("two Tabs from the list reach %r, not the password" % (bus.focused,))
    bus.take()
    type_text(bus, PASSWORD)
    typed = bus.take()
    leaks = [e[:5] for e in typed if e[0].startswith("object:text")]
    if leaks:
        fail("typing the password sent %r to the bus" % (leaks,))
    password = next(c for c in dialog if c.getRoleName() == "password text")
    text = password.queryText()
    shown = text.getText(0, -1)
    if any(c in shown for c in PASSWORD):
        fail("the password edit's text on the bus is %r" % shown)

    # --- Search by the keyboard: the status line announced, the focus back on the list --------
    press(bus, "shift+Tab")
    if bus.focused != ("push button", "Search"):
        fail("Shift+Tab from the password reaches %r, not Search" % (bus.focused,))
    bus.take()
    press(bus, "space")
    detected = "Detected %d products." % len(cameras)
    events = []

    def searched():
        events.extend(bus.take())
        return detected in status_names(events)

    if not bus.wait(searched, 60):
        fail("the search's end was never announced; the status line said %r" %
             (status_names(events),))
    # The run ends once every camera's details are in: the focus comes back to the list.

    def cell_focused():
        events.extend(bus.take())
        return bus.focused is not None and bus.focused[0] == "table cell"

    bus.wait(cell_focused, 60)
    announced = status_names(events)
    if not any(name.startswith("Searching") or name.startswith("Detected") for name in announced):
        fail("the search's status lines were not announced: %r" % (announced,))
    focus = [(e[1], e[2]) for e in events
             if e[0].startswith("object:state-changed:focused") and e[3] == 1]
    first = focus[-1] if focus else None
    if first is None or first[0] != "table cell" or row_camera(first[1], "001", cameras) is None:
        fail("after the search the focus is on %r, not on the first camera read as a camera" %
             (first,))

    # --- the rows read as cameras --------------------------------------------------------------
    press(bus, "Down")
    second = bus.focused
    if second is None or row_camera(second[1], "002", cameras) is None:
        fail("Down reads %r, not the second camera" % (second,))
    press(bus, "Home")
    selected = row_camera(bus.focused[1] if bus.focused else "", "001", cameras)
    if selected is None:
        fail("Home reads %r, not the first camera" % (bus.focused,))
        return

    # --- Ctrl+C: copied, and said so -----------------------------------------------------------
    bus.take()
    press(bus, "ctrl+c")
    copied = "The list is copied: %d cameras." % len(cameras)
    events = []
    if not bus.wait(lambda: events.extend(bus.take()) or copied in status_names(events), 5):
        fail("Ctrl+C was not announced: %r" % (status_names(events),))
    clipboard = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True,
                               text=True).stdout
    if len(clipboard.strip().splitlines()) != len(cameras) + 1:
        fail("the clipboard holds %r, not a header and %d cameras" % (clipboard, len(cameras)))

    # --- Enter: the selected camera's page; the window stays ----------------------------------
    press(bus, "Return")
    browser = os.path.join(options.work, "browser.log")
    end = time.monotonic() + 10
    while time.monotonic() < end and not os.path.exists(browser):
        bus.pump(0.1)
    pages = open(browser, encoding="utf-8").read().split() if os.path.exists(browser) else []
    if len(pages) != 1 or selected[1] not in pages[0]:
        fail("Enter on %r opened %r" % (selected, pages))
    if find_window("^%s$" % TITLE, 1) is None:
        fail("Enter closed the window")

    # --- a setting with keys alone -------------------------------------------------------------
    new_address = "10.77.0.51"
    press(bus, "Tab", "Tab", "Tab")
    if bus.focused != ("text", "IP Address, part 1 of 4"):
        fail("three Tabs from the list reach %r, not the IP Address" % (bus.focused,))
    type_text(bus, new_address)
    press(bus, "Tab")
    type_text(bus, "255.255.255.0")
    press(bus, "Tab")
    type_text(bus, "10.77.0.1")
    press(bus, "Tab")
    if bus.focused != ("push button", "Setting"):
        fail("Tab from the gateway reaches %r, not Setting" % (bus.focused,))
    bus.take()
    press(bus, "space")
    # The confirmation is a box of its own: Enter answers it with its default, OK.
    box = None
    end = time.monotonic() + 10
    while box is None and time.monotonic() < end:
        bus.pump(0.2)
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % TITLE],
                               capture_output=True, text=True).stdout.split()
        box = next((w for w in found if w != window), None)
    if box is None:
        fail("Setting asked no question")
        return
    xdotool("windowfocus", "--sync", box)
    press(bus, "Return")
    answered = "The camera answers at %s." % new_address
    events = []
    if not bus.wait(lambda: events.extend(bus.take()) or answered in status_names(events), 90):
        fail("the setting's end was never announced: %r" % (status_names(events),))
    bus.wait(cell_focused, 30)
    focus = [(e[1], e[2]) for e in events
             if e[0].startswith("object:state-changed:focused") and e[3] == 1]
    last = focus[-1] if focus else None
    # The camera's row, now at its new address.
    moved = "001: %s, %s, %s" % (selected[0], new_address, selected[2])
    if last is None or last[0] != "table cell" or last[1].upper() != moved.upper():
        fail("after the setting the focus is on %r, not on %r" % (last, moved))

    # --- several cameras by the keyboard: the batch's one confirmation, read and cancelled ---------
    batch = batch_by_keyboard(bus, dialog, window, cameras, new_address)

    # --- Close, by the keyboard ------------------------------------------------------------------
    xdotool("windowfocus", "--sync", window)
    bus.pump(0.3)
    for _ in range(12):
        if bus.focused == ("push button", "Close"):
            break
        press(bus, "Tab")
    press(bus, "space")
    end = time.monotonic() + 20
    while time.monotonic() < end and os.path.exists("/proc/%d" % options.pid):
        with open("/proc/%d/stat" % options.pid) as stat:
            if stat.read().split(") ")[1].startswith("Z"):
                break
        time.sleep(0.1)
    else:
        if os.path.exists("/proc/%d" % options.pid):
            fail("Close by the keyboard did not end the program")


if __name__ == "__main__":
    main()
    if failures:
        sys.exit(1)
    print("accessibility: every check passed")
