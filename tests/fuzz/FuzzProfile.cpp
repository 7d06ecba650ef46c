// INI files in the private-profile format (the device library's settings and
// section markers, install records, the engines' settings): every way of
// reading them, and a write that must read back whatever the file held.
#include "FuzzSupport.h"
#include "platform/ProfileFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WorkFolder() + "/profile.ini";
  fuzz::WriteFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
  platform::ProfileFile ini(path);

  for (const std::string& section : ini.Sections()) {
    for (const std::string& key : ini.Keys(section)) {
      if (!ini.Read(section, key)) fuzz::Fail("a listed key can be read");
    }
  }
  ini.ReadInt("Settings", "FileNameAsTitle", 0);
  const std::vector<std::string> markers = ini.ReadNumbered("Sections", 10000);
  for (const std::string& m : markers)
    if (m.empty()) fuzz::Fail("numbered values stop at the first empty one");

  // A value written is the value read.
  const std::string value = "C:\\Books\\" + std::to_string(size);
  if (ini.Write("Settings", "FileNameAsTitle", value)) {
    if (ini.ReadText("Settings", "FileNameAsTitle") != value) fuzz::Fail("a written value reads back");
  }
  if (ini.WriteNumbered("Sections", markers) && ini.ReadNumbered("Sections", 10000) != markers)
    fuzz::Fail("numbered values read back as written");
  if (ini.DeleteSection("Sections") && !ini.Keys("Sections").empty()) fuzz::Fail("a deleted section has no keys");
  return 0;
}
