#pragma once
/*
 * The speech synthesiser TNE: a shared library "tne.so" in the engine folder
 * (<common files folder>/ovr/bin) with one entry point, TneMain. It speaks
 * UTF-8 text into a 16-bit mono ".wav" file.
 *
 * Calling convention. TneMain takes an operation number and four arguments
 * and returns a 32-bit result: 0 for success, any other value an error code.
 * The arguments are pointer wide (TneArg, intptr_t) so that an argument can
 * carry a text or record address on 64-bit systems; on a 32-bit system they
 * are the four 32-bit arguments of the operation table. Arguments an
 * operation does not use must be 0. The operation numbers never change.
 *
 *  op  arguments                                 what it does
 *   1  0, 0, 0, 0                                start-up: opens the speech library and
 *                                                applies the saved speech settings
 *  28  0, 0, 0, 0                                after start-up: reads the settings file
 *                                                again and applies it
 *  39  const char* wavPath, 0, 0, 0              opens (creates or replaces) the output
 *                                                file; only one output can be open
 *  39  0 (null), 0, 0, 0                         closes the output file
 *   3  const char* text, 0, 0, 0                 speaks the NUL-terminated UTF-8 text into
 *                                                the open output (plain text, never markup)
 *   5  TneSpeechSettings*, TNE_SETTINGS_READ     the speech settings in use
 *   5  TneSpeechSettings*, TNE_SETTINGS_WRITE    checks, applies and saves new settings
 *   5  char* buffer, TNE_SETTINGS_LIST_VOICES,   the voices on this system, one a line:
 *      bufferSize, 0                             "<voice>\t<description>\n"
 *   2  0, 0, 0, 0                                shut-down: closes the output, if any;
 *                                                start-up may follow again (the speech
 *                                                library itself stays loaded for the
 *                                                life of the process)
 *
 * The synthesiser's own settings (voice, rate, pitch) live in its settings
 * file $XDG_CONFIG_HOME/OVR/TNE/tne.ini, section [Speech], keys Voice, Rate,
 * Pitch. The engine has no window of its own: a program that "shows the
 * synthesiser's settings" reads them with operation 5, lets the user change
 * them in its own dialog and writes them back with operation 5.
 *
 * Order: 1 first; 39, 3 and 5 only between 1 and 2; 3 only while an output
 * is open; 39 with a path only while none is open. Out of order calls fail
 * with a code and change nothing. One thread at a time.
 *
 * Speaking ahead. Operation 3 may return before its text is in the file: the
 * engine speaks the texts of one output on several processes and writes them
 * in order, and each call returns within about one piece's time. Closing the
 * output (39 null) or shut-down (2) first writes everything still in hand, so
 * the closed file holds all the texts given. A failure of speech in hand is
 * answered by the next operation 3, or else by the close (the file is then
 * incomplete). An output file deleted before the close is taken as given up:
 * the speech in hand is dropped and nothing is left behind. Settings written
 * while an output is open apply to the texts given after them.
 */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TNE_EXPORT __attribute__((visibility("default")))

typedef intptr_t TneArg;
typedef int32_t (*TneMainFunction)(int32_t operation, TneArg a1, TneArg a2, TneArg a3, TneArg a4);

#define TNE_LIBRARY_NAME "tne.so"
#define TNE_ENTRY_NAME "TneMain"

enum TneOperation {
  TNE_OP_STARTUP = 1,
  TNE_OP_SHUTDOWN = 2,
  TNE_OP_SPEAK = 3,
  TNE_OP_SETTINGS = 5,
  TNE_OP_AFTER_STARTUP = 28,
  TNE_OP_OUTPUT = 39
};

enum TneSettingsMode {
  TNE_SETTINGS_READ = 0,
  TNE_SETTINGS_WRITE = 1,
  TNE_SETTINGS_LIST_VOICES = 2
};

/* Limits of the settings; a write outside them fails with TNE_ERROR_BAD_ARGUMENT. */
#define TNE_RATE_MIN 80     /* words per minute */
#define TNE_RATE_MAX 450
#define TNE_RATE_DEFAULT 175
#define TNE_PITCH_MIN 0
#define TNE_PITCH_MAX 100
#define TNE_PITCH_DEFAULT 50
#define TNE_VOICE_DEFAULT "en-us"

typedef struct TneSpeechSettings {
  uint32_t structSize; /* sizeof(TneSpeechSettings), set by the caller */
  char voice[64];      /* NUL-terminated voice name, e.g. "en-us" */
  int32_t rate;        /* words per minute */
  int32_t pitch;       /* 0 to 100 */
} TneSpeechSettings;

/* Error codes: only ever appended to. A start-up that fails inside the
 * speech library returns that library's own non-zero status instead. */
#define TNE_OK 0
#define TNE_ERROR_UNKNOWN_OPERATION 0x544E0001
#define TNE_ERROR_NOT_STARTED 0x544E0002
#define TNE_ERROR_OUTPUT_ALREADY_OPEN 0x544E0003
#define TNE_ERROR_NO_OUTPUT 0x544E0004
#define TNE_ERROR_CANNOT_CREATE_OUTPUT 0x544E0005
#define TNE_ERROR_WRITE_FAILED 0x544E0006
#define TNE_ERROR_BAD_ARGUMENT 0x544E0007
#define TNE_ERROR_SYNTHESIS 0x544E0008
#define TNE_ERROR_SETTINGS_NOT_SAVED 0x544E0009
#define TNE_ERROR_UNKNOWN_VOICE 0x544E000A
#define TNE_ERROR_BUFFER_TOO_SMALL 0x544E000B

TNE_EXPORT int32_t TneMain(int32_t operation, TneArg a1, TneArg a2, TneArg a3, TneArg a4);

#ifdef __cplusplus
}
#endif
