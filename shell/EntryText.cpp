/*
 * Builds the text of each desktop entry, script and file-manager action as a string; nothing here
 * touches the disk. Each builder passes the program's path through the quoting layers its format
 * needs, innermost first, because the reader undoes them from the outside in. The same path gives
 * the same text each time, which lets callers compare a file on disk with a fresh text to see
 * whether it is out of date. All texts but the Thunar action carry the marker line by which a file
 * is later known as ours.
 */
#include "shell/EntryText.h"

namespace shell {

// ShellIntegration sets and takes back a default for each type in this list. A type dropped from
// it would leave its default behind in the user's mimeapps.list.
const std::vector<std::string> kBrailleTypes = {"text/x-brf", "text/x-brl"};

namespace {

// What the program takes from a file manager: braille, text, documents
// (word-processor files, OpenDocument texts, EPUB books, PDF documents,
// Markdown notes), web pages, audio and protected audio books.
const char* const kAcceptedTypes =
    "text/x-brf;text/x-brl;text/plain;text/html;application/msword;"
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document;"
    "application/rtf;text/rtf;application/vnd.oasis.opendocument.text;"
    "application/vnd.oasis.opendocument.text-flat-xml;application/epub+zip;application/pdf;"
    "text/markdown;text/x-markdown;audio/mpeg;audio/x-wav;audio/vnd.wave;video/mpeg;"
    "audio/x-pn-audibleaudio;";

// Keeps a percent sign in a path apart from the field code that follows the path: "50% off"
// becomes "50%% off". It must run before " %F" is added.
std::string DoublePercent(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

// A "#" line is a comment both in key files and in shell scripts, so one text serves both. Only
// the marker itself is searched for later; the words after it may change.
std::string MarkerLine() {
  return std::string("# ") + kGeneratedMarker + ": written by \"ql /init\", removed by \"ql /uninit\".\n";
}

// The Exec value that runs the program with the selected files.
std::string ExecWithFiles(const std::string& programPath) {
  // Quoting comes first and key-file escaping second: a "$" in the path becomes "\$" and then
  // "\\$". The field code is added last, outside the quotes, so that it is still expanded to the
  // selected files.
  return EscapeKeyFileValue(QuoteExecArgument(programPath)) + " %F";
}

// The program's icon, which lies in its own folder as in the icon theme.
std::string IconBeside(const std::string& programPath) {
  // "/opt/q/ql" gives a path below "/opt/q"; a bare name without a slash gives one below ".".
  size_t slash = programPath.find_last_of('/');
  std::string folder = slash == std::string::npos ? std::string(".") : programPath.substr(0, slash);
  return folder + "/icons/hicolor/scalable/apps/quillet-transfer.svg";
}

}  // namespace

std::string QuoteExecArgument(const std::string& argument) {
  // Always quoting is allowed and keeps every reserved character literal.
  std::string out = "\"";
  for (char c : argument) {
    // A backslash goes in front of these four, while a percent sign is doubled: a$b% becomes
    // "a\$b%%" with its quotes.
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
    if (c == '%') out += '%';
  }
  out += '"';
  return out;
}

// Must be the last layer put on a value, since a key-file reader undoes it before it looks at any
// Exec quoting.
std::string EscapeKeyFileValue(const std::string& value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one written
    // and a new quote opened: it's becomes 'it'\''s'.
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  out += '\'';
  return out;
}

// Works in one pass over the source, so the "&" of an entity just written is not escaped again.
std::string XmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// The main entry and its action run the same command. The name under Actions must match the one in
// the action's group header. TryExec holds a bare path and no command line, so it gets the
// key-file escape but no Exec quoting.
std::string ApplicationEntryText(const std::string& programPath) {
  std::string exec = ExecWithFiles(programPath);
  return "[Desktop Entry]\n" + MarkerLine() +
         "Type=Application\n"
         "Version=1.4\n"
         "Name=Quillet Transfer\n"
         "GenericName=Talking-Book Transfer\n"
         "Comment=Send documents, books and recordings to the Quillet\n"
         "Exec=" + exec + "\n"
         "TryExec=" + EscapeKeyFileValue(programPath) + "\n"
         "Icon=" + EscapeKeyFileValue(IconBeside(programPath)) + "\n"
         "Terminal=false\n"
         "Categories=Utility;Accessibility;\n"
         "MimeType=" + kAcceptedTypes + "\n"
         "Actions=send-to-quillet;\n"
         "\n"
         "[Desktop Action send-to-quillet]\n"
         "Name=" + kSendToQuilletName + "\n"
         "Exec=" + exec + "\n";
}

// Must stay a single group: ShellIntegration appends the user's kept start-up keys at the end of
// this text, where they would fall into whatever group comes last.
std::string AutostartEntryText(const std::string& launcherPath) {
  return "[Desktop Entry]\n" + MarkerLine() +
         "Type=Application\n"
         "Version=1.4\n"
         "Name=Quillet Launcher\n"
         "Comment=Opens Quillet Transfer when the Quillet is plugged in\n"
         "Exec=" + EscapeKeyFileValue(QuoteExecArgument(launcherPath)) + "\n"
         "TryExec=" + EscapeKeyFileValue(launcherPath) + "\n"
         "Terminal=false\n"
         "NoDisplay=true\n";
}

// The "#!" line has to stay first, so the marker comes second. Each turn of the loop appends one
// absolute name and shifts the oldest off: "a" and "/x/b" in /home/u end as "/home/u/a" and
// "/x/b", in their old order. The list the loop walks is expanded once before it starts, so
// changing the arguments inside does not disturb it.
std::string NautilusScriptText(const std::string& programPath) {
  return "#!/bin/sh\n" + MarkerLine() +
         "# Sends the selected files to the Quillet. The file manager gives names\n"
         "# relative to the folder it shows; they are made absolute, so that no\n"
         "# name can read as a switch.\n"
         "for f in \"$@\"; do\n"
         "  case $f in\n"
         "    /*) ;;\n"
         "    *) f=$PWD/$f ;;\n"
         "  esac\n"
         "  set -- \"$@\" \"$f\"\n"
         "  shift\n"
         "done\n"
         "exec " + ShellQuote(programPath) + " \"$@\"\n";
}

std::string NemoActionText(const std::string& programPath) {
  return "[Nemo Action]\n" + MarkerLine() +
         "Name=" + kSendToQuilletName + "\n"
         "Comment=Send the selected files to the Quillet\n"
         "Exec=" + EscapeKeyFileValue(DoublePercent(ShellQuote(programPath))) + " %F\n"
         "Selection=notnone\n"
         "Extensions=any;\n"
         "Quote=double\n";
}

std::string DolphinServiceMenuText(const std::string& programPath) {
  return "[Desktop Entry]\n" + MarkerLine() +
         "Type=Service\n"
         "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
         "MimeType=all/all;\n"
         "Actions=sendToQuillet;\n"
         "\n"
         "[Desktop Action sendToQuillet]\n"
         "Name=" + kSendToQuilletName + "\n"
         "Exec=" + ExecWithFiles(programPath) + "\n";
}

// XML escaping comes last because the XML reader undoes it first; the quotes ShellQuote adds are
// stored as "&apos;". There is no marker line, since this element lives in a file shared with the
// user's own actions and is found by its unique id.
std::string ThunarActionText(const std::string& programPath) {
  return std::string("<action>\n") +
         "\t<icon></icon>\n"
         "\t<name>" + kSendToQuilletName + "</name>\n"
         "\t<submenu></submenu>\n"
         "\t<unique-id>" + kThunarUniqueId + "</unique-id>\n"
         "\t<command>" + XmlEscape(DoublePercent(ShellQuote(programPath))) + " %F</command>\n"
         "\t<description>Send the selected files to the Quillet</description>\n"
         "\t<range></range>\n"
         "\t<patterns>*</patterns>\n"
         "\t<directories/>\n"
         "\t<audio-files/>\n"
         "\t<image-files/>\n"
         "\t<other-files/>\n"
         "\t<text-files/>\n"
         "\t<video-files/>\n"
         "</action>";
}

}  // namespace shell
