#pragma once
// Default titles of PC files: the title in the file's own metadata (the tags
// of audio files), or an empty text. When the user chose "Send file name as
// title" (FileNameAsTitle in the program's settings) the file name without
// its extension is the title.
#include <string>

namespace dvlink {

// `fileNameAsTitle`: the program's setting, as FileNameAsTitleSetting reads it.
std::string DefaultTitle(const std::string& pcPath, bool fileNameAsTitle);

// Whether the program's settings ask for file names as titles.
bool FileNameAsTitleSetting();
// The program's settings file that FileNameAsTitleSetting reads.
std::string SettingsFilePath();

}  // namespace dvlink
