#include "Timeline.h"

#include <cstdlib>
#include <map>

#include "AudioDecoder.h"
#include "AudioFormat.h"
#include "BookFiles.h"
#include "XmlText.h"

namespace reader {

bool Timeline::AnchorStart(const std::string& smilRef, uint64_t& sample) const {
  size_t clip;
  if (auto found = anchors.find(smilRef); found != anchors.end()) {
    clip = found->second.firstClip;
  } else {
    auto file = fileStart.find(smilRef.substr(0, smilRef.find('#')));
    if (file == fileStart.end()) return false;
    clip = file->second;
  }
  sample = clip < clips.size() ? clips[clip].start : total;
  return true;
}

bool ParseClockValue(const std::string& input, double& seconds) {
  std::string text = CollapseSpace(input);
  if (text.compare(0, 4, "npt=") == 0) text.erase(0, 4);
  if (text.empty()) return false;
  const char* begin = text.c_str();
  if (text.find(':') != std::string::npos) {
    // Full or partial clock: [hh:]mm:ss[.fff]
    double parts[3] = {0, 0, 0};
    int count = 0;
    const char* p = begin;
    while (true) {
      char* end = nullptr;
      double value = std::strtod(p, &end);
      if (end == p || count == 3 || value < 0) return false;
      parts[count++] = value;
      if (*end == ':') {
        p = end + 1;
        continue;
      }
      if (*end != '\0') return false;
      break;
    }
    if (count < 2) return false;
    seconds = count == 3 ? parts[0] * 3600 + parts[1] * 60 + parts[2] : parts[0] * 60 + parts[1];
    return true;
  }
  char* end = nullptr;
  double value = std::strtod(begin, &end);
  if (end == begin || value < 0) return false;
  std::string unit = end;
  double scale = 1;
  if (unit.empty() || unit == "s") scale = 1;
  else if (unit == "ms") scale = 0.001;
  else if (unit == "min") scale = 60;
  else if (unit == "h") scale = 3600;
  else return false;
  seconds = value * scale;
  return true;
}

namespace {

class SmilWalker {
 public:
  SmilWalker(const Book& book, Timeline& timeline, std::string& error)
      : book_(book), timeline_(timeline), error_(error) {}

  bool ReadFile(const std::string& smilPath) {
    pugi::xml_document document;
    if (!LoadXmlFile(smilPath, document, error_)) return false;
    smilPath_ = smilPath;
    timeline_.fileStart.emplace(smilPath, timeline_.clips.size());
    pugi::xml_node root = document.document_element();
    pugi::xml_node body = root.child("body");
    if (!body) {
      for (pugi::xml_node child : root.children())
        if (IsNamed(child, "body")) body = child;
    }
    if (!IsNamed(root, "smil") || !body) {
      error_ = smilPath + " is not a SMIL file.";
      return false;
    }
    if (!Walk(body)) return false;
    waitingForText_.clear();
    return true;
  }

 private:
  bool Walk(const pugi::xml_node& element) {
    std::string name = LocalName(element);
    std::string id = AttributeValue(element, "id");
    std::string key;
    size_t start = timeline_.clips.size();
    if (!id.empty()) {
      key = smilPath_ + "#" + id;
      Anchor& anchor = timeline_.anchors[key];
      anchor.firstClip = anchor.endClip = timeline_.clips.size();
      if (name != "text") waitingForText_.push_back(key);
    }
    if (name == "audio") {
      if (!AddClip(element)) return false;
    } else if (name == "text") {
      NoteText(element, key);
    }
    for (pugi::xml_node child : element.children()) {
      if (child.type() == pugi::node_element && !Walk(child)) return false;
    }
    if (!key.empty()) timeline_.anchors[key].endClip = timeline_.clips.size();
    // A text element stands for the audio of the element around it.
    size_t end = timeline_.clips.size();
    for (pugi::xml_node child : element.children()) {
      if (!IsNamed(child, "text")) continue;
      std::string childId = AttributeValue(child, "id");
      if (childId.empty()) continue;
      auto found = timeline_.anchors.find(smilPath_ + "#" + childId);
      if (found != timeline_.anchors.end() && found->second.firstClip == found->second.endClip) {
        found->second.firstClip = start;
        found->second.endClip = end;
      }
    }
    return true;
  }

