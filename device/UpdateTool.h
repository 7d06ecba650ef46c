#pragma once
// The update tool: qlupdate.so in <common files>/ovr/bin, created by its C
// factory CreateUpdateTool. It finds newer versions of the program ("ql"),
// of the Quillet's firmware ("qlx") and of the reader ("tlr") in an update
// feed, fetches them into the user's private temporary folder, checks each
// file and installs program updates.
//
// The feed is a folder or an http(s) URL, named by the line Feed= in the
// section [Update] of "update.ini" beside the tool. It holds "manifest.ini"
// and its detached ed25519 signature "manifest.sig" (64 bytes), made with the
// project's key, whose public half is built into the tool. The manifest
// names, per product short name, the newest version and its file:
//
//   [qlx]
//   Version=2.2.0.0
//   File=qlx0202._zz
//   Size=1234
//   SHA256=<64 hex digits>
//
// Nothing is used before the manifest's signature and the file's size and
// SHA-256 are checked. A program or reader update is a zip archive of the
// whole program folder; it is unpacked beside that folder and swapped in
// with one rename, so a broken-off install leaves the old folder as it was.
//
// Each method stands for one position of the tool's dispatch table, in this
// order. Every status is written through an out argument; texts are
// NUL-terminated UTF-8.
#include <cstdint>

#define UPDATE_TOOL_EXPORT __attribute__((visibility("default")))
#define UPDATE_TOOL_LIBRARY_NAME "qlupdate.so"
#define UPDATE_TOOL_FACTORY_NAME "CreateUpdateTool"
#define UPDATE_TOOL_SETTINGS_NAME "update.ini"
#define UPDATE_TOOL_INTERFACE_VERSION 2

// Statuses (only ever appended to). 0 and 13 let the caller go on, 12 means
// there is nothing to do, 1 is a refusal that is no failure (the tool's
// message says why, e.g. the program is updated by the system).
#define UPDATE_OK 0
#define UPDATE_BY_SYSTEM 1            // the program folder belongs to the system's package manager
#define UPDATE_NO_FEED 2              // update.ini names no feed
#define UPDATE_FEED_UNREACHABLE 3     // the feed could not be read (network, missing file, HTTP error)
#define UPDATE_BAD_SIGNATURE 4        // the manifest is not signed with the project's key
#define UPDATE_BAD_MANIFEST 5         // the manifest cannot be read or lacks a field
#define UPDATE_WRONG_SIZE 6           // a file is larger or smaller than the manifest says
#define UPDATE_WRONG_HASH 7           // a file's SHA-256 is not the manifest's
#define UPDATE_TIMED_OUT 8            // the feed stopped answering
#define UPDATE_FILE_ERROR 9           // the temporary or program folder could not be written
#define UPDATE_OUT_OF_ORDER 10        // an operation before the one it needs (e.g. fetch before check)
#define UPDATE_INSTALL_FAILED 11      // the archive is broken or the swap failed; nothing changed
#define UPDATE_NONE_NEWER 12          // the installed version is the newest
#define UPDATE_ALREADY_FETCHED 13     // callers go on as after 0 (firmware) or stop quietly (program);
                                      // this tool answers 0 for a file it fetched before
#define UPDATE_BAD_ARGUMENT 14
#define UPDATE_SHARED_FOLDER 15       // another program's folder holds it: it is updated with that program
#define UPDATE_STOPPED 16             // the host's wait function asked to stop (Cancel, the program ends)

// Shows one of the tool's messages to the user (the host's message box).
typedef void (*UpdateMessageFunction)(void* context, const char* text);

// Called on the caller's thread at least every 100 ms while a check or a
// fetch waits on the feed, so the host can keep its window answering. A
// non-zero answer stops the wait: the step ends with UPDATE_STOPPED.
typedef int32_t (*UpdateWaitFunction)(void* context);

class UpdateTool {
 public:
  // Initialise for a program: short name ("ql", "tlr"), product name, the
  // installed version as high word (first << 16 | second) and low word
  // (third << 16 | fourth), flags (0).
  virtual void InitProgram(const char* shortName, const char* productName, uint32_t versionHigh,
                           uint32_t versionLow, int32_t flags) = 0;
  // Options of the next check: `quietMode` 0 or 1; `maxAgeDays` -1 checks
  // the feed now whatever the last check was.
  virtual void SetCheckOptions(int32_t quietMode, int32_t maxAgeDays) = 0;
  // Shows the tool's own message for a status through the host's function.
  virtual void ShowMessage(int32_t status) = 0;
  // Reads and verifies the manifest and compares versions.
  virtual void Check(int32_t* status) = 0;
  // Fetches the checked file into the private temporary folder and verifies it.
  virtual void Fetch(int32_t* status) = 0;
  // Installs the fetched program update (flags 0). For "ql" the new program
  // is started with the switch "updated" afterwards; the caller then ends.
  virtual void Install(int32_t flags, int32_t* status) = 0;
  // The path of the fetched, verified file (empty before a fetch). The text
  // stays the tool's until the next call.
  virtual void GetFetchedPath(const char** path) = 0;
  // The folder the program or reader is installed in.
  virtual void SetProgramFolder(const char* folder) = 0;
  // Initialise for device firmware: short name ("qlx"), product name, the
  // current dotted version text, flags (0).
  virtual void InitFirmware(const char* shortName, const char* productName, const char* versionText,
                            int32_t flags) = 0;
  // The first run after an install: what the install left (the old program
  // folder, fetched files) is cleared away.
  virtual void FinishUpdate(const char* shortName, int32_t* status) = 0;
  // Gives the tool back; the object is gone afterwards.
  virtual void Release() = 0;
  // The text ShowMessage would show for a status (for logs and tests).
  virtual const char* MessageText(int32_t status) = 0;
  // The function called while the tool waits on the feed (null: none).
  virtual void SetWaitFunction(UpdateWaitFunction wait, void* context) = 0;

 protected:
  ~UpdateTool() = default;
};

extern "C" {
// `show` may be null: the tool's messages are then dropped.
typedef UpdateTool* (*CreateUpdateToolFunction)(uint32_t interfaceVersion, UpdateMessageFunction show,
                                                void* context);
UPDATE_TOOL_EXPORT UpdateTool* CreateUpdateTool(uint32_t interfaceVersion, UpdateMessageFunction show,
                                                void* context);
}
