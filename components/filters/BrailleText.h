#pragma once
// ASCII braille (.brf, .brl) back to print through the braille translator
// QBX (device/QbxEngine.h), loaded from the engine folder for the call.
#include <string>

#include "TextBuilder.h"

namespace filters {

// The engine folder below a program folder, where qbx.so and its table file lie.
std::string EngineFolderOf(const std::string& programFolder);

// False when the file cannot be read, the translator is missing or it fails.
bool BackTranslateFile(const std::string& path, const std::string& engineFolder, TextBuilder& out);

}  // namespace filters
