#!/usr/bin/env python3
"""Follows the README's recipes word for word, each on a fresh store, and checks that the app
shows what the README says it shows.

Usage: readme_recipes.py SOURCE_DIR BUILD_DIR

Every command below must stand in README.md as written (blanks and line breaks aside). The
commands run in a fresh folder whose build/bin is the build's, so that the stores the recipes
name (build/...-store) start empty. The app runs offscreen, driven by a --script added to its
command line; a stand-in started on its own gets another port when the README's is taken.
"""
import json
import os
import re
import shlex
import shutil
import socket
import subprocess
import sys
import tempfile
import time

SOURCE, BUILD = sys.argv[1], sys.argv[2]
README = open(os.path.join(SOURCE, "README.md"), encoding="utf-8").read()
FLAT_README = " ".join(README.split())
WORK = tempfile.mkdtemp(prefix="brisquel-readme-")
os.makedirs(os.path.join(WORK, "build"))
os.symlink(os.path.join(BUILD, "bin"), os.path.join(WORK, "build", "bin"))
ENV = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=WORK, XDG_DATA_HOME=os.path.join(WORK, "data"),
           XDG_CONFIG_HOME=os.path.join(WORK, "config"))
ENV.pop("DISPLAY", None)
ENV.pop("WAYLAND_DISPLAY", None)
failures = []


def fail(recipe, why):
    failures.append(f"{recipe}: {why}")
    print(f"FAIL {recipe}: {why}", flush=True)


def documented(command):
    """The command's words, once checked to stand in the README."""
    if " ".join(command.split()) not in FLAT_README:
        raise AssertionError(f"the README no longer has: {command}")
    return shlex.split(command)


def free_port(wanted):
    with socket.socket() as s:
        try:
            s.bind(("127.0.0.1", wanted))
            return wanted
        except OSError:
            s.bind(("127.0.0.1", 0))
            return s.getsockname()[1]


class StandIn:
    """A stand-in started as the README starts it, on the README's port when it is free."""

    def __init__(self, command):
        words = documented(command)
        self.port = free_port(int(words[words.index("--port") + 1]))
        words[words.index("--port") + 1] = str(self.port)
        self.process = subprocess.Popen(words, cwd=WORK, env=ENV, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True)
        line = self.process.stdout.readline()
        if not line.startswith("listening on http://127.0.0.1:"):
            raise AssertionError(f"the stand-in did not start: {line!r}")

    def address(self, words):
        return [w.replace(":8090/", f":{self.port}/") for w in words]

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=20)


def run_app(command, steps, server=None):
    """Runs the README's app command with a script of steps; returns the dump it took."""
    words = documented(command)
    if server:
        words = server.address(words)
    dump = os.path.join(WORK, f"dump-{time.monotonic_ns()}.json")
    script = os.path.join(WORK, "script.txt")
    with open(script, "w", encoding="utf-8") as f:
        f.write("wait finishedLoading 30000\nwait idle 30000\ndialog-dismiss\nwait idle 30000\n")
        f.write("".join(step + "\n" for step in steps))
        f.write(f"dump {dump}\nquit\n")
    run = subprocess.run(words + ["--script", script], cwd=WORK, env=ENV, capture_output=True,
                         text=True, timeout=240)
    if run.returncode != 0:
        raise AssertionError(f"{' '.join(words)} ended with {run.returncode}: {run.stdout[-800:]} {run.stderr[-800:]}")
    with open(dump, encoding="utf-8") as f:
        return json.load(f)


def texts(dump, name):
    return [i.get("text", "") for i in dump["items"] if i.get("name") == name]


def recipe(name):
    def wrap(function):
        try:
            function()
            print(f"ok   {name}", flush=True)
        except Exception as error:  # one recipe's failure does not hide the others'
            fail(name, error)
        return function
    return wrap


