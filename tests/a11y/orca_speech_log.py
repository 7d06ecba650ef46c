#!/usr/bin/python3
"""Starts Orca with its debug log written line by line, so that a test reads
each utterance as soon as Orca speaks it.

Usage: orca_speech_log.py LOG [ORCA-ARGUMENTS...]

Orca opens its debug file with full buffering; the log is only useful to a
test that reads it while Orca runs, so the file is opened line-buffered.
Speech stays enabled: Orca writes every utterance as a "SPEECH OUTPUT:" line
whether or not a speech server answers (with speech disabled it would drop
its own messages, the very thing the tests listen for)."""
import builtins
import runpy
import sys

log = sys.argv[1]
_open = builtins.open


def _line_buffered(file, mode="r", *args, **kwargs):
    if file == log and "w" in mode:
        return _open(file, mode, 1)
    return _open(file, mode, *args, **kwargs)


builtins.open = _line_buffered
sys.argv = ["orca", "--debug-file", log] + sys.argv[2:]
runpy.run_path("/usr/bin/orca", run_name="__main__")
