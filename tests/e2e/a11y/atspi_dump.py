#!/usr/bin/python3
"""Usage: atspi_dump.py APP-NAME [TIMEOUT [LABEL...]]

Dumps the accessible tree of a running program through AT-SPI, one line
per object: depth, role, name, states, and the name of the label that labels
it. Used to check that every control of a window speaks its name."""
import sys
import time

import pyatspi


def find_app(name, timeout):
    end = time.time() + timeout
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    return None


def labelled_by(obj):
    try:
        for rel in obj.getRelationSet():
            if rel.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                target = rel.getTarget(0)
                return target.name if target is not None else ""
    except Exception:
        pass
    return ""


def walk(obj, depth, out, records, in_chooser=False):
    try:
        states = obj.getState()
        flags = []
        if states.contains(pyatspi.STATE_FOCUSABLE):
            flags.append("focusable")
        if states.contains(pyatspi.STATE_SHOWING):
            flags.append("showing")
        role = obj.getRoleName()
        label = labelled_by(obj)
        out.append("%d\t%s\t%s\t%s\t%s" % (depth, role, obj.name or "", ",".join(flags), label))
        records.append({"role": role, "name": obj.name or "", "flags": flags, "label": label, "chooser": in_chooser})
        inside = in_chooser or role == "file chooser"
        for i in range(obj.childCount):
            child = obj.getChildAtIndex(i)
            if child is not None:
                walk(child, depth + 1, out, records, inside)
    except Exception as error:  # an object that went away while we looked
        out.append("%d\terror\t%s\t\t" % (depth, error))


def check(records, labelled):
    """Every control that can take the focus has a name, the file chooser's
    parts too, and the labelled ones are tied to their labels."""
    problems = []
    for r in records:
        if "focusable" not in r["flags"] or "showing" not in r["flags"]:
            continue
        if r["role"] in ("table cell", "table column header", "scroll bar"):
            continue
        if not r["name"]:
            problems.append("unnamed %s" % r["role"])
    for name in labelled:
        if not any(r["label"] == name + ":" for r in records):
            problems.append("no control is labelled by '%s:'" % name)
    return problems


def main():
    name = sys.argv[1]
    app = find_app(name, float(sys.argv[2]) if len(sys.argv) > 2 else 20)
    if app is None:
        print("no accessible application named %s" % name, file=sys.stderr)
        return 2
    out, records = [], []
    walk(app, 0, out, records)
    print("\n".join(out))
    labelled = [a for a in sys.argv[3:]]
    problems = check(records, labelled)
    for p in problems:
        print("PROBLEM: " + p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
