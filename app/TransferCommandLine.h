#pragma once
// The command line of ql. Arguments that begin with "-", or with "/" followed
// by one plain word that is a switch of ql's or no existing path, are
// switches, lower-cased and matched exactly;
// everything else is a file (absolute paths begin with "/"), or the value of
// the switch before it ("qlfolder", "mediachange").
#include <string>
#include <vector>

namespace app {

struct TransferCommandLine {
  bool uninit = false;
  bool init = false;
  bool deviceChange = false;
  // The volume whose medium changed ("mediachange PATH"), and whether the
  // medium left ("mediachange !PATH"). Empty: no media change.
  std::string mediaChange;
  bool mediaLeft = false;
  bool noProgress = false;
  std::string targetFolder;
  bool updated = false;
  // Every file or folder argument, exactly as given: nothing trimmed, and a
  // line feed inside an argument is part of the name.
  std::vector<std::string> files;
  bool quiet = false;
  bool deleteAfterSend = false;
  bool verify = false;  // read every copy back from the card ("verify")
  bool folderExpected = false;
  bool letterExpected = false;
  // Words given as switches that are none of ql's, as they were written.
  std::vector<std::string> unknownSwitches;

  // Parses the arguments after the program name.
  void Parse(const std::vector<std::string>& args);
  // One argument; `last` marks the last argument of the line.
  void ParseArgument(const std::string& arg, bool last);

  // Flag bits handed to the running instance: 1 quiet, 2 delete after send,
  // 4 no progress, 8 verify.
  unsigned HandoffFlags() const;
};

}  // namespace app
