/*
 * Lays the audio clips of a book end to end on one line of samples and records where the book's
 * points fall on it. BuildTimeline sends the SMIL files through one SmilWalker, which appends
 * clips, adds up `total` and notes the range of clips for each element a point or the title refers
 * to. AnchorStart turns such a reference into a sample position. Each clip starts where the total
 * so far ends, so files and elements have to be visited in reading order. TimeClips does the same
 * placing for a separate list of clips.
 */
#include "Timeline.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <unordered_set>

#include "AudioFormat.h"
#include "BookFiles.h"
#include "MonoAudioFile.h"
#include "XmlText.h"

namespace reader {

// An element without an anchor falls back to the start of its SMIL file, as does a reference
// without "#". False means that the file is not on the timeline at all.
bool Timeline::AnchorStart(const std::string& smilRef, uint64_t& sample) const {
  size_t clip;
  if (auto found = anchors.find(smilRef); found != anchors.end()) {
    clip = found->second.firstClip;
  } else {
    auto file = fileStart.find(smilRef.substr(0, smilRef.find('#')));
    if (file == fileStart.end()) return false;
    clip = file->second;
  }
  // An anchor behind the last clip has an index equal to clips.size(); its position is the end of
  // the audio.
  sample = clip < clips.size() ? clips[clip].start : total;
  return true;
}

namespace {

// A clock value longer than any recording (or not a number at all) would
// overflow the sample positions computed from it, so it is refused.
constexpr double kLongestClockSeconds = 1e8;

// strtod also reads "inf" and "nan", and a NaN passes both range comparisons, hence the isfinite
// test. `seconds` is set only on success.
bool AcceptSeconds(double value, double& seconds) {
  if (!std::isfinite(value) || value < 0 || value > kLongestClockSeconds) return false;
  seconds = value;
  return true;
}

}  // namespace

// Reads clock and unit forms, with or without "npt=": "0:01:30.5" gives 90.5, "1.5min" gives 90,
// "500ms" gives 0.5, and a bare number counts as seconds.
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
      // Refuses an empty field as in "1::5", a fourth field and a negative one.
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
    // With two fields the first is minutes: "2:05" is 125 seconds.
    return AcceptSeconds(count == 3 ? parts[0] * 3600 + parts[1] * 60 + parts[2] : parts[0] * 60 + parts[1],
                         seconds);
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
  return AcceptSeconds(value * scale, seconds);
}

namespace {

// One walker serves the whole book, because the list of text files already seen must span all SMIL
// files; the caches and the wanted ids are set anew for each file. It holds references to the
// book, timeline and error, which must outlive it.
class SmilWalker {
 public:
  SmilWalker(const Book& book, Timeline& timeline, std::string& error)
      : book_(book), timeline_(timeline), error_(error) {
    // Only the elements the book's points and title refer to become anchors;
    // a book has many times more SMIL elements than points.
    auto want = [this](const std::string& ref) {
      size_t hash = ref.find('#');
      if (hash != std::string::npos) wanted_[ref.substr(0, hash)].insert(ref.substr(hash + 1));
    };
    for (const NavTarget& point : book.points) want(point.smilRef);
    want(book.titleRef);
  }

  bool ReadFile(const std::string& smilPath) {
    pugi::xml_document document;
    if (!LoadXmlFile(smilPath, document, error_)) return false;
    smilPath_ = smilPath;
    auto wanted = wanted_.find(smilPath);
    wantedIds_ = wanted == wanted_.end() ? nullptr : &wanted->second;
    // References are resolved against the current SMIL file, so an answer kept from the previous
    // file could name the wrong one.
    audioCache_ = textCache_ = {};
    // Stores the index the next clip will get. emplace keeps the first entry if a file is listed
    // twice.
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
    if (!Walk(body, nullptr)) return false;
    // Elements still waiting have no usable text after them in this file, and must not be given
    // one from the next.
    waitingForText_.clear();
    return true;
  }

 private:
  // Walks an element and what it holds; `textAnchor` receives the anchor of
  // a text element with an id, which its parent widens to its own clips.
  bool Walk(const pugi::xml_node& element, Anchor** textAnchor, int depth = 0) {
    if (depth > kMaxNesting) {
      error_ = smilPath_ + " is nested too deeply.";
      return false;
    }
    bool isText = IsNamed(element, "text");
    std::string id = AttributeValue(element, "id");
    // Clips added from here until the end of the walk belong to this element.
    size_t start = timeline_.clips.size();
    Anchor* anchor = nullptr;
    if (!id.empty() && wantedIds_ && wantedIds_->count(id)) {
      // Anchors are nodes of an unordered_map: their addresses stay put.
      anchor = &timeline_.anchors[smilPath_ + "#" + id];
      anchor->firstClip = anchor->endClip = start;
      // Waits for the next usable text element, which NoteText then enters as the text of this
      // anchor.
      if (!isText) waitingForText_.push_back(anchor);
    }
    if (isText) {
      NoteText(element, anchor);
      if (textAnchor) *textAnchor = anchor;
      return true;
    }
    if (IsNamed(element, "audio")) return AddClip(element);
    // Collects the anchors of direct text children. In an element holding a text and one audio
    // clip that becomes clip 7, start is 7 and end is 8, so the text's anchor covers exactly that
    // clip, whichever of the two comes first.
    std::vector<Anchor*> texts;
    for (pugi::xml_node child : element.children()) {
      if (child.type() != pugi::node_element) continue;
      Anchor* text = nullptr;
      if (!Walk(child, &text, depth + 1)) return false;
      if (text) texts.push_back(text);
    }
    size_t end = timeline_.clips.size();
    if (anchor) anchor->endClip = end;
    // A text element stands for the audio of the element around it.
    for (Anchor* text : texts) {
      text->firstClip = start;
      text->endClip = end;
    }
    return true;
  }

