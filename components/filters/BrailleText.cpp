#include "BrailleText.h"

#include <dlfcn.h>
#include <fstream>
#include <iterator>

#include "device/QbxEngine.h"

namespace filters {
namespace {

// A braille file larger than this is not a document a user reads; it is refused.
constexpr std::streamoff kMaxBrailleFile = 256ll << 20;

bool ReadWhole(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxBrailleFile) return false;
  in.seekg(0);
  bytes.resize(static_cast<size_t>(size));
  return static_cast<bool>(in.read(bytes.data(), size)) || size == 0;
}

}  // namespace

std::string EngineFolderOf(const std::string& programFolder) { return programFolder + "/common/ovr/bin"; }

bool BackTranslateFile(const std::string& path, const std::string& engineFolder, TextBuilder& out) {
  std::string braille;
  if (!ReadWhole(path, braille)) return false;
  // The translator takes a NUL-ended text: a NUL in the file would end it early.
  for (char& c : braille)
    if (c == '\0') c = ' ';
  void* library = dlopen((engineFolder + "/" QBX_LIBRARY_NAME).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return false;
  bool ok = false;
  auto create = reinterpret_cast<CreateQbxFunction>(dlsym(library, QBX_FACTORY_NAME));
  if (QbxEngine* qbx = create ? create(QBX_INTERFACE_VERSION) : nullptr) {
    if (qbx->LoadTable((engineFolder + "/" QBX_TABLE_FILE_NAME).c_str()) >= 0) {
      char* print = nullptr;
      if (qbx->BackTranslate(braille.c_str(), &print, 0, 0) >= 0 && print) {
        out.Literal(print);
        ok = true;
      }
      qbx->FreeText(print);
    }
    qbx->Release();
  }
  dlclose(library);
  return ok;
}

}  // namespace filters
