/*
 * Holds the help text of ql and settles a start that only asks for information. RunProgram calls
 * in here before it parses switches, takes the instance lock or loads the window module, so an
 * answered request ends the process without disturbing a running instance.
 */
#include "app/QlUsage.h"

#include <cstdio>

#include "QuilletVersion.h"
#include "platform/InfoRequest.h"

namespace app {

// Adjacent literals join into one string, so each printed line needs its own \n, and "\\Books"
// prints with a single backslash. Statuses 0 and 1 described here are what RunTransfer returns;
// keep text and code in step.
const char kQlUsage[] =
    "Usage: ql [SWITCH]... [FILE-OR-FOLDER]...\n"
    "Quillet Transfer sends documents, books and recordings to the Quillet talking-book\n"
    "reader. With no files it opens its window; with files it sends them and ends.\n"
    "A second start hands its files to the Quillet Transfer that is running.\n"
    "\n"
    "Sending from the command line:\n"
    "  /q                 quiet: no message boxes, except those that must be seen\n"
    "  /del               delete each PC file once it is safely on the Quillet\n"
    "  /noprogress        send without the progress window\n"
    "  /verify            read every copy back from the Quillet and compare it\n"
    "  /qlfolder FOLDER   the Quillet folder that receives the files, e.g. \\Books\n"
    "\n"
    "Desktop integration (for this user only):\n"
    "  /init              add the menu entry, Send to Quillet, the braille file types\n"
    "                     and the launcher that starts at log-in, then end\n"
    "  /uninit            remove them again, then end; they are not added again\n"
    "\n"
    "Used by the launcher qll and by the program's own update:\n"
    "  /devchange         a volume came or went: look for the Quillet again\n"
    "  /mediachange PATH  the medium of the volume mounted at PATH changed\n"
    "                     (!PATH: the medium left)\n"
    "  /updated           the program was just updated\n"
    "\n"
    "  --help             print this text and end\n"
    "  --version          print the version and end\n"
    "\n"
    "A switch begins with \"/\" or \"-\" and is matched without regard to case\n"
    "(/DEL, /del and -del are the same). \"/\" starts a switch only when one plain\n"
    "word follows, so absolute paths stay paths.\n"
    "\n"
    "Exit status: 0 done (all files sent), 1 failed or not everything was sent,\n"
    "2 the running Quillet Transfer was busy and sent nothing.\n"
    "The manual: man ql, or F1 in the window.\n";

// The result tells "answered" apart from the exit code: an optional holding 0 still tests true in
// RunProgram, which then returns 0, while nullopt lets the start go on.
std::optional<int> AnswerInfoRequest(int argc, char** argv) {
  // The platform:: prefix is needed: unqualified, the name would find this two-argument function
  // instead.
  if (platform::AnswerInfoRequest(argc, argv, {kQlUsage}, "Quillet Transfer (ql)", QUILLET_VERSION_TEXT)) return 0;
  return std::nullopt;
}

}  // namespace app
