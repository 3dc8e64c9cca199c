#!/usr/bin/env python3
"""Reads the test window as a screen reader would, over AT-SPI.

Usage: atspi_client.py PROGRAM

Starts PROGRAM (the test window), finds it on the accessibility bus, reads the progress bar and
the progress cell of its table, makes a part of the bar fail and waits for the bar's
description-changed event, changes the cell's list and waits for the cell's name- and
description-changed events, makes the bar busy and reads it as busy (not 0 %), then ends the
program. Runs inside Atspi's own main loop, as a caching client does, so
that a description read before a change is only read again when the program says it changed.
Exits 0 when everything read as expected, 1 otherwise, 77 when pyatspi is missing.
"""

import os
import subprocess
import sys
import time

try:
    import pyatspi
    from gi.repository import GLib
except ImportError as error:
    print(f"SKIP: pyatspi is not available ({error}); scripts/deps.sh installs python3-pyatspi",
          flush=True)
    sys.exit(77)

APP = "kyprogress-atspi-window"
FIND_TIMEOUT = 20.0   # seconds for the program to show up on the bus
EVENT_TIMEOUT = 5.0   # seconds for an event after a change
POLL = 0.05
DESCRIPTION = "object:property-change:accessible-description"
NAME = "object:property-change:accessible-name"
EVENTS = (DESCRIPTION, NAME)


def log(text):
    print(text, flush=True)


