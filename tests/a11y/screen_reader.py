"""What a screen reader meets when it uses ql: the program runs on a private
simulated card, keys are pressed through the X server (XTest, as a keyboard
would), and every event a screen reader would speak is heard through an
AT-SPI listener. Used by the journeys in journeys.py.

Nothing here sleeps for a fixed time: every wait is for an AT-SPI event or a
condition, with a time-out."""
import os
import re
import shutil
import subprocess
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# The events Orca acts on: the focus, the item under the caret, names and
# texts that change, values of progress bars, new windows.
EVENT_TYPES = [
    "object:state-changed:focused",
    "object:active-descendant-changed",
    "object:property-change:accessible-name",
    "object:text-changed:insert",
    "object:property-change:accessible-value",
    "window:activate",
    "window:create",
]


def _safe(call, default=""):
    try:
        value = call()
        return default if value is None else value
    except Exception:  # the object went away while we looked
        return default


class Heard:
    """One event as a screen reader receives it."""

    def __init__(self, kind, role, name, detail, text, window):
        self.kind, self.role, self.name = kind, role, name
        self.detail, self.text, self.window = detail, text, window

    def __repr__(self):
        extra = " %r" % self.text if self.text else ""
        return "<%s %s %r%s>" % (self.kind, self.role, self.name, extra)


def _window_of(obj):
    """The name of the window that holds obj."""
    node, depth = obj, 0
    while node is not None and depth < 60:
        role = _safe(node.get_role_name)
        if role in ("frame", "dialog", "alert", "window", "file chooser dialog"):
            return _safe(node.get_name)
        node = _safe(node.get_parent, None)
        depth += 1
    return ""


class Listener:
    """Collects events of one program (by process id)."""

    def __init__(self, pid):
        self.pid = pid
        self.events = []
        self.focus = None  # the accessible with the focus
        self.item = None  # the item under the caret of the focused list
        self._listener = Atspi.EventListener.new(self._on_event)
        for kind in EVENT_TYPES:
            self._listener.register(kind)

    def close(self):
        for kind in EVENT_TYPES:
            _safe(lambda k=kind: self._listener.deregister(k))

    def _on_event(self, event):
        source = event.source
        if source is None or _safe(source.get_process_id, -1) != self.pid:
            return
        kind = event.type
        role = _safe(source.get_role_name)
        # A split pane's position moves with every layout: nothing a screen reader says.
        if kind == "object:property-change:accessible-value" and role != "progress bar":
            return
        name = _safe(source.get_name)
        text = ""
        if kind.startswith("object:text-changed"):
            text = event.any_data if isinstance(event.any_data, str) else ""
        if kind.startswith("window:") and isinstance(event.any_data, str) and event.any_data:
            name = event.any_data  # the name when it happened: a window may be gone by now
        where = _window_of(source) if kind.startswith("window:") or "focused" in kind else ""
        heard = Heard(kind, role, name, event.detail1, text, where)
        if kind == "object:state-changed:focused" and event.detail1:
            if role == "table cell":
                # A cell of a list: the list keeps the focus, the cell is the caret's item.
                self.item = source
                table = _safe(source.get_parent, None)
                if table is not None and (self.focus is None or not _same(table, self.focus)):
                    self.focus = table
            else:
                self.focus = source
                self.item = None
        elif kind == "object:active-descendant-changed":
            child = event.any_data
            if child is not None:
                heard.text = _safe(child.get_name)
                if self.focus is not None and _same(source, self.focus):
                    self.item = child
        self.events.append(heard)


def _same(a, b):
    try:
        return a.get_process_id() == b.get_process_id() and a.path == b.path
    except Exception:
        return a is b


def pump(seconds=0.0):
    """Lets pending AT-SPI events arrive for up to `seconds`."""
    ctx = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while ctx.pending():
            ctx.iteration(False)
        if time.monotonic() >= end:
            return
        time.sleep(0.01)