  // Gives this text to its own anchor and to all the elements waiting for one, so an element
  // around several texts gets the first usable one.
  void NoteText(const pugi::xml_node& element, Anchor* own) {
    std::string src = AttributeValue(element, "src");
    if (src.empty()) return;
    size_t hash = src.find('#');
    std::string fragment = hash == std::string::npos ? std::string() : src.substr(hash + 1);
    const std::string& existing = Resolve(textCache_, src.substr(0, hash));
    if (existing.empty()) return;  // text that is missing only shortens the text request
    // Each text file is listed once, in order of first mention.
    if (seenText_.insert(existing).second) timeline_.textFiles.push_back(existing);
    std::string textRef = existing + "#" + fragment;
    for (Anchor* waiting : waitingForText_) waiting->textRef = textRef;
    waitingForText_.clear();
    if (own) own->textRef = textRef;
  }

  bool AddClip(const pugi::xml_node& element) {
    std::string src = AttributeValue(element, "src");
    const std::string& file = Resolve(audioCache_, src.substr(0, src.find('#')));
    if (file.empty()) {
      // Resolved again only to choose the message: an empty path counts as outside the book, any
      // other as missing.
      Reference ref = ResolveReference(book_.folder, smilPath_, src);
      error_ = src.empty() || ref.path.empty() ? smilPath_ + " refers to audio outside the book (\"" + src + "\")."
                                               : "The audio file " + ref.path + " is missing.";
      return false;
    }
    AudioClip clip;
    clip.file = file;
    // DAISY 3 files write clipBegin and clipEnd, DAISY 2.02 files clip-begin and clip-end; the
    // hyphenated form is read when the other is empty.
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
    // Without an end time the clip runs to the end of its file, whose length has to be measured.
    if (end.empty()) {
      clip.end = ProbeDuration(file);
      if (clip.end < 0) {
        error_ = "Cannot read the length of " + file + ".";
        return false;
      }
    }
    TimedClip timed;
    timed.clip = clip;
    // Both times are converted before subtracting, so a clip ending at 1.5 s and the next one of
    // that file beginning at 1.5 s meet at the same sample, without rounding gaps.
    uint64_t first = SecondsToSamples(clip.begin);
    uint64_t last = SecondsToSamples(clip.end);
    timed.start = timeline_.total;
    // The values are unsigned, so an end before the begin would wrap around; it gives length 0
    // instead. Such a clip is still listed, and anchor indexes count it.
    timed.length = last > first ? last - first : 0;
    timeline_.total += timed.length;
    timeline_.clips.push_back(std::move(timed));
    return true;
  }

  // The existing file a reference of the current SMIL file names; the last
  // answer is kept, since consecutive elements nearly always name the same file.
  struct LastReference {
    std::string href;
    std::string path;
    bool valid = false;
  };
  // The returned reference points into the cache and changes with the next call for another href.
  // A missing file is remembered too, as an empty path.
  const std::string& Resolve(LastReference& last, const std::string& href) {
    if (!last.valid || last.href != href) {
      Reference ref = ResolveReference(book_.folder, smilPath_, href);
      last.href = href;
      last.path = href.empty() ? std::string() : FindExistingFile(ref.path);
      last.valid = true;
    }
    return last.path;
  }

  const Book& book_;
  Timeline& timeline_;
  std::string& error_;
  std::string smilPath_;
  // Points into the anchors of the timeline, and is emptied by each usable text and at the end of
  // each file.
  std::vector<Anchor*> waitingForText_;
  // Ids by SMIL path. Filled only in the constructor, so wantedIds_ can point into it.
  std::unordered_map<std::string, std::unordered_set<std::string>> wanted_;
  const std::unordered_set<std::string>* wantedIds_ = nullptr;
  LastReference audioCache_;
  LastReference textCache_;
  std::set<std::string> seenText_;
};

}  // namespace

// After a failure the timeline holds only what was read up to that point.
bool BuildTimeline(const Book& book, Timeline& timeline, std::string& error) {
  timeline = Timeline();
  SmilWalker walker(book, timeline, error);
  for (const std::string& smil : book.smilFiles) {
    if (!walker.ReadFile(smil)) return false;
  }
  return true;
}

// Clips of 1000 and 500 samples start at 0 and 1000. Paths are looked up here, and `timed` gets
// the path found instead of the one given.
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
    // A negative end stands for one not given.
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
