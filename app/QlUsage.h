#pragma once
// What "ql --help" and "ql --version" print.
#include <optional>

namespace app {

// The usage of ql: every switch, what it does, and the exit codes.
extern const char kQlUsage[];

// Prints the usage or the version to standard output when the command line
// asks for one ("--help", "-h", "/?", "--version") and gives the exit code
// (0); nothing when it asks for neither. Nothing else is done.
std::optional<int> AnswerInfoRequest(int argc, char** argv);

}  // namespace app