  void NoteText(const pugi::xml_node& element, const std::string& ownKey) {
    std::string src = AttributeValue(element, "src");
    if (src.empty()) return;
    Reference ref = ResolveReference(book_.folder, smilPath_, src);
    if (ref.path.empty()) return;
    std::string existing = FindExistingFile(ref.path);
    if (existing.empty()) return;  // text that is missing only shortens the text request
    if (seenText_.emplace(existing, true).second) timeline_.textFiles.push_back(existing);
    std::string textRef = existing + "#" + ref.fragment;
    for (const std::string& key : waitingForText_) timeline_.anchors[key].textRef = textRef;
    waitingForText_.clear();
    if (!ownKey.empty()) timeline_.anchors[ownKey].textRef = textRef;
  }

  bool AddClip(const pugi::xml_node& element) {
    std::string src = AttributeValue(element, "src");
    Reference ref = ResolveReference(book_.folder, smilPath_, src);
    if (src.empty() || ref.path.empty()) {
      error_ = smilPath_ + " refers to audio outside the book (\"" + src + "\").";
      return false;
    }
    std::string file = ExistingAudio(ref.path);
    if (file.empty()) {
      error_ = "The audio file " + ref.path + " is missing.";
      return false;
    }
    AudioClip clip;
    clip.file = file;
    std::string begin = AttributeValue(element, "clipbegin");
    if (begin.empty()) begin = AttributeValue(element, "clip-begin");
    std::string end = AttributeValue(element, "clipend");
    if (end.empty()) end = AttributeValue(element, "clip-end");
    if (!begin.empty() && !ParseClockValue(begin, clip.begin)) {
      error_ = smilPath_ + " has an unreadable clip time \"" + begin + "\".";
      return false;
    }
    if (!end.empty() && !ParseClockValue(end, clip.end)) {
      error_ = smilPath_ + " has an unreadable clip time \"" + end + "\".";
      return false;
    }
    if (end.empty()) {
      clip.end = ProbeDuration(file);
      if (clip.end < 0) {
        error_ = "Cannot read the length of " + file + ".";
        return false;
      }
    }
    TimedClip timed;
    timed.clip = clip;
    uint64_t first = SecondsToSamples(clip.begin);
    uint64_t last = SecondsToSamples(clip.end);
    timed.start = timeline_.total;
    timed.length = last > first ? last - first : 0;
    timeline_.total += timed.length;
    timeline_.clips.push_back(std::move(timed));
    return true;
  }

  std::string ExistingAudio(const std::string& path) {
    auto found = audioFiles_.find(path);
    if (found != audioFiles_.end()) return found->second;
    std::string existing = FindExistingFile(path);
    audioFiles_.emplace(path, existing);
    return existing;
  }

  const Book& book_;
  Timeline& timeline_;
  std::string& error_;
  std::string smilPath_;
  std::vector<std::string> waitingForText_;
  std::map<std::string, std::string> audioFiles_;
  std::map<std::string, bool> seenText_;
};

}  // namespace

bool BuildTimeline(const Book& book, Timeline& timeline, std::string& error) {
  timeline = Timeline();
  SmilWalker walker(book, timeline, error);
  for (const std::string& smil : book.smilFiles) {
    if (!walker.ReadFile(smil)) return false;
  }
  return true;
}

bool TimeClips(const std::vector<AudioClip>& clips, std::vector<TimedClip>& timed, std::string& error) {
  timed.clear();
  uint64_t total = 0;
  for (const AudioClip& clip : clips) {
    TimedClip entry;
    entry.clip = clip;
    entry.clip.file = FindExistingFile(clip.file);
    if (entry.clip.file.empty()) {
      error = "The audio file " + clip.file + " is missing.";
      return false;
    }
    if (entry.clip.end < 0) entry.clip.end = ProbeDuration(entry.clip.file);
    uint64_t first = SecondsToSamples(entry.clip.begin);
    uint64_t last = SecondsToSamples(entry.clip.end);
    entry.start = total;
    entry.length = last > first ? last - first : 0;
    total += entry.length;
    timed.push_back(std::move(entry));
  }
  return true;
}

}  // namespace reader
