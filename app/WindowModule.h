#pragma once
// The window side of ql lives in a module of its own beside the program
// ("qlwindow.so"), loaded only by a run that shows something. Its one entry
// runs the whole program from the command line with the toolkit started.
#ifdef __cplusplus
extern "C" {
#endif

#define QL_WINDOW_MODULE "qlwindow.so"
#define QL_WINDOW_ENTRY "QlWindowMain"

// Returns the process exit code.
typedef int (*QlWindowMainFunction)(int argc, char** argv);

#ifdef __cplusplus
}
#endif
