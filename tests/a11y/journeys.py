#!/usr/bin/python3
"""The user's main journeys with a screen reader, as tables of steps: keys go
in through the X server, and after each step the focus (role and name), the
item under the caret and what a screen reader would speak are checked over
AT-SPI.

Usage: journeys.py STAGE-FOLDER [JOURNEY-NAME...]"""
import os
import subprocess
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_reader import Host, Orca, Program, describe, pump, wait_for, _safe, _window_of  # noqa: E402
from gi.repository import Atspi  # noqa: E402

MAIN = "Quillet Transfer"
PC_LIST = ("table", "PC files")
DEVICE_LIST = ("table", "Quillet files")
# A combo box takes the focus on its button, which carries the box's name.
COMBO = ("combo box", "toggle button")


# Steps. Each is a tuple: the first word says what it does.
def key(*keys):
    return ("key",) + keys


def type_text(text):
    return ("type", text)


def focus(role, name, window=MAIN):
    """The focus is on this control (a list counts with its caret cell)."""
    return ("focus", role, name, window)


def item(name):
    """The caret of the focused list is on this line."""
    return ("item", name)


def selected(count):
    """So many lines of the focused list are selected."""
    return ("selected", count)


def heard(kind, role, text):
    """Since the last key, an event of this kind on this role carried the text (or one of the texts)."""
    return ("heard", kind, role, text)


def window(role, name):
    """Since the last key, a window of this role and name opened or came to the front."""
    return ("window", role, name)


def shown(role, name):
    """Since the last key, a window of this role and name was announced as it appeared or came to the
    front: a new window, or one shown again, not merely renamed."""
    return ("shown", role, name)


def no_window(part):
    """Since the last key, no window whose name holds this text opened."""
    return ("no_window", part)


def on_card(name, present=True):
    return ("card", name, present)


def exits(code):
    """The test host ended with this exit code."""
    return ("exits", code)


def data_file(name, content):
    """The test host's file (below its private folder) holds exactly this text."""
    return ("data_file", name, content)


def printed(text):
    """The test host printed this line."""
    return ("printed", text)


def printed_only(*lines):
    """The test host printed these lines and nothing else."""
    return ("printed_only", lines)


def on_pc(name, present=True):
    """The PC folder of the journey holds this file (or not)."""
    return ("pc", name, present)


def dialog_text(title, text):
    """The dialog (or message box) of this title shows a text holding these words, where a screen reader reads it."""
    return ("dialog_text", title, text)


def pane_text(part):
    """The focused text control shows a text holding this part, as a screen reader reads it."""
    return ("pane_text", part)


def caret(offset):
    """The caret of the focused text control is at this character offset."""
    return ("caret", offset)


def named_controls(window_role=None, window_name=None):
    """The window (by default the active one) has no control that can take the focus without a name."""
    return ("named", window_role, window_name)


def focused_text(*parts):
    """The focused text control holds each of these texts."""
    return ("focused_text", parts)


def closes():
    """ql is closed with Alt+F4, as a user closes a window, and ends."""
    return ("closes",)


def setting(name, value):
    """After ql ended, its settings file holds name=value in the group Settings."""
    return ("setting", name, value)


# Test hosts: programs under the test binaries that show a window ql does not open yet.
OPTIONS = "Options"
SECTIONS_FILE = ("data/sections.ini", "[Sections]\n1=Chapter\n2=Part\n3=Book\n")
SECTIONS_HOST = ("sections_page_host", "{box}/data/sections.ini", "1")
RANGE = "Select Audio Book Range"
# A book of chapters of 1, 0.5, 1 and 0.5 MiB on a card with 3 MiB free (1 MiB of it kept free).
BOOK_NAV = ("data/book.nav", "#guid book-1\n#type audio\n"
            "0 A One\n100000 B Two\n180000 C Three\n280000 D Four\n300000 E End\n")
BOOK_HOST = ("range_dialog_host", "book", "{box}/data/book.nav", str(3 * 1048576))
# An audio book of 6000000 bytes whose copy on the device is read at 1300000.
AUDIO_HOST = ("range_dialog_host", "audio", "Hobbit.aa", "6000000", "100000000", "4000", "0", "1300000")
# The notice after a firmware update; with a number, the Quillet goes away after so many milliseconds.
DISCONNECT = "Please Disconnect"
DISCONNECT_TEXT = ("The firmware update has been successfully sent to the Quillet.\n\n"
                   "Please disconnect your Quillet now so the update may be installed.")

# The note synchronisation dialogs over three notes to handle, the PC folder with ":".
SYNC_CONFIRM = "Synchronization Confirmation"
SYNC_WARNING = "Note Synchronization Warning"
SYNC_FOLDER = "/home/ana/Notes: \u00e9t\u00e9"
SYNC_LINES = ["caf\u00e9.txt from " + SYNC_FOLDER,
              "r\u00e9unions\\\u00c9lan.txt <> " + SYNC_FOLDER + " [prompting required]",
              "Zo\u00eb.txt to " + SYNC_FOLDER]
SYNC_QUILLET = "Use the file on the Quillet"

# The Advanced Audio Options over stored values: time compression at 1.505, pauses on.
AUDIO_OPTIONS = "Advanced Audio Options"
AUDIO_OPTIONS_HOST = ("audio_options_host", "1", "150500", "1", "50999", "250")
SPEED_EDIT = "Speed (1.1 - 3.0)"
PERCENT_EDIT = "Compress by (1 - 100 percent)"
MIN_PAUSE_EDIT = "Ignore pauses less than (MS)"
SYNC_PC = "Use the file on the PC"

# A tagged recording of two seconds, made when its journey starts (lame and Python's wave module).
def says(text, timeout=10):
    """Since the last key, Orca spoke an utterance holding this text (journeys with orca=True)."""
    return ("says", text, timeout)


def says_once(text, within=2.0):
    """Since the last key, Orca spoke this text in exactly one utterance, and no more within so many seconds."""
    return ("says_once", text, within)


def never_says(text, within=2.0):
    """Orca speaks nothing holding this text within so many seconds of the last key."""
    return ("never_says", text, within)


def recent_folder_saved():
    """After ql ended, its settings file keeps the PC folder among the Favorites."""
    return ("recent_folder_saved",)