class Client:
    def __init__(self, program):
        self.path = program
        self.program = None
        self.failures = []
        self.bar = None
        self.cell = None
        self.stage = "bar"
        self.cell_events = set()
        self.fails_sent = 0

    def expect(self, what, got, wanted):
        mark = "ok  " if got == wanted else "FAIL"
        log(f"{mark} {what}: {got!r}" + ("" if got == wanted else f" (wanted {wanted!r})"))
        if got != wanted:
            self.failures.append(what)

    def send(self, command):
        self.program.stdin.write(command + "\n")
        self.program.stdin.flush()

    # --- Finding the window -----------------------------------------------------------------

    def find(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == APP:
                bar = pyatspi.findDescendant(app, lambda a: a.getRole() == pyatspi.ROLE_PROGRESS_BAR)
                table = pyatspi.findDescendant(app, lambda a: a.getRole() == pyatspi.ROLE_TABLE)
                if bar is not None and table is not None:
                    return bar, table
        return None

    # --- The steps, run from Atspi's main loop ----------------------------------------------

    def start(self):
        # The accessibility bus and its registry come up for the client first: a registry
        # started by the program's own registration can wait on the program while the program
        # waits on it, until D-Bus gives up.
        log(f"applications on the accessibility bus before the program: {pyatspi.Registry.getDesktop(0).childCount}")
        env = dict(os.environ)
        env.update(QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1", QT_QPA_PLATFORM="xcb")
        self.program = subprocess.Popen([self.path], stdin=subprocess.PIPE, env=env, text=True)
        self.deadline = time.monotonic() + FIND_TIMEOUT
        GLib.timeout_add(int(POLL * 1000), self.look_for_window)

    def look_for_window(self):
        if self.program.poll() is not None:
            return self.stop(f"the program ended early with status {self.program.returncode}")
        try:
            found = self.find()
        except Exception as error:  # the bus may answer half-built trees while the window opens
            found = None
            log(f"(still looking: {error})")
        if found is None:
            if time.monotonic() > self.deadline:
                return self.stop(f"{APP} did not show up on the accessibility bus in {FIND_TIMEOUT} s")
            return True
        self.bar, table = found
        self.read_first(table)
        return False

    def read_first(self, table):
        bar = self.bar
        log(f"progress bar name={bar.name!r} desc={bar.description!r} "
            f"value={bar.queryValue().currentValue}")
        self.expect("bar role", bar.getRoleName(), "progress bar")
        self.expect("bar name", bar.name, "Download")
        self.expect("bar value", bar.queryValue().currentValue, 8.0)
        self.expect("bar description", bar.description, "8 %; 10 parts: 10 in process")

        self.cell = table.queryTable().getAccessibleAt(0, 1)
        cell = self.cell
        log(f"table cell name={cell.name!r} desc={cell.description!r}")
        self.expect("cell role", cell.getRoleName(), "table cell")
        self.expect("cell name", cell.name, "42 %")
        self.expect("cell description", cell.description,
                    "42 %; 5 parts: 2 done, 1 in process, 1 with errors, 1 failed")

        # Both listeners before any change, so that the program knows of them by the time the
        # cell changes.
        pyatspi.Registry.registerEventListener(self.on_property, *EVENTS)
        self.fail_next()

    def fail_next(self):
        # A registration reaches the program over the bus while the command goes through a
        # pipe; should the first change come before the program knows anyone listens, the next
        # one is announced.
        if self.fails_sent == 3:
            return self.stop(f"no description-changed event within {EVENT_TIMEOUT} s of 3 failures")
        self.fails_sent += 1
        self.send("fail")
        self.timer = GLib.timeout_add(int(EVENT_TIMEOUT * 1000), self.fail_next)
        return False

    def on_property(self, event):
        if self.stage == "bar" and event.source == self.bar and event.type == DESCRIPTION:
            GLib.source_remove(self.timer)
            description = event.source.description
            log(f"event {event.type} from {event.source.getRoleName()} {event.source.name!r}; "
                f"description now {description!r}")
            failed = self.fails_sent
            self.expect("bar description after the failure", description,
                        f"8 %; 10 parts: {10 - failed} in process, {failed} failed")
            self.stage = "cell"
            self.send("cell")
            self.timer = GLib.timeout_add(int(EVENT_TIMEOUT * 1000), self.cell_timeout)
        elif self.stage == "cell" and event.source == self.cell:
            log(f"event {event.type} from {event.source.getRoleName()}")
            self.cell_events.add(event.type)
            if self.cell_events == set(EVENTS):
                GLib.source_remove(self.timer)
                self.stage = "done"
                log(f"table cell after the change name={self.cell.name!r} desc={self.cell.description!r}")
                self.expect("cell name after the change", self.cell.name, "62 %")
                self.expect("cell description after the change", self.cell.description,
                            "62 %; 5 parts: 3 done, 1 in process, 1 failed")
                self.stage = "busy"
                self.send("busy")
                self.timer = GLib.timeout_add(int(EVENT_TIMEOUT * 1000), self.busy_timeout)
        elif self.stage == "busy" and event.source == self.bar and event.type == DESCRIPTION:
            GLib.source_remove(self.timer)
            self.stage = "done"
            description = event.source.description
            log(f"busy bar: description {description!r}")
            # A busy bar is busy, not 0 %: the busy state, a range of 0 to 0, "busy" first.
            self.expect("busy bar description", description.split(";")[0], "busy")
            self.expect("busy bar state", self.bar.getState().contains(pyatspi.STATE_BUSY), True)
            self.expect("busy bar maximum", self.bar.queryValue().maximumValue, 0.0)
            self.stop(None)

    def busy_timeout(self):
        return self.stop(f"no description-changed event within {EVENT_TIMEOUT} s of the bar turning busy; "
                         f"it reads desc={self.bar.description!r}")

    def cell_timeout(self):
        return self.stop(f"the cell announced only {sorted(self.cell_events)} within {EVENT_TIMEOUT} s "
                         f"of its list's change; it reads name={self.cell.name!r} "
                         f"desc={self.cell.description!r}")

    def stop(self, failure):
        if failure:
            log(f"FAIL {failure}")
            self.failures.append(failure)
        pyatspi.Registry.stop()
        return False

    def finish(self):
        if self.program is None:
            return 1
        if self.program.poll() is None:
            try:
                self.send("quit")
                self.program.stdin.close()
            except BrokenPipeError:
                pass
        try:
            status = self.program.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.program.kill()
            status = self.program.wait()
            self.failures.append("the program did not end when told to")
        self.expect("program exit status", status, 0)
        return 1 if self.failures else 0


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    client = Client(sys.argv[1])
    # A last guard: whatever hangs, the loop ends.
    GLib.timeout_add_seconds(int(FIND_TIMEOUT + 4 * EVENT_TIMEOUT + 10),
                             lambda: client.stop("the client ran out of time"))
    GLib.idle_add(lambda: client.start() and False)
    pyatspi.Registry.start()
    return client.finish()


if __name__ == "__main__":
    sys.exit(main())