@recipe("a stored forecast says its age")
def offline():
    first = run_app("build/bin/brisquel --store-dir build/offline-store --season-shift none "
                    "--now 2015-04-09T10:00:00Z", [])
    if texts(first, "age_txt"):
        raise AssertionError("a fresh download shows an age")
    server = StandIn("build/bin/brisquel-dataserver --port 8090 --season-shift none --now 2015-04-09T11:30:00Z "
                     "--fault /forecastCache/=status:503")
    try:
        later = run_app("build/bin/brisquel --data-server http://127.0.0.1:8090/ --store-dir build/offline-store "
                        "--now 2015-04-09T11:30:00Z", [], server)
    finally:
        server.stop()
    age = texts(later, "age_txt")
    if age != ["Forecast from 1 h ago"]:
        raise AssertionError(f"the title bar does not say the forecast is an hour old: {age}")


@recipe("rain risk arrows after a changed forecast")
def rain_risk():
    for now, extra in (("2015-04-09T10:00:00Z", ""), ("2015-04-09T11:00:00Z", " --forecast-revision 5")):
        server = StandIn(f"build/bin/brisquel-dataserver --port 8090 --season-shift none --now {now}{extra}")
        try:
            dump = run_app(f"build/bin/brisquel --data-server http://127.0.0.1:8090/ --store-dir build/rain-risk-store "
                           f"--now {now}", [], server)
        finally:
            server.stop()
    arrows = [i["name"] for i in dump["items"] if i.get("name") in ("rainTrend_up", "rainTrend_down")]
    if not arrows:
        raise AssertionError("no session shows an arrow")


@recipe("the rain radar at Valencia")
def radar():
    dump = run_app("build/bin/brisquel --store-dir build/radar-store --season-shift none --now 2015-11-05T14:35:00Z",
                   ["tap-item menuButton", "wait idle 10000", "tap-item button5", "wait idle 30000", "sleep 1500"])
    if dump.get("panel") != "RadarLoader":
        raise AssertionError(f"the menu's Weather radar opened {dump.get('panel')}")
    if not any(i.get("type") == "image" and i.get("w", 0) >= 400 for i in dump["items"]):
        raise AssertionError("no radar frame on screen")


@recipe("moments of the 2015 season")
def moments():
    for options, shows in (("--season-shift none --now 2015-04-11T12:00:00Z", "Americas"),
                           ("--season-shift none --now 2015-07-25T12:00:00Z", "Indianapolis"),
                           ("--season-shift none --now 2015-11-10T12:00:00Z", "Valencia")):
        documented(options)
        store = tempfile.mkdtemp(dir=WORK)
        words = ["build/bin/brisquel", "--store-dir", store] + shlex.split(options)
        script = os.path.join(WORK, "moment.txt")
        out = os.path.join(store, "dump.json")
        with open(script, "w", encoding="utf-8") as f:
            f.write(f"wait finishedLoading 30000\nwait idle 30000\ndialog-dismiss\ndump {out}\nquit\n")
        run = subprocess.run(words + ["--script", script], cwd=WORK, env=ENV, capture_output=True, text=True,
                             timeout=240)
        if run.returncode != 0:
            raise AssertionError(f"{options}: exit {run.returncode} {run.stderr[-600:]}")
        with open(out, encoding="utf-8") as f:
            dump = json.load(f)
        names = texts(dump, "trackName_txt") + texts(dump, "countryName_txt")
        if not any(shows.upper() in t.upper() for t in names):
            raise AssertionError(f"{options} does not show {shows}: {names}")


@recipe("the stand-in server alone")
def server_alone():
    server = StandIn("build/bin/brisquel-dataserver --port 0")
    server.stop()


@recipe("the chart gallery")
def gallery():
    words = documented("build/bin/brisquel-chart-gallery <folder>")
    folder = os.path.join(WORK, "gallery")
    subprocess.run(words[:-1] + [folder], cwd=WORK, env=ENV, check=True, capture_output=True, timeout=120)
    for picture in re.findall(r"docs/screenshots/charts-([a-z-]+\.png)", README):
        if not os.path.exists(os.path.join(folder, picture)):
            raise AssertionError(f"the gallery did not draw {picture}")


shutil.rmtree(WORK, ignore_errors=True)
if failures:
    sys.exit(1)