def wait_for(condition, timeout, what):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        pump()
        time.sleep(0.02)
    value = condition()  # the last pump may have brought it
    if value:
        return value
    raise AssertionError("timed out waiting for %s" % what)


class Orca:
    """The screen reader itself, on the test's display and accessibility bus:
    what it says is read from its log ("SPEECH OUTPUT: '...'" lines)."""

    # "SPEECH OUTPUT: 'text'" then the voice it used ("{...}", after a blank for a single character).
    SPEECH = re.compile(r"SPEECH OUTPUT: '(.*)'(?: voice=\S+)? ?\{.*\}$")

    def __init__(self):
        self.box = tempfile.mkdtemp(prefix="orca-")
        self.log = os.path.join(self.box, "orca.log")
        env = dict(os.environ)
        # Its own settings, never the user's: a fresh profile says everything.
        for var, sub in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data")):
            env[var] = os.path.join(self.box, sub)
            os.makedirs(env[var], exist_ok=True)
        here = os.path.dirname(os.path.abspath(__file__))
        self.proc = subprocess.Popen(["/usr/bin/python3", os.path.join(here, "orca_speech_log.py"), self.log,
                                      "--replace", "-u", os.path.join(self.box, "prefs")],
                                     env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._read = 0
        self._partial = ""
        self.spoken = []
        self.mark = 0
        wait_for(lambda: self.utterances(), 30, "Orca to start speaking")

    def utterances(self):
        """Everything Orca has said so far, one entry an utterance."""
        try:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                f.seek(self._read)
                chunk = f.read()
                self._read = f.tell()
        except OSError:
            return self.spoken
        lines = (self._partial + chunk).split("\n")
        self._partial = lines.pop()
        for line in lines:
            m = self.SPEECH.search(line)
            if m:
                self.spoken.append(m.group(1))
        return self.spoken

    def set_mark(self):
        self.mark = len(self.utterances())

    def said(self, since=None):
        return self.utterances()[self.mark if since is None else since:]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(5)
        keep = os.environ.get("QL_KEEP_ORCA_LOG")  # a folder to keep Orca's own log in, to see why
        if keep:
            shutil.copy(self.log, os.path.join(keep, "orca-%d.log" % self.proc.pid))
        shutil.rmtree(self.box, ignore_errors=True)


def describe(obj):
    if obj is None:
        return "nothing"
    return "%s %r" % (_safe(obj.get_role_name), _safe(obj.get_name))


class Program:
    """ql on a private simulated card, on the shared test display."""

    def __init__(self, stage, files=(), card_files=(), card_folders=(), env=None, capacity="64M", attached=True):
        self.stage = os.path.abspath(stage)
        self.box = tempfile.mkdtemp(prefix="ql-a11y-")
        self.env = dict(os.environ)
        for var, sub in (("XDG_RUNTIME_DIR", "run"), ("XDG_CONFIG_HOME", "config"),
                         ("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache")):
            self.env[var] = os.path.join(self.box, sub)
            os.makedirs(self.env[var], mode=0o700, exist_ok=True)
        self.env["SDL_AUDIODRIVER"] = "dummy"
        self.env.pop("QL_PROMPT_LOG", None)
        self.env.update(env or {})
        self.pc = os.path.join(self.box, "pc")
        os.makedirs(self.pc)
        for name, content in files:
            path = os.path.join(self.pc, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(content if isinstance(content, bytes) else content.encode())
        self.card = os.path.join(self.box, "card")
        self._qlcard("create", self.card, "--capacity", capacity)
        for folder in card_folders:
            os.makedirs(os.path.join(self.card, folder), exist_ok=True)
        for name, content in card_files:
            with open(os.path.join(self.card, name), "w") as f:
                f.write(content)
        if attached:
            self._qlcard("attach", self.card)
        # The PC browser opens in the folder the user last used.
        settings = os.path.join(self.env["XDG_CONFIG_HOME"], "OVR", "Quillet Transfer")
        os.makedirs(settings, exist_ok=True)
        with open(os.path.join(settings, "settings.ini"), "w") as f:
            f.write("[Settings]\nSourceDir=%s\n" % self.pc)
        self.proc = None
        self.listener = None
        self.app = None
        self.orca = None  # the screen reader, for journeys that listen to it

    def _qlcard(self, *args):
        subprocess.run([os.path.join(self.stage, "qlcard")] + list(args), env=self.env, check=True,
                       stdout=subprocess.DEVNULL)

    def start(self, timeout=30):
        self.proc = subprocess.Popen([os.path.join(self.stage, "ql")], env=self.env, cwd=self.pc,
                                     stdout=subprocess.DEVNULL, stderr=open(os.path.join(self.box, "ql.err"), "w"))
        self.listener = Listener(self.proc.pid)

        def found():
            desktop = Atspi.get_desktop(0)
            for i in range(_safe(desktop.get_child_count, 0)):
                app = _safe(lambda: desktop.get_child_at_index(i), None)
                if app is not None and _safe(app.get_process_id, -1) == self.proc.pid:
                    return app
            return None

        self.app = wait_for(found, timeout, "ql on the accessibility bus")
        # Ready when the status line tells the space of the card, or that there is none.
        wait_for(lambda: self.find(role="status bar", name_part=" free") or self.find(name_part=" free, ")
                 or self.find(role="status bar", name="Quillet not connected"), timeout, "the space line")
        return self

    def stop(self):
        if self.orca:
            self.orca.stop()
        if self.listener:
            self.listener.close()
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(10)
        shutil.rmtree(self.box, ignore_errors=True)

    # Looking at the tree.
    def windows(self):
        app = self.app
        return [c for c in (_safe(lambda i=i: app.get_child_at_index(i), None)
                            for i in range(_safe(app.get_child_count, 0))) if c is not None]

    def find(self, role=None, name=None, name_part=None, root=None, showing=True):
        roots = [root] if root is not None else self.windows()
        for r in roots:
            hit = self._find(r, role, name, name_part, showing, 0)
            if hit is not None:
                return hit
        return None

    def _find(self, obj, role, name, name_part, showing, depth):
        if depth > 40:
            return None
        r = _safe(obj.get_role_name)
        n = _safe(obj.get_name)
        ok = (role is None or r == role) and (name is None or n == name) and (name_part is None or name_part in n)
        if ok and showing:
            ok = _safe(lambda: obj.get_state_set().contains(Atspi.StateType.SHOWING), False)
        if ok:
            return obj
        if r in ("table cell",):  # large tables: never below a cell
            return None
        for i in range(min(_safe(obj.get_child_count, 0), 400)):
            child = _safe(lambda i=i: obj.get_child_at_index(i), None)
            if child is not None:
                hit = self._find(child, role, name, name_part, showing, depth + 1)
                if hit is not None:
                    return hit
        return None

    # The keyboard.
    def key(self, *keys):
        """Presses keys as the keyboard would, for example key("alt+s")."""
        self.mark = len(self.listener.events)
        if self.orca:
            self.orca.set_mark()
        subprocess.run(["xdotool", "key", "--delay", "30"] + list(keys), check=True, env=self.env)

    def run_ql(self, *args):
        """A second ql, as the launcher starts it: it hands its request to the window."""
        self.mark = len(self.listener.events)
        if self.orca:
            self.orca.set_mark()
        subprocess.run([os.path.join(self.stage, "ql")] + list(args), env=self.env, timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def type_text(self, text):
        self.mark = len(self.listener.events)
        if self.orca:
            self.orca.set_mark()
        subprocess.run(["xdotool", "type", "--delay", "30", text], check=True, env=self.env)

    # What the screen reader hears.
    def heard(self, since=None):
        return self.listener.events[since if since is not None else getattr(self, "mark", 0):]

    def focus(self):
        return self.listener.focus if self.listener else None

    def wait_focus(self, role=None, name=None, window=None, timeout=10):
        def ok():
            f = self.listener.focus
            if f is None:
                return False
            if not _safe(lambda: f.get_state_set().contains(Atspi.StateType.FOCUSED), False):
                return False
            if role is not None and _safe(f.get_role_name) != role:
                return False
            if name is not None and _safe(f.get_name) != name:
                return False
            if window is not None and _window_of(f) != window:
                return False
            return True

        try:
            return wait_for(ok, timeout, "focus")
        except AssertionError:
            raise AssertionError("expected the focus on %s %r in %r, but it is on %s in %r; heard %r" % (
                role, name, window, describe(self.listener.focus),
                _window_of(self.listener.focus) if self.listener.focus else "", self.heard()[-15:]))

    def wait_heard(self, predicate, timeout=10, what="an event"):
        start = getattr(self, "mark", 0)
        try:
            return wait_for(lambda: next((e for e in self.listener.events[start:] if predicate(e)), None), timeout, what)
        except AssertionError:
            raise AssertionError("never heard %s; heard %r" % (what, self.listener.events[start:][-25:]))

    def focus_window(self):
        return _window_of(self.listener.focus) if self.listener.focus else ""

    def item(self):
        """The item under the caret of the focused list, as the screen reader knows it:
        the last cell that took the focus, else the cell that holds it now."""
        if self.listener.item is not None:
            return _safe(self.listener.item.get_name)
        table = self.listener.focus
        if table is None or _safe(table.get_role_name) != "table":
            return None
        for i in range(min(_safe(table.get_child_count, 0), 500)):
            cell = _safe(lambda i=i: table.get_child_at_index(i), None)
            if cell is not None and _safe(lambda: cell.get_state_set().contains(Atspi.StateType.FOCUSED), False):
                return _safe(cell.get_name)
        return None

    def card_has(self, name):
        return os.path.exists(os.path.join(self.card, name))


class Host(Program):
    """A test-only program that shows one window of ql (one that the program
    does not open by itself yet), with private data folders and files."""

    def __init__(self, command, files=()):
        self.stage = None
        self.box = tempfile.mkdtemp(prefix="ql-a11y-")
        self.env = dict(os.environ)
        for var, sub in (("XDG_RUNTIME_DIR", "run"), ("XDG_CONFIG_HOME", "config"),
                         ("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache")):
            self.env[var] = os.path.join(self.box, sub)
            os.makedirs(self.env[var], mode=0o700, exist_ok=True)
        for name, content in files:
            path = os.path.join(self.box, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(content)
        # "{box}" in the command stands for the private folder.
        self.command = [part.replace("{box}", self.box) for part in command]
        self.proc = None
        self.listener = None
        self.app = None
        self.card = None
        self.orca = None

    def start(self, timeout=30):
        self.output = os.path.join(self.box, "host.out")
        self.proc = subprocess.Popen(self.command, env=self.env, cwd=self.box, stdout=open(self.output, "w"),
                                     stderr=open(os.path.join(self.box, "host.err"), "w"))
        self.listener = Listener(self.proc.pid)

        def found():
            desktop = Atspi.get_desktop(0)
            for i in range(_safe(desktop.get_child_count, 0)):
                app = _safe(lambda: desktop.get_child_at_index(i), None)
                if app is not None and _safe(app.get_process_id, -1) == self.proc.pid:
                    return app
            return None

        self.app = wait_for(found, timeout, "the host on the accessibility bus")
        wait_for(lambda: any(_safe(w.get_role_name) == "dialog" for w in self.windows()), timeout, "its dialog")
        return self

    def exit_code(self, timeout=10):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def read(self, name):
        try:
            with open(os.path.join(self.box, name)) as f:
                return f.read()
        except OSError:
            return None
