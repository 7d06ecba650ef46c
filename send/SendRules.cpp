#include "send/SendRules.h"

#include <cstdio>

#include "app/ProgramUtilities.h"
#include "platform/TextPath.h"

namespace send {

std::string EncodeEntry(const BatchEntry& e) { return e.source + "\n" + e.deviceFolder + "\n" + (e.useEx ? "1" : "0"); }

BatchEntry DecodeEntry(const std::string& text) {
  BatchEntry e;
  size_t first = text.find('\n');
  e.source = text.substr(0, first);
  if (first != std::string::npos) {
    size_t second = text.find('\n', first + 1);
    e.deviceFolder = text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  }
  e.useEx = !text.empty() && text.back() == '1';
  return e;
}

std::string ShortenDeviceName(const std::string& name) {
  if (name.size() <= kMaxDeviceName) return name;
  size_t surplus = name.size() - kMaxDeviceName;
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return name.substr(0, kMaxDeviceName);
  size_t start = dot >= surplus ? dot - surplus : 0;
  std::string out = name.substr(0, start) + name.substr(start + surplus);
  return out;
}

namespace {
std::string LowerExtension(const std::string& path) {
  return platform::ToLowerAscii(app::ProgramUtilities::GetExtension(path));
}
}  // namespace

bool IsNoteFile(const std::string& pcPath) {
  std::string ext = LowerExtension(pcPath);
  return ext == ".txt" || ext == ".htm" || ext == ".html";
}

bool IsTalkingBookStart(const std::string& pcPath) {
  return platform::ToLowerAscii(app::ProgramUtilities::GetNamePart(pcPath)) == "ncc.html" ||
         LowerExtension(pcPath) == ".opf";
}

bool IsSpeakableDocument(const std::string& pcPath) {
  std::string ext = LowerExtension(pcPath);
  return ext == ".txt" || ext == ".brf" || ext == ".brl" || ext == ".doc" || ext == ".docx";
}

int ToneIndex(int percent) {
  unsigned p = static_cast<unsigned>(percent == 100 ? 99 : percent) % 100u;
  return static_cast<int>(p * 10 / 125);
}

int ProgressPercent(uint32_t done, uint32_t total, uint32_t& runningCounter) {
  if (total != 0) return static_cast<int>(static_cast<double>(done) * 100.0 / static_cast<double>(total));
  return static_cast<int>(runningCounter++ % 100);
}

TempFileHolder::~TempFileHolder() {
  if (!path_.empty()) std::remove(path_.c_str());
}

}  // namespace send