def document_fixture(name):
    """A document made by a real program, from the tests' fixtures."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "documents", name)
    with open(path, "rb") as f:
        return f.read()


def tagged_mp3():
    import subprocess
    import tempfile
    import wave
    with tempfile.TemporaryDirectory() as work:
        wav, mp3 = os.path.join(work, "talk.wav"), os.path.join(work, "talk.mp3")
        with wave.open(wav, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(8000)
            w.writeframes(b"\0\0" * 16000)
        subprocess.run(["lame", "--quiet", "--tt", "Chapter One", "--ta", "A. Writer", wav, mp3], check=True)
        with open(mp3, "rb") as f:
            return f.read()


PREVIEW_TEXT = "Hello from the preview.\n\n\n\nSecond   line of the file.\n"

# The journeys. Each: files on the PC, files and folders on the card, faults, steps.
THREE = [("a.txt", "one\n"), ("b.txt", "two\n"), ("c.txt", "three\n")]

# Two notes on the card, and the keys that open NOTES, select a note and choose Retrieve from its menu.
NOTES_ON_CARD = [("NOTES/a.txt", "a"), ("NOTES/b.txt", "b")]
RETRIEVE_FROM_NOTES = [
    key("alt+f"), focus(*DEVICE_LIST),
    item("ql_doc.txt"),
    key("Down"),
    item("NOTES <folder>"),
    key("Return"),
    heard("object:property-change:accessible-name", "table", "Quillet files in NOTES"),
    key("Down"), selected(1),
    key("Menu"),
    focus("menu item", "Delete", window=""),
    key("t"),
]

JOURNEYS = {
    # With Orca itself: the end of a send is spoken without the user asking for the status bar.
    "orca_hears_the_end_of_a_send": dict(files=THREE, orca=True, steps=[
        focus(*PC_LIST),
        key("Home"), key("shift+Down"), selected(2),
        key("Return"),
        says("Sent 2 files."),
        focus(*PC_LIST),
        on_card("a.txt"), on_card("b.txt"),
    ]),
    # A card that takes 1.5 s for every 128 KiB: the window answers the screen reader all the while, Orca
    # names the progress window and its Cancel, and Escape stops the send at the next piece written.
    "orca_slow_card_answers_and_cancels": dict(
            files=[("big1.txt", "word " * 200000), ("big2.txt", "word " * 200000)], orca=True, steps=[
        focus(*PC_LIST),
        ("slow_card", 1500),  # from here on: the start of the window writes to the card too
        key("ctrl+a"), selected(2),
        key("Return"),
        says("Sending", timeout=15),
        says("Cancel", timeout=15),
        ("answers", "Sending", 250, 20),
        key("Escape"),
        ("gone_within", "Sending", 1500 + 1500),
        on_card("big2.txt", present=False),
        focus(*PC_LIST),
    ]),
    # Results spoken by Orca without asking for the status bar: a queued batch, a removed entry, a retrieve.
    "orca_hears_the_queue": dict(files=THREE, attached=False, orca=True, steps=[
        focus(*PC_LIST),
        key("ctrl+a"),
        key("Return"),
        window("alert", "Quillet Transfer"),
        key("Return"),  # Yes: queue them
        says("Queued 3 files"),
        focus(*PC_LIST),
        key("alt+u"),
        focus("table", "Queued files", window="Quillet Queue Management"),
        key("Delete"),  # nothing picked yet: said why
        says("No entry is selected"),
        key("Down"), selected(1),
        key("Delete"),
        says("Removed 1 entry."),
    ]),
    "orca_hears_a_retrieve": dict(card_files=NOTES_ON_CARD, orca=True, steps=RETRIEVE_FROM_NOTES + [
        focus("text", "Folder", window="Select Folder"),
        key("Return"),
        says("Retrieved 1 file."),
    ]),
    # A dialog's status line is heard as it changes: the size of a range, the place of a marker.
    "orca_hears_the_range_size": dict(host=BOOK_HOST, files=[BOOK_NAV], orca=True, steps=[
        focus("table", "From", window=RANGE),
        key("Down"),
        item("Two"),
        says("2.0 MB selected"),
        key("alt+t"), focus("table", "Through", window=RANGE),
        key("Up"), item("Four"),
        key("Up"), item("Three"),
        says("1.5 MB selected"),
    ]),
    "orca_hears_the_marker_place": dict(host=SECTIONS_HOST, files=[SECTIONS_FILE], orca=True, steps=[
        focus("check box", "Use section markers", window=OPTIONS),
        key("alt+t"), focus("text", "Type or paste marker", window=OPTIONS),
        says("Type or paste marker"),  # a field that holds text is named before its text is read
        key("alt+d"),
        says("Chapter, 2 of 3"),
    ]),
    # Every way of closing saves alike: Alt+F4 keeps the Favorites as Close does.
    "alt_f4_keeps_favorites": dict(files=THREE, steps=[
        focus(*PC_LIST),
        key("Home"), key("Return"),
        heard("object:text-changed:insert", "status bar", "Sent 1 file."),
        focus(*PC_LIST),
        closes(),
        recent_folder_saved(),
    ]),
    # The PC list: Backspace goes up, and Enter in the location box (Ctrl+L) opens the typed folder.
    "pc_list_up_and_typed_folder": dict(files=[("inner/deep.txt", "d\n")] + THREE, steps=[
        focus(*PC_LIST),
        key("ctrl+l"),
        type_text("inner"),
        key("Return"),
        focus(*PC_LIST),
        # The list now shows the typed folder: its one file is previewed.
        heard("object:text-changed:insert", "text", "d\n"),
        key("BackSpace"),
        # Up again: the first file of the folder above is previewed.
        heard("object:text-changed:insert", "text", "one\n"),
        focus(*PC_LIST),
    ]),
    # Properties: the check box is spoken by its own text, not by the line of facts above it.
    "orca_names_properties_and_options": dict(files=THREE, card_files=[("one.txt", "1")], orca=True, steps=[
        key("alt+f"), focus(*DEVICE_LIST),
        key("Down"),
        key("alt+Return"),
        focus("check box", "Locked", window=None),
        says("Locked check box"),
        key("Escape"),
        focus(*DEVICE_LIST),
        key("alt+l"), focus(*PC_LIST),
        key("ctrl+t"),
        window("dialog", "Options"),
        says("Options"),
        never_says("free,", within=1.0),
        key("Escape"),
        focus(*PC_LIST),
    ]),
    # Space picks a line and says so; it never sends or opens. Enter acts.
    "orca_space_selects": dict(files=THREE, card_folders=["Books"], orca=True, steps=[
        focus(*PC_LIST),
        # An arrow picks the line it moves to; Space lets it go and picks it again.
        key("Home"), key("Down"),
        selected(1),
        key("space"),
        says("not selected"),
        selected(0),
        key("space"),
        says("selected"),
        selected(1),
        never_says("Sent", within=1.5),
        on_card("b.txt", present=False),
        key("alt+f"), focus(*DEVICE_LIST),
        key("Down"),
        item("Books <folder>"),
        selected(1),
        key("space"),
        says("not selected"),
        selected(0),
        never_says("Quillet files in Books", within=1.0),
        key("Return"),
        heard("object:property-change:accessible-name", "table", "Quillet files in Books"),
    ]),
    # The device list says where the user is: the folder opened, back on the folder just left, an empty folder.
    "orca_device_list_places": dict(card_folders=["Books", "Music"], card_files=[("Books/ch1.txt", "c")],
                                    orca=True, steps=[
        key("alt+f"), focus(*DEVICE_LIST),
        key("Down"),
        item("Books <folder>"),
        key("Return"),
        says("ch1.txt"),
        key("BackSpace"),
        says("Books <folder>"),
        item("Books <folder>"),
        # An empty folder says so.
        key("Down"), item("Music <folder>"),
        key("Return"),
        says("folder is empty"),
    ]),
    # A filled field is named as Tab reaches it, and only once: the Quillet Folder box from either side.
    # A PDF chosen in the list is read for the preview pane in the background: the list goes on
    # answering, and Alt+P reaches the pane holding the document's text, which Orca reads.
    "orca_reads_a_pdf_preview": dict(files=lambda: [("keepers.pdf", document_fixture("pages.pdf")),
                                                    ("notes.txt", "Other file.\n")], orca=True, steps=[
        focus(*PC_LIST),
        key("Home"), says("keepers.pdf"),
        key("Down"), says("notes.txt"),
        key("Up"), says("keepers.pdf"),
        key("alt+p"), focus("text", "Preview"),
        pane_text("The Keepers of Skerrow Point"),
        says("Keepers of Skerrow"),
    ]),
    "orca_names_the_folder_box": dict(card_folders=["Books"], card_files=[("Books/ch1.txt", "c")], orca=True, steps=[
        key("alt+p"),
        key("Tab"), focus("text", "Quillet Folder"),
        says_once("Quillet Folder"),
        key("alt+f"), focus(*DEVICE_LIST),
        key("End"), key("Up"), item("Books <folder>"),
        key("Return"), focus("table", "Quillet files in Books"),
        says("ch1.txt"),
        key("shift+Tab"), focus("text", "Quillet Folder"),
        says_once("Quillet Folder"),
        says("\\Books"),
    ]),
    # The device list says the caret's line wherever the user lands in it: on entering it, after the
    # first arrow, back from its menu, after a Delete and after a refresh.
    "orca_device_list_says_the_line": dict(card_files=[("one.txt", "1"), ("two.txt", "2"), ("three.txt", "3")],
                                           orca=True, steps=[
        key("alt+f"), focus(*DEVICE_LIST),
        says("one.txt"),
        key("Down"),
        says("ql_doc.txt"),
        key("Down"),
        says("three.txt"),
        key("Menu"),
        focus("menu item", "Delete", window=""),
        key("Escape"),
        focus(*DEVICE_LIST),
        says("three.txt"),
        key("Delete"),
        window("alert", "Confirm Delete"),
        key("Return"),
        focus(*DEVICE_LIST),
        says("two.txt"),
        key("F6"),
        says("one.txt"),
        key("Down"),
        says("ql_doc.txt"),
    ]),
    "start_in_pc_list": dict(files=THREE, steps=[
        focus(*PC_LIST),
        named_controls(),
    ]),
    "send_three_with_enter": dict(files=THREE, slow=150, steps=[
        focus(*PC_LIST),
        key("ctrl+a"),
        selected(3),
        key("Return"),
        window("dialog", "Sending"),
        heard("object:property-change:accessible-value", "progress bar", ""),
        heard("object:text-changed:insert", "status bar", "Sent 3 files."),
        focus(*PC_LIST),
        selected(3),
        on_card("a.txt"), on_card("b.txt"), on_card("c.txt"),
    ]),
    # A slow card: the progress window is a dialog with a named bar, and it answers between writes.
    "progress_dialog_names": dict(files=[("part%02d.txt" % n, "part %d\n" % n) for n in range(1, 41)], slow=80, steps=[
        key("ctrl+a"),
        key("Return"),
        # Looked at while it is on screen: every control named, the bar among them.
        ("dialog_shows", "Sending", ("progress bar", "Progress")),
        heard("object:property-change:accessible-value", "progress bar", ""),
        heard("object:text-changed:insert", "status bar", "Sent 40 files."),
        focus(*PC_LIST),
        on_card("part40.txt"),
    ]),
    # Batch after batch in one session: each time the progress window is announced and takes the focus
    # as a new window would, and the focus comes back to the list afterwards.
    "every_send_shows_the_progress_window": dict(
            files=[("part%02d.txt" % n, "part %d\n" % n) for n in range(1, 41)], slow=80, steps=[
        focus(*PC_LIST),
        key("Home"), selected(1),
        key("Return"),
        shown("dialog", "Sending"),
        heard("object:text-changed:insert", "status bar", "Sent 1 file."),
        focus(*PC_LIST),
        key("Down"), key("shift+End"), selected(39),
        key("Return"),
        shown("dialog", "Sending"),
        # The focus goes to its Cancel (read by the name it had when heard: the window may be gone by now).
        heard("object:state-changed:focused", "push button", ""),
        heard("object:property-change:accessible-value", "progress bar", ""),
        heard("object:text-changed:insert", "status bar", "Sent 39 files."),
        focus(*PC_LIST),
        on_card("part40.txt"),
    ]),
    "mnemonics_from_pc_list": dict(files=THREE, steps=[
        focus(*PC_LIST),
        key("alt+r"), focus(COMBO, "Favorites"),
        key("alt+l"), focus(*PC_LIST),
        key("alt+p"), focus("text", "Preview"),
        key("alt+l"), focus(*PC_LIST),
        key("alt+d"), focus("text", "Quillet Folder"),
        key("alt+l"), focus(*PC_LIST),
        key("alt+f"), focus(*DEVICE_LIST),
        key("alt+l"), focus(*PC_LIST),
        # Buttons are pressed: Send sends the file under the caret, no search opens.
        key("Home"), key("alt+s"),
        heard("object:text-changed:insert", "status bar", "Sent 1 file."),
        focus(*PC_LIST),
        on_card("a.txt"),
    ]),
    "mnemonics_from_device_list": dict(files=THREE, card_files=[("readme.txt", "r")], steps=[
        key("alt+f"), focus(*DEVICE_LIST),
        key("alt+r"), focus(COMBO, "Favorites"),
        key("alt+f"), focus(*DEVICE_LIST),
        key("alt+p"), focus("text", "Preview"),
        key("alt+f"), focus(*DEVICE_LIST),
        key("alt+d"), focus("text", "Quillet Folder"),
        key("alt+f"), focus(*DEVICE_LIST),
        key("alt+l"), focus(*PC_LIST),
    ]),
    "delete_asks_and_keeps_the_place": dict(card_files=[("one.txt", "1"), ("two.txt", "2"), ("three.txt", "3")], steps=[
        key("alt+f"), focus(*DEVICE_LIST), selected(0),
        key("Down"), selected(1),
        key("Delete"),
        window("alert", "Confirm Delete"),
        named_controls(),
        key("Return"),
        focus(*DEVICE_LIST),
        selected(0),
        ("gone_from_card_one_of", ["one.txt", "ql_doc.txt", "two.txt", "three.txt"]),
        ("caret_on_remaining",),
    ]),
    "message_box_and_back": dict(card_files=[("one.txt", "1"), ("two.txt", "2")], steps=[
        key("alt+f"), focus(*DEVICE_LIST),
        key("Down"), selected(1),
        key("Delete"),
        window("alert", "Confirm Delete"),
        key("Escape"),
        focus(*DEVICE_LIST),
        selected(1),
        on_card("one.txt"), on_card("two.txt"),
    ]),
    "refresh_selects_nothing": dict(card_files=[("readme.txt", "r")], card_folders=["Books"], steps=[
        key("alt+f"), focus(*DEVICE_LIST),
        key("F6"), selected(0),
        key("Delete"),
        no_window("Confirm"),
        on_card("readme.txt"), on_card("Books"),
    ]),
    "context_menu_and_new_folder": dict(card_files=[("one.txt", "1")], steps=[
        key("alt+f"), focus(*DEVICE_LIST),
        key("Down"),
        key("Menu"),
        no_window("ssert"),
        focus("menu item", "Delete", window=""),
        key("Escape"),
        focus(*DEVICE_LIST),
        key("Menu"),
        focus("menu item", "Delete", window=""),
        key("n"),
        window("dialog", "New Quillet Folder"),
        focus("text", "Name", window="New Quillet Folder"),
        named_controls(),
        type_text("Talks"),
        key("Return"),
        focus(*DEVICE_LIST),
        item("Talks <folder>"),
        on_card("Talks"),
    ]),
    "alt_enter_opens_properties": dict(card_files=[("one.txt", "1"), ("two.txt", "2")], steps=[
        key("alt+f"), key("Down"),
        key("alt+Return"),
        window("dialog", " Properties"),
        focus("check box", "Locked", window=None),
        named_controls(),
        key("Escape"),
        focus(*DEVICE_LIST),
        selected(1),
    ]),
    # Escape in the progress window stops the send; the focus is back on the list.
    "cancelled_send_returns_focus": dict(files=[("part%02d.txt" % n, "part %d\n" % n) for n in range(1, 41)],
                                         slow=80, steps=[
        key("ctrl+a"),
        key("Return"),
        ("wait_window", "dialog", "Sending"),
        key("Escape"),
        heard("object:text-changed:insert", "status bar", ("No file was sent.", " of 40 files.")),
        focus(*PC_LIST),
        on_card("part40.txt", present=False),
    ]),
    # The Quillet arrives while the window is open: the status bar says so.
    "arrival_is_said": dict(files=THREE, attached=False, steps=[
        focus(*PC_LIST),
        ("attach",),
        ("ql", "/devchange"),
        heard("object:property-change:accessible-name", "status bar", " free, "),
        focus(*PC_LIST),
    ]),
    # Retrieve from the NOTES folder's menu: the folder chooser takes the
    # focus in its folder box, Enter takes the folder shown, the end is said.
    "retrieve_note_to_pc": dict(card_files=NOTES_ON_CARD, steps=RETRIEVE_FROM_NOTES + [
        window("dialog", "Select Folder"),
        focus("text", "Folder", window="Select Folder"),
        named_controls(),
        key("Return"),
        heard("object:text-changed:insert", "status bar", "Retrieved 1 file."),
        focus("table", "Quillet files in NOTES"),
        # The selected note only (which line Down selects first depends on the caret).
        ("pc_has_one_of", ["a.txt", "b.txt"]),
    ]),
    # Escape in the folder chooser retrieves nothing and gives the focus back.
    "retrieve_escape_returns_focus": dict(card_files=[("NOTES/a.txt", "a"), ("NOTES/b.txt", "b")], steps=[
        key("alt+f"), item("ql_doc.txt"),
        key("Down"), item("NOTES <folder>"),
        key("Return"),
        heard("object:property-change:accessible-name", "table", "Quillet files in NOTES"),
        key("Down"), selected(1),
        key("Menu"), key("t"),
        window("dialog", "Select Folder"),
        key("Escape"),
        focus("table", "Quillet files in NOTES"),
        selected(1),
        on_pc("a.txt", present=False), on_pc("b.txt", present=False),
    ]),
    # A folder that does not exist is refused with a message; the focus goes back to the folder box.
    "retrieve_invalid_folder": dict(card_files=[("NOTES/a.txt", "a"), ("NOTES/b.txt", "b")], steps=[
        key("alt+f"), item("ql_doc.txt"),
        key("Down"), item("NOTES <folder>"),
        key("Return"),
        heard("object:property-change:accessible-name", "table", "Quillet files in NOTES"),
        key("Down"), selected(1),
        key("Menu"), key("t"),
        window("dialog", "Select Folder"),
        focus("text", "Folder", window="Select Folder"),
        key("ctrl+a"), type_text("/nonexistent-folder"),
        key("Return"),
        window("alert", "Quillet Transfer"),
        key("Return"),
        focus("text", "Folder", window="Select Folder"),
        key("Escape"),
        focus("table", "Quillet files in NOTES"),
        on_pc("a.txt", present=False), on_pc("b.txt", present=False),
    ]),
    # Files sent while the Quillet is away wait in the queue; its dialog lists them,
    # Delete removes only the chosen one, and Send Now delivers the rest on arrival.
    "queue_dialog": dict(files=THREE, attached=False, steps=[
        focus(*PC_LIST),
        key("ctrl+a"),
        key("Return"),
        window("alert", "Quillet Transfer"),
        key("Return"),  # Yes: queue them
        heard("object:text-changed:insert", "status bar", "Queued 3 files"),
        focus(*PC_LIST),
        key("alt+u"),
        window("dialog", "Quillet Queue Management"),
        focus("table", "Queued files", window="Quillet Queue Management"),
        item("a.txt"), selected(0),
        named_controls(),
        key("Down"), selected(1),
        key("Delete"),
        heard("object:text-changed:insert", "status bar", "Removed 1 entry."),
        focus("table", "Queued files", window="Quillet Queue Management"),
        key("Escape"),
        focus(*PC_LIST),
        ("attach",),
        ("ql", "/devchange"),
        window("dialog", "Quillet Queue Management"),
        focus("table", "Queued files", window="Quillet Queue Management"),
        key("alt+s"),
        heard("object:text-changed:insert", "status bar", "Sent 2 files."),
        focus(*PC_LIST),
        # The entry removed in the dialog is the one that stays off the card.
        ("gone_from_card_one_of", ["a.txt", "b.txt", "c.txt"]),
    ]),
    # A text file chosen in the list fills the preview pane; Tab reaches the pane, which a screen
    # reader reads by its name, and the caret stays where the user left it between visits.
    "preview_of_a_text_file": dict(files=[("a.txt", PREVIEW_TEXT), ("b.txt", "Other file.\n")], steps=[
        focus(*PC_LIST),
        key("Home"),
        key("alt+r"), focus(COMBO, "Favorites"),
        key("Tab"), focus("text", "Preview"),
        pane_text("Hello from the preview.\n\nSecond line of the file."),
        caret(0),
        named_controls(),
        key("Down"), key("Down"), caret(25),
        key("alt+l"), focus(*PC_LIST),
        key("alt+p"), focus("text", "Preview"), caret(25),
        # F7 previews the file again, from its start; Escape stops and leaves the focus alone.
        key("F7"), pane_text("Hello from the preview."), caret(0),
        key("Escape"), focus("text", "Preview"),
        # Another file: the pane follows the list.
        key("alt+l"), focus(*PC_LIST),
        key("Down"),
        key("alt+p"), focus("text", "Preview"), pane_text("Other file."),
    ]),
    # A recording shows its tags and length while it plays; the keys move in it and Escape stops it.
    "preview_of_a_recording": dict(files=lambda: [("talk.mp3", tagged_mp3())], steps=[
        focus(*PC_LIST),
        key("Home"),
        key("alt+p"), focus("text", "Preview"),
        pane_text("Title: Chapter One\nArtist: A. Writer\nTime: 00:00:02"),
        key("F12"), key("alt+F11"),
        key("Escape"), focus("text", "Preview"),
        pane_text("Time: 00:00:02"),
    ]),
    # The connection put the user manual on the card: files come first.
    "folders_are_said": dict(card_folders=["Books"], card_files=[("Books/ch1.txt", "c")], steps=[
        key("alt+f"), focus(*DEVICE_LIST),
        item("ql_doc.txt"),
        key("Down"),
        item("Books <folder>"),
        key("Return"),
        heard("object:property-change:accessible-name", "table", "Quillet files in Books"),
        item("ch1.txt"),
        key("BackSpace"),
        heard("object:property-change:accessible-name", "table", "Quillet files"),
        # Back on the folder just left, as a file manager does.
        item("Books <folder>"),
    ]),
    # The Options sheet through its keys: Ctrl+T opens it on the General page, the mnemonics reach each
    # control, Ctrl+Tab moves between the pages, Escape leaves every setting as it was.
    "options_sheet_keys": dict(files=THREE, steps=[
        focus(*PC_LIST),
        key("ctrl+t"),
        window("dialog", OPTIONS),
        focus("check box", "Send text as line oriented", window=OPTIONS),
        named_controls(),
        key("alt+m"), focus("check box", "Send audio files as music", window=OPTIONS),
        key("alt+n"), focus("check box", "Send file name as title", window=OPTIONS),
        key("alt+d"), focus("check box", "Prompt when deleting from the Quillet", window=OPTIONS),
        key("alt+o"), focus("check box", "Use sounds", window=OPTIONS),
        key("alt+y"), focus("check box", "Send/retrieve notes as synchronized", window=OPTIONS),
        key("alt+c"), focus("check box", "Synchronize notes when connecting", window=OPTIONS),
        key("alt+l"), focus("check box", "Send text as line oriented", window=OPTIONS),
        # The speech settings: the voices first, every control named, Escape back to the page.
        key("alt+t"),
        window("dialog", "Synthesized Speech Options"),
        focus("table", "Voice", window="Synthesized Speech Options"),
        named_controls(),
        key("alt+r"), focus("spin button", "Rate (words per minute)", window="Synthesized Speech Options"),
        key("alt+p"), focus("spin button", "Pitch", window="Synthesized Speech Options"),
        key("Escape"),
        # A button's key leaves the focus where it was: it comes back there.
        focus("check box", "Send text as line oriented", window=OPTIONS),
        key("ctrl+Tab"), focus("check box", "Use section markers", window=OPTIONS),
        named_controls(),
        key("ctrl+Tab"), focus("check box", "Allow Auto Preview", window=OPTIONS),
        named_controls(),
        key("alt+w"), focus("check box", "Warn when queueing files", window=OPTIONS),
        key("alt+c"), focus("check box", "Check for updates at startup", window=OPTIONS),
        key("alt+b"), focus("check box", "Send DTBs at startup", window=OPTIONS),
        key("alt+d"), focus("text", "Default Quillet folder", window=OPTIONS),
        key("alt+p"), focus("text", "Path", window=OPTIONS),
        key("alt+a"), focus("check box", "Allow Auto Preview", window=OPTIONS),
        key("ctrl+shift+Tab"), focus("check box", "Use section markers", window=OPTIONS),
        key("ctrl+shift+Tab"), focus("check box", "Send text as line oriented", window=OPTIONS),
        key("Escape"),
        focus(*PC_LIST),
        closes(),
        setting("NotSpokenWord", "0"), setting("FileNameAsTitle", "0"), setting("Sounds", "1"),
        setting("AutoPreview", "1"), setting("WarnWhenQueueing", "1"), setting("PoleForDTBs", "1"),
        setting("DefFolder", "\\"),
    ]),
    # Every setting changed on the sheet with the keys is in settings.ini after exit, in its stored units.
    "options_round_trip": dict(files=THREE, steps=[
        focus(*PC_LIST),
        key("ctrl+t"),
        focus("check box", "Send text as line oriented", window=OPTIONS),
        key("alt+l"), key("alt+m"), key("alt+n"), key("alt+d"), key("alt+o"), key("alt+y"), key("alt+c"),
        focus("check box", "Synchronize notes when connecting", window=OPTIONS),
        key("ctrl+Tab"), focus("check box", "Use section markers", window=OPTIONS),
        key("alt+s"),
        key("ctrl+Tab"), focus("check box", "Allow Auto Preview", window=OPTIONS),
        key("alt+a"), key("alt+w"), key("alt+c"), key("alt+b"),
        key("alt+d"), focus("text", "Default Quillet folder", window=OPTIONS),
        key("ctrl+a"), type_text("Books"),
        key("alt+p"), focus("text", "Path", window=OPTIONS),
        # A folder that does not exist keeps the page, with the focus back in the edit.
        key("ctrl+a"), type_text("/nonexistent-folder"),
        key("Return"),
        window("alert", "Quillet Transfer"),
        key("Return"),
        focus("text", "Path", window=OPTIONS),
        key("ctrl+a"), type_text("/tmp"),
        key("Return"),
        focus(*PC_LIST),
        # The new default folder is made on the Quillet and shown.
        on_card("Books"),
        closes(),
        setting("LineOriented", "1"), setting("NotSpokenWord", "1"), setting("FileNameAsTitle", "1"),
        setting("PromptOnDelete", "0"), setting("Sounds", "0"), setting("SyncNotes", "0"),
        setting("SyncOnConnect", "0"), setting("UseSections", "0"), setting("AutoPreview", "0"),
        setting("WarnWhenQueueing", "0"), setting("UpdateAtStartup", "0"), setting("PoleForDTBs", "0"),
        setting("DefFolder", "\\Books"), setting("TempPath", "/tmp"),
        # The audio values are untouched and kept in their stored units.
        setting("TSMScale", "150000"), setting("CompressPausePercent", "50000"), setting("MinPauseMS", "250"),
    ]),
    # About: every line in a text the screen reader reads, the Quillet's serial among them.
    "about_box": dict(files=THREE, steps=[
        focus(*PC_LIST),
        key("alt+a"),
        window("dialog", "About Quillet Transfer"),
        focus("text", "Versions", window="About Quillet Transfer"),
        focused_text("Quillet Transfer version ", "Tomeline Reader", "Murmex audio engine version ",
                     "LAME MP3 Encoder version ", "Quillet serial number: "),
        named_controls(),
        key("Escape"),
        focus(*PC_LIST),
    ]),
    # The device library's information from the Advanced page; Escape goes back to its button.
    "library_information": dict(files=THREE, steps=[
        key("ctrl+t"),
        focus("check box", "Send text as line oriented", window=OPTIONS),
        key("ctrl+Tab"), key("ctrl+Tab"),
        focus("check box", "Allow Auto Preview", window=OPTIONS),
        key("alt+i"),
        window("dialog", "DLL Information"),
        focus("text", "DLL Information", window="DLL Information"),
        focused_text("Quillet Transfer version "),
        named_controls(),
        key("Escape"),
        focus("check box", "Allow Auto Preview", window=OPTIONS),
        key("Escape"),
        focus(*PC_LIST),
    ]),
    # The "Sections" page of the options, shown by its test host in a dialog "Options".
    "sections_page_keys": dict(host=SECTIONS_HOST, files=[SECTIONS_FILE], steps=[
        focus("check box", "Use section markers", window=OPTIONS),
        named_controls(),
        key("alt+m"), focus(COMBO, "Markers", window=OPTIONS),
        key("alt+t"), focus("text", "Type or paste marker", window=OPTIONS),
        # A move keeps the focus where it was and says where the marker went.
        key("alt+d"),
        heard("object:text-changed:insert", "status bar", "Chapter, 2 of 3"),
        key("alt+d"),
        heard("object:text-changed:insert", "status bar", "Chapter, 3 of 3"),
        key("alt+u"),
        heard("object:text-changed:insert", "status bar", "Chapter, 2 of 3"),
        key("alt+r"),
        heard("object:text-changed:insert", "status bar", "Book, 2 of 2"),
        # The buttons' keys left the focus in the edit; the buttons follow it.
        focus("text", "Type or paste marker", window=OPTIONS),
        key("Tab"), focus("push button", "Insert New", window=OPTIONS),
        key("Tab"), focus("push button", "Move Up", window=OPTIONS),
        # Move Up on the top marker is disabled, and the focus on it moves to the list.
        key("space"),
        heard("object:text-changed:insert", "status bar", "Book, 1 of 2"),
        focus(COMBO, "Markers", window=OPTIONS),
        # Markers switched off: the list is not written, UseSections is saved as 0.
        key("alt+s"), focus("check box", "Use section markers", window=OPTIONS),
        key("Return"),
        exits(0),
        printed("UseSections=0"),
        data_file("data/sections.ini", SECTIONS_FILE[1]),
    ]),
    "sections_page_saves": dict(host=SECTIONS_HOST, files=[SECTIONS_FILE], steps=[
        focus("check box", "Use section markers", window=OPTIONS),
        key("alt+m"), key("Down"),
        # Insert New puts an empty marker at the selected place and the focus in its edit.
        key("alt+i"), focus("text", "Type or paste marker", window=OPTIONS),
        heard("object:text-changed:insert", "status bar", "Empty marker, 2 of 4"),
        type_text("Volume"),
        key("Return"),
        exits(0),
        printed("UseSections=1"),
        data_file("data/sections.ini", "[Sections]\n1=Chapter\n2=Volume\n3=Part\n4=Book\n"),
    ]),
    # The range dialog of a talking book: From "One" first, Through what fits from there.
    "book_range_chosen": dict(host=BOOK_HOST, files=[BOOK_NAV], steps=[
        focus("table", "From", window=RANGE),
        item("One"),
        named_controls(),
        key("Down"),
        item("Two"),
        # From "Two" the rest of the book fits: "<end of book>" is offered and chosen.
        heard("object:text-changed:insert", "status bar", "2.0 MB selected"),
        key("alt+t"), focus("table", "Through", window=RANGE),
        item("<end of book>"),
        # The last chapter and "<end of book>" are the same range.
        key("Up"), item("Four"),
        key("Up"), item("Three"),
        heard("object:text-changed:insert", "status bar", "1.5 MB selected"),
        key("alt+f"), focus("table", "From", window=RANGE),
        key("alt+t"), focus("table", "Through", window=RANGE),
        key("Return"),
        exits(0),
        printed("From=11 Through=12"),
    ]),
    "book_range_cancelled": dict(host=BOOK_HOST, files=[BOOK_NAV], steps=[
        focus("table", "From", window=RANGE),
        key("Down"),
        heard("object:text-changed:insert", "status bar", "2.0 MB selected"),
        key("Escape"),
        exits(1),
        printed("No range"),
    ]),
    # The range dialog of an audio book: the start offers the device's reading position.
    "audio_range_chosen": dict(host=AUDIO_HOST, steps=[
        focus(COMBO, "Start time", window=RANGE),
        named_controls(),
        key("Up"),
        heard("object:text-changed:insert", "status bar", "4.6 MB selected"),
        key("alt+l"), focus(COMBO, "Length", window=RANGE),
        # "End" and "20 minutes" are the same 4800000 bytes from 5 minutes on.
        key("Up"),
        key("Up"),
        heard("object:text-changed:insert", "status bar", "3.4 MB selected"),
        key("alt+s"), focus(COMBO, "Start time", window=RANGE),
        key("Tab"), focus(COMBO, "Length", window=RANGE),
        key("Tab"), focus("push button", "OK", window=RANGE),
        key("Return"),
        exits(0),
        printed("Start=1200000 Length=3600000"),
    ]),
    "audio_range_cancelled": dict(host=AUDIO_HOST, steps=[
        focus(COMBO, "Start time", window=RANGE),
        key("Escape"),
        exits(1),
        printed("No range"),
    ]),
    # The notice is read as it appears; Enter shows it again, Escape leaves it.
    "disconnect_notice_keys": dict(host=("disconnect_notice_host",), steps=[
        shown("dialog", DISCONNECT),
        focus("label", DISCONNECT_TEXT, window=DISCONNECT),
        named_controls("dialog", DISCONNECT),
        key("Return"),
        shown("dialog", DISCONNECT),
        focus("label", DISCONNECT_TEXT, window=DISCONNECT),
        key("Escape"),
        exits(0),
        printed("Enter"),
        printed("Escape"),
    ]),
    # Unplugging the Quillet closes the notice without a key.
    "disconnect_notice_closes_when_unplugged": dict(host=("disconnect_notice_host", "8000"), steps=[
        focus("label", DISCONNECT_TEXT, window=DISCONNECT),
        exits(0),
        printed("Gone"),
    ]),
    # The list of notes before a synchronisation: every line selected, Space leaves one out.
    "sync_confirm_chosen": dict(host=("sync_dialog_host", "confirm"), steps=[
        focus("table", "Notes to synchronize", window=SYNC_CONFIRM),
        item(SYNC_LINES[0]),
        selected(3),
        named_controls(),
        # Moving the caret leaves the selection alone.
        key("Down"), item(SYNC_LINES[1]),
        selected(3),
        key("space"), selected(2),
        focus("table", "Notes to synchronize", window=SYNC_CONFIRM),
        # The label's key brings the focus back to the list, on its caret line.
        key("Tab"), focus("push button", "Select All", window=SYNC_CONFIRM),
        key("alt+t"), focus("table", "Notes to synchronize", window=SYNC_CONFIRM),
        item(SYNC_LINES[1]),
        selected(2),
        key("Return"),
        exits(0),
        printed_only("Chosen 1: caf\u00e9.txt", "Chosen 0: Zo\u00eb.txt"),
    ]),
    "sync_confirm_cancelled": dict(host=("sync_dialog_host", "confirm"), steps=[
        focus("table", "Notes to synchronize", window=SYNC_CONFIRM),
        key("space"),
        key("Escape"),
        exits(1),
        printed("Cancelled"),
    ]),
    # A note changed on both sides: the question and both times are there to read.
    "sync_conflict_pc": dict(host=("sync_dialog_host", "conflict"), steps=[
        focus("radio button", SYNC_QUILLET, window=SYNC_WARNING),
        dialog_text(SYNC_WARNING, "Note name: r\u00e9unions\\\u00c9lan.txt"),
        dialog_text(SYNC_WARNING, "On the Quillet: changed Saturday, Jun 15, 2024, 12:30 PM."),
        dialog_text(SYNC_WARNING, "On your PC: changed Sunday, Jun 16, 2024, 06:35 PM."),
        dialog_text(SYNC_WARNING, "What do you want to do?"),
        named_controls(),
        key("Down"), focus("radio button", SYNC_PC, window=SYNC_WARNING),
        key("Up"), focus("radio button", SYNC_QUILLET, window=SYNC_WARNING),
        key("alt+p"), focus("radio button", SYNC_PC, window=SYNC_WARNING),
        key("Return"),
        exits(0),
        printed("Choice=UsePc"),
    ]),
    "sync_conflict_cancelled": dict(host=("sync_dialog_host", "conflict"), steps=[
        focus("radio button", SYNC_QUILLET, window=SYNC_WARNING),
        key("alt+p"), focus("radio button", SYNC_PC, window=SYNC_WARNING),
        key("Escape"),
        exits(1),
        printed("Cancelled"),
    ]),
    # Every control by its key; a box unchecked disables its edits, which keep their values.
    "audio_options_keys": dict(host=AUDIO_OPTIONS_HOST, steps=[
        shown("dialog", AUDIO_OPTIONS),
        focus("check box", "Compress time", window=AUDIO_OPTIONS),
        named_controls(),
        key("alt+s"), focus("text", SPEED_EDIT, window=AUDIO_OPTIONS),
        key("alt+c"), focus("text", PERCENT_EDIT, window=AUDIO_OPTIONS),
        key("ctrl+a"), type_text("37"),
        key("alt+i"), focus("text", MIN_PAUSE_EDIT, window=AUDIO_OPTIONS),
        # A check box's key toggles it: both go off, and Space turns time compression on again.
        key("alt+p"), focus("check box", "Compress pauses", window=AUDIO_OPTIONS),
        key("alt+t"), focus("check box", "Compress time", window=AUDIO_OPTIONS),
        key("space"),
        key("Return"),
        exits(0),
        printed_only("TSM=1 TSMScale=150500 CompressPauses=0 CompressPausePercent=37000 MinPauseMS=250"),
    ]),
    # A value out of range is said in a message box; the focus comes back to its edit.
    "audio_options_refused_value": dict(host=AUDIO_OPTIONS_HOST, steps=[
        focus("check box", "Compress time", window=AUDIO_OPTIONS),
        key("alt+i"), focus("text", MIN_PAUSE_EDIT, window=AUDIO_OPTIONS),
        key("ctrl+a"), type_text("20"),
        key("Return"),
        window("alert", "Quillet Transfer"),
        dialog_text("Quillet Transfer", "Please enter an integer between 50 and 2000."),
        key("Return"),
        focus("text", MIN_PAUSE_EDIT, window=AUDIO_OPTIONS),
        type_text("300"),
        key("alt+s"), focus("text", SPEED_EDIT, window=AUDIO_OPTIONS),
        key("ctrl+a"), type_text("1.1"),
        key("Return"),
        exits(0),
        printed_only("TSM=1 TSMScale=110000 CompressPauses=1 CompressPausePercent=50000 MinPauseMS=300"),
    ]),
    # A stored value out of range in a disabled edit: the message, then the box that enables it.
    "audio_options_refused_disabled": dict(host=("audio_options_host", "0", "150000", "0", "50000", "10"), steps=[
        focus("check box", "Compress time", window=AUDIO_OPTIONS),
        key("Return"),
        window("alert", "Quillet Transfer"),
        dialog_text("Quillet Transfer", "Please enter an integer between 50 and 2000."),
        key("Return"),
        focus("check box", "Compress pauses", window=AUDIO_OPTIONS),
        key("space"),
        key("alt+i"), focus("text", MIN_PAUSE_EDIT, window=AUDIO_OPTIONS),
        key("ctrl+a"), type_text("60"),
        key("Return"),
        exits(0),
        printed_only("TSM=0 TSMScale=150000 CompressPauses=1 CompressPausePercent=50000 MinPauseMS=60"),
    ]),
    # Escape leaves every value as it was.
    "audio_options_escape": dict(host=AUDIO_OPTIONS_HOST, steps=[
        focus("check box", "Compress time", window=AUDIO_OPTIONS),
        key("space"),
        key("alt+c"), focus("text", PERCENT_EDIT, window=AUDIO_OPTIONS),
        key("ctrl+a"), type_text("9"),
        key("Escape"),
        exits(1),
        printed_only("Cancelled"),
    ]),
}


class Failure(AssertionError):
    pass


def run_step(p, step, log):
    what = step[0]
    if what == "says":
        _, text, timeout = step
        try:
            wait_for(lambda: any(text in u for u in p.orca.said()), timeout, "Orca to say %r" % text)
        except AssertionError:
            raise AssertionError("Orca never said %r; it said %r" % (text, p.orca.said()[-15:]))
        log.append("Orca says %r" % next(u for u in p.orca.said() if text in u))
        return
    if what == "says_once":
        _, text, within = step
        run_step(p, says(text), log)
        pump(within)
        spoken = [u for u in p.orca.said() if text in u]
        if len(spoken) != 1:
            raise AssertionError("Orca said %r %d times: %r" % (text, len(spoken), spoken))
        return
    if what == "never_says":
        _, text, within = step
        pump(within)
        spoken = [u for u in p.orca.said() if text in u]
        if spoken:
            raise AssertionError("Orca said %r" % spoken)
        log.append("Orca does not say %r" % text)
        return
    if what == "key":
        p.key(*step[1:])
        log.append("press %s" % " ".join(step[1:]))
        return
    if what == "type":
        p.type_text(step[1])
        log.append("type %r" % step[1])
        return
    if what == "focus":
        _, role, name, win = step
        roles = role if isinstance(role, tuple) else (role,)
        wait_for(lambda: _focus_matches(p, roles, name, win), 10, "the focus on %s %r" % (role, name))
        log.append("focus on %s" % describe(p.focus()))
        return
    if what == "item":
        wait_for(lambda: p.item() == step[1], 10, "the caret on %r (it is on %r)" % (step[1], p.item()))
        log.append("caret on %r" % step[1])
        return
    if what == "selected":
        wait_for(lambda: _selected(p) == step[1], 5,
                 "%d selected lines (there are %s)" % (step[1], _selected(p)))
        log.append("%d selected" % step[1])
        return
    if what == "heard":
        _, kind, role, texts = step
        texts = texts if isinstance(texts, tuple) else (texts,)
        e = p.wait_heard(lambda e: e.kind == kind and e.role == role
                         # a text change is judged by the text it inserted, other events by the name
                         and any(t in (e.text if kind.startswith("object:text-changed") else e.name) for t in texts),
                         10, "%s on %s with %r" % (kind, role, texts))
        log.append("heard %r" % (e,))
        return
    if what == "window":
        _, role, name = step
        e = p.wait_heard(lambda e: e.kind in ("window:create", "window:activate", "object:property-change:accessible-name")
                         and e.role == role and name in e.name,
                         10, "a %s named %r" % (role, name))
        log.append("window %r" % (e,))
        return
    if what == "shown":
        _, role, name = step
        e = p.wait_heard(lambda e: e.kind in ("window:create", "window:activate") and e.role == role and name in e.name,
                         10, "a %s named %r appear" % (role, name))
        log.append("shown %r" % (e,))
        return
    if what == "answers":
        # Queries of the tree while the work runs: each answered within the limit, the window's name read.
        _, title, limit_ms, count = step
        dialog = wait_for(lambda: p.find(role="dialog", name_part=title), 10, "a dialog named %r" % title)
        worst = 0.0
        for _ in range(count):
            start = time.monotonic()
            name = _safe(dialog.get_name)
            cancel = p.find(role="push button", name="Cancel", root=dialog)
            worst = max(worst, (time.monotonic() - start) * 1000)
            if title not in name or cancel is None:
                raise Failure("the dialog read as %r, its Cancel %s" % (name, "found" if cancel else "missing"))
            pump(0.1)
        if worst > limit_ms:
            raise Failure("a query of the tree took %.0f ms (limit %d ms)" % (worst, limit_ms))
        log.append("%d queries answered, the slowest in %.0f ms" % (count, worst))
        return
    if what == "gone_within":
        _, title, limit_ms = step
        start = time.monotonic()
        wait_for(lambda: p.find(role="dialog", name_part=title) is None, limit_ms / 1000.0,
                 "the dialog %r gone within %d ms" % (title, limit_ms))
        log.append("the dialog %r went after %.0f ms" % (title, (time.monotonic() - start) * 1000))
        return
    if what == "no_window":
        pump(1.0)
        bad = [e for e in p.heard() if e.kind.startswith("window:") and step[1] in e.name]
        if bad:
            raise Failure("a window %r opened" % bad)
        log.append("no window with %r" % step[1])
        return
    if what == "card":
        _, name, present = step
        wait_for(lambda: p.card_has(name) == present, 10, "%s %s on the card" % (name, "" if present else "not"))
        log.append("%s %s the card" % (name, "on" if present else "not on"))
        return
    if what == "pc":
        _, name, present = step
        path = os.path.join(p.pc, name)
        wait_for(lambda: os.path.exists(path) == present, 10, "%s %s on the PC" % (name, "" if present else "not"))
        log.append("%s %s the PC" % (name, "on" if present else "not on"))
        return
    if what == "pc_has_one_of":
        there = [n for n in step[1] if os.path.exists(os.path.join(p.pc, n))]
        if len(there) != 1:
            raise Failure("expected exactly one of %r on the PC, found %r" % (step[1], there))
        log.append("%s on the PC" % there[0])
        return
    if what == "gone_from_card_one_of":
        gone = [n for n in step[1] if not p.card_has(n)]
        if len(gone) != 1:
            raise Failure("expected exactly one file deleted, gone: %r" % gone)
        log.append("deleted %s" % gone[0])
        return
    if what == "wait_window":
        _, role, title = step
        wait_for(lambda: next((w for w in p.windows() if _safe(w.get_role_name) == role
                               and title in _safe(w.get_name)), None),
                 10, "a %s named %r" % (role, title))
        log.append("%s %r is on screen" % (role, title))
        return
    if what == "slow_card":
        p._qlcard("fault", p.card, "--slow-write", str(step[1]))
        log.append("every write to the card waits %d ms" % step[1])
        return
    if what == "attach":
        p._qlcard("attach", p.card)
        log.append("the Quillet is plugged in")
        return
    if what == "ql":
        p.run_ql(*step[1:])
        log.append("ql %s" % " ".join(step[1:]))
        return
    if what == "dialog_shows":
        _, title, (role, name) = step
        dialog = wait_for(lambda: next((w for w in p.windows() if _safe(w.get_role_name) == "dialog"
                                        and title in _safe(w.get_name)), None), 10, "a dialog named %r" % title)
        problems = unnamed_focusable(p, root=dialog)
        if p.find(role=role, name=name, root=dialog) is None:
            problems.append("no %s named %r" % (role, name))
        if problems:
            raise Failure("in the dialog %r: %r" % (title, problems))
        log.append("dialog %r: every control named, %s %r shown" % (title, role, name))
        return
    if what == "dialog_text":
        _, title, text = step
        dialog = wait_for(lambda: next((w for w in p.windows() if _safe(w.get_role_name) in ("dialog", "alert")
                                        and title in _safe(w.get_name)), None), 10, "a dialog named %r" % title)
        if p.find(role="label", name_part=text, root=dialog) is None:
            raise Failure("the dialog %r shows no text with %r" % (title, text))
        log.append("dialog %r says %r" % (title, text))
        return
    if what == "caret_on_remaining":
        wait_for(lambda: p.item() is not None and p.card_has(p.item()), 10,
                 "the caret on a line that is still there (it is on %r)" % p.item())
        log.append("caret on %r" % p.item())
        return
    if what == "exits":
        code = p.exit_code()
        if code != step[1]:
            raise Failure("the host ended with %r, not %r" % (code, step[1]))
        log.append("the host ended with %d" % code)
        return
    if what == "printed":
        out = p.read("host.out") or ""
        if step[1] not in out.splitlines():
            raise Failure("the host printed %r, not %r" % (out, step[1]))
        log.append("printed %r" % step[1])
        return
    if what == "printed_only":
        out = p.read("host.out") or ""
        if out.splitlines() != list(step[1]):
            raise Failure("the host printed %r, not %r" % (out, step[1]))
        log.append("printed only %r" % (step[1],))
        return
    if what == "data_file":
        _, name, content = step
        found = p.read(name)
        if found != content:
            raise Failure("%s holds %r, not %r" % (name, found, content))
        log.append("%s as expected" % name)
        return
    if what == "focused_text":
        def text():
            f = p.focus()
            return _safe(lambda: Atspi.Text.get_text(f, 0, -1), "") if f is not None else ""
        wait_for(lambda: all(part in text() for part in step[1]), 5,
                 "the focused text to hold %r (it holds %r)" % (step[1], text()))
        log.append("the focused text holds %r" % (step[1],))
        return
    if what == "closes":
        # The window manager may still be busy with a window that just closed:
        # a key it lost is pressed once more.
        pump(0.5)
        p.key("alt+F4")
        try:
            code = p.proc.wait(10)
        except subprocess.TimeoutExpired:
            p.key("alt+F4")
            code = p.proc.wait(20)
        log.append("ql ended with %d" % code)
        return
    if what == "recent_folder_saved":
        path = os.path.join(p.env["XDG_CONFIG_HOME"], "OVR", "Quillet Transfer", "settings.ini")
        with open(path, encoding="utf-8") as f:
            text = f.read()
        group = text.split("[RecentFolders]", 1)[1] if "[RecentFolders]" in text else None
        if group is None or p.pc not in group.split("\n[", 1)[0]:
            raise Failure("settings.ini keeps no favourite %r: %r" % (p.pc, text))
        log.append("the favourites are saved")
        return
    if what == "setting":
        _, name, value = step
        path = os.path.join(p.env["XDG_CONFIG_HOME"], "OVR", "Quillet Transfer", "settings.ini")
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
        group, found = None, None
        for line in lines:
            if line.startswith("["):
                group = line.strip("[]")
            elif group == "Settings" and line.split("=", 1)[0].strip() == name:
                found = line.split("=", 1)[1].strip()
        if found != value:
            raise Failure("settings.ini has %s=%r, not %r" % (name, found, value))
        log.append("%s=%s" % (name, value))
        return
    if what == "pane_text":
        def shown():
            f = p.focus()
            return _safe(lambda: Atspi.Text.get_text(f, 0, -1), None) if f else None
        wait_for(lambda: (shown() or "").find(step[1]) >= 0, 10, "the focused text holding %r (it holds %r)"
                 % (step[1], shown()))
        log.append("the text holds %r" % step[1])
        return
    if what == "caret":
        def at():
            f = p.focus()
            return _safe(lambda: Atspi.Text.get_caret_offset(f), None) if f else None
        wait_for(lambda: at() == step[1], 5, "the caret at %d (it is at %r)" % (step[1], at()))
        log.append("caret at %d" % step[1])
        return
    if what == "named":
        problems = unnamed_focusable(p, step[1], step[2])
        if problems:
            raise Failure("unnamed controls that take the focus: %r" % problems)
        log.append("every control named")
        return
    raise Failure("unknown step %r" % (step,))


def _focus_matches(p, roles, name, win):
    f = p.focus()
    if f is None:
        return False
    # A menu's item is selected, not focused, while the menu is open.
    if _safe(f.get_role_name) != "menu item" and not _safe(
            lambda: f.get_state_set().contains(Atspi.StateType.FOCUSED), False):
        return False
    if _safe(f.get_role_name) not in roles or _safe(f.get_name) != name:
        return False
    return win is None or _window_of(f) == win


def _selected(p):
    f = p.focus()
    if f is None:
        return None
    return _safe(lambda: Atspi.Table.get_n_selected_rows(f), None)


def active_window(p):
    for w in p.windows():
        if _safe(lambda w=w: w.get_state_set().contains(Atspi.StateType.ACTIVE), False):
            return w
    return None


def unnamed_focusable(p, role=None, name=None, root=None):
    if root is not None:
        win = root
    elif role is None:
        win = active_window(p)
    else:
        win = wait_for(lambda: next((w for w in p.windows()
                                     if _safe(w.get_role_name) == role and name in _safe(w.get_name)), None),
                       10, "a %s named %r" % (role, name))
    if win is None:
        return ["no such window"]
    problems = []

    def walk(obj, depth):
        if depth > 40:
            return
        role = _safe(obj.get_role_name)
        states = _safe(obj.get_state_set, None)
        if states is not None and states.contains(Atspi.StateType.FOCUSABLE) and states.contains(
                Atspi.StateType.SHOWING) and role not in ("table cell", "table column header", "scroll bar"):
            if not _safe(obj.get_name):
                problems.append("%s in %s" % (role, describe(_safe(obj.get_parent, None))))
        if role == "table cell":
            return
        for i in range(min(_safe(obj.get_child_count, 0), 200)):
            child = _safe(lambda i=i: obj.get_child_at_index(i), None)
            if child is not None:
                walk(child, depth + 1)

    walk(win, 0)
    return problems


def run_journey(stage, journey):
    if "host" in journey:
        program, *args = journey["host"]
        hosts = os.environ.get("QL_TEST_HOSTS", os.path.join(stage, "..", "tests", "bin"))
        p = Host([os.path.join(hosts, program)] + list(args), files=journey.get("files", ()))
    else:
        files = journey.get("files", ())
        p = Program(stage, files=files() if callable(files) else files, card_files=journey.get("card_files", ()),
                    card_folders=journey.get("card_folders", ()), attached=journey.get("attached", True))
    log = []
    try:
        if journey.get("slow"):  # a slow card: each write takes this many milliseconds
            p._qlcard("fault", p.card, "--slow-write", str(journey["slow"]))
        if journey.get("orca"):  # the screen reader itself listens and speaks
            p.orca = Orca()
        p.start()
        for step in journey["steps"]:
            run_step(p, step, log)
        return True, log
    except Exception as error:  # a failed step: say where, and what was heard
        log.append("FAILED: %s" % error)
        log.append("  the focus is on %s in %r" % (describe(p.focus()), p.focus_window() if p.listener else ""))
        log.append("  last heard: %r" % (p.listener.events[-12:] if p.listener else []))
        if p.orca:
            log.append("  Orca said last: %r" % p.orca.utterances()[-12:])
        if not isinstance(error, AssertionError):
            log.append(traceback.format_exc())
        return False, log
    finally:
        p.stop()


def main():
    stage = sys.argv[1]
    names = sys.argv[2:] or list(JOURNEYS)
    failed = []
    for name in names:
        ok, log = run_journey(stage, JOURNEYS[name])
        if not ok and JOURNEYS[name].get("orca"):
            # Orca drops what it cannot keep up with on a loaded machine (its
            # "flood" mode): a journey with Orca gets one more try, and both
            # logs are shown. A fault that is there every time still fails.
            again, more = run_journey(stage, JOURNEYS[name])
            log += ["-- tried again with Orca --"] + more
            ok = again
        print("%s %s" % ("PASS" if ok else "FAIL", name))
        for line in log:
            print("    " + line)
        sys.stdout.flush()
        if not ok:
            failed.append(name)
    if failed:
        print("failed journeys: %s" % ", ".join(failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
