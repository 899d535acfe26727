#!/usr/bin/python3
"""Reads the app's accessible tree from outside, as a screen reader on the desktop does: the app
runs on a virtual X display with a private session bus, and the AT-SPI registry is asked for its
objects. Skips (exit 77) with a message where the display, the bus or pyatspi cannot be had."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77


def skip(reason):
    print("SKIP: " + reason)
    sys.exit(SKIP)


def start(args, env=None):
    return subprocess.Popen(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)


def main():
    app, dataserver = sys.argv[1], sys.argv[2]
    for tool in ("Xvfb", "dbus-daemon"):
        if not shutil.which(tool):
            skip(tool + " is not installed")
    started = []
    try:
        # A display of our own, its number chosen by the server.
        xvfb = start(["Xvfb", "-displayfd", "1", "-screen", "0", "480x800x24", "-nolisten", "tcp"])
        started.append(xvfb)
        display = xvfb.stdout.readline().strip()
        if not display:
            skip("Xvfb did not start")
        bus = start(["dbus-daemon", "--session", "--nofork", "--print-address=1"])
        started.append(bus)
        address = bus.stdout.readline().strip()
        if not address:
            skip("no session bus could be started")
        os.environ["DISPLAY"] = ":" + display
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        try:
            import pyatspi
        except ImportError:
            skip("python3-pyatspi is not installed")
        # Asking for the desktop starts the accessibility bus, which the app waits for.
        pyatspi.Registry.getDesktop(0)

        server = start([dataserver, "--port", "0", "--now", "2015-04-08T10:00:00Z", "--season-shift", "none"])
        started.append(server)
        base = server.stdout.readline().strip().replace("listening on ", "")
        with tempfile.TemporaryDirectory() as folder:
            script = os.path.join(folder, "script.txt")
            ready = os.path.join(folder, "ready.json")
            with open(script, "w") as f:
                f.write("wait finishedLoading 30000\nwait idle 30000\ndialog-dismiss\nkey Tab\n"
                        "dump %s\nsleep 30000\nquit\n" % ready)
            env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                       QT_ACCESSIBILITY="1")
            brisquel = subprocess.Popen([app, "--script", script, "--data-server", base, "--store-dir", folder,
                                         "--now", "2015-04-08T10:00:00Z", "--screen", "480x800"],
                                        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            started.append(brisquel)
            deadline = time.time() + 40
            while not os.path.exists(ready) and time.time() < deadline and brisquel.poll() is None:
                time.sleep(0.2)
            if not os.path.exists(ready):
                print("FAIL: the app did not reach its home screen")
                return 1
            return check(pyatspi)
    finally:
        for p in reversed(started):
            p.kill()
            p.wait()


def walk(node, depth=0):
    yield node, depth
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def check(pyatspi):
    desktop = pyatspi.Registry.getDesktop(0)
    apps = [desktop.getChildAtIndex(i) for i in range(desktop.childCount)]
    brisquel = [a for a in apps if a is not None and a.name.lower() == "brisquel"]
    if not brisquel:
        print("FAIL: no application named Brisquel on the bus (%s)" % [a.name for a in apps if a])
        return 1
    nodes = list(walk(brisquel[0]))
    for node, depth in nodes:
        print("  " * depth + "%s | %s | %s" % (node.getRoleName(), node.name, node.description[:80]))
    by_name = {node.name: node for node, _ in nodes}
    failures = []
    for name, role in (("Menu", pyatspi.ROLE_PUSH_BUTTON), ("Share", pyatspi.ROLE_PUSH_BUTTON),
                       ("Add to calendar", pyatspi.ROLE_PUSH_BUTTON), ("Race", pyatspi.ROLE_PUSH_BUTTON),
                       ("10 day forecast", pyatspi.ROLE_CHART)):
        node = by_name.get(name)
        if node is None or node.getRole() != role:
            failures.append("%s: %s" % (name, node.getRoleName() if node else "missing"))
    race = by_name.get("Race")
    if race is not None and "rain risk" not in race.description:
        failures.append("Race description: " + race.description)
    # Tab moved the focus to the menu button.
    menu = by_name.get("Menu")
    if menu is not None and not menu.getState().contains(pyatspi.STATE_FOCUSED):
        failures.append("Menu is not focused")
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
