/*
 * Turns a command line into a ReaderRequest and runs it: reads the book, plans or extracts what
 * was asked for and writes the results under one base name. ParseReaderArguments settles the kind
 * of request, and RunReaderRequest hands it to the function for that kind. Each of those first
 * removes the results of an earlier run, then writes temporary files, and renames them only once
 * they are complete, so the order of steps within them matters. A failing step leaves its message
 * in `error` and ends the request with kExitFailed.
 */
#include "ReaderCommand.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "AudioRender.h"
#include "BookFiles.h"
#include "BookLoader.h"
#include "BookText.h"
#include "Navigation.h"
#include "OutputFile.h"
#include "Timeline.h"

namespace reader {
namespace {

// Takes "/qln", "-qln" and "/QLN" alike: the first character is dropped and the rest lower-cased,
// so `name` must be given in lower case. "--qln" does not match, as "-qln" remains.
bool IsSwitch(const std::string& arg, const char* name) {
  return (arg.size() > 1 && (arg[0] == '/' || arg[0] == '-')) && LowerAscii(arg.substr(1)) == name;
}

// Accepts only a whole decimal number in the 32-bit range and leaves `value` alone otherwise. "12"
// gives 12; "12a" fails because parsing stops at the "a", and "3000000000" because it is above
// INT32_MAX.
bool ParseNumber(const std::string& text, int64_t& value) {
  if (text.empty()) return false;
  // strtoll reports overflow through errno but never clears it, so a value left by an earlier call
  // would make a good number fail.
  errno = 0;
  char* end = nullptr;
  long long parsed = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX) return false;
  value = parsed;
  return true;
}

// The timeline is built from the SMIL files listed in the loaded book, so it must come second; &&
// skips it when loading fails.
bool LoadAll(const ReaderRequest& request, Book& book, Timeline& timeline, std::string& error) {
  return LoadBook(request.book, book, error) && BuildTimeline(book, timeline, error);
}

// Leaves a complete file that still has its temporary name; the caller has to Commit it. If the
// caller returns without doing so, the destructor of OutputFile deletes it, which is how a failed
// request cleans up.
bool WriteTextFile(const std::string& path, const std::string& content, std::unique_ptr<OutputFile>& file,
                   std::string& error) {
  file = std::make_unique<OutputFile>(path);
  return file->Open(error) && file->Write(content, error) && file->Finish(error);
}

int RunNavigation(const ReaderRequest& request, std::string& error) {
  std::string navPath = request.base + ".nav";
  std::string indexPath = request.base + ".tli";
  // Removed before the book is read, so that even a book that fails to load leaves no old results
  // in place.
  RemoveStale(navPath);
  RemoveStale(indexPath);
  Book book;
  Timeline timeline;
  if (!LoadAll(request, book, timeline, error)) return kExitFailed;
  BookText text;
  // A total of 0 samples marks a text book. Its positions are byte offsets in the extracted text,
  // so the whole text (limit 0) is needed; for an audio book `text` stays empty.
  if (timeline.total == 0 && !ExtractText(book, timeline, 0, text, error)) return kExitFailed;
  NavigationPlan plan;
  if (!PlanNavigation(book, timeline, &text, plan, error)) return kExitFailed;
  std::unique_ptr<OutputFile> nav, index;
  // Both files are written in full before either is renamed, so an error in the second leaves
  // neither under its final name.
  if (!WriteTextFile(navPath, FormatNavigation(book, plan), nav, error) ||
      !WriteTextFile(indexPath, FormatIndex(book, timeline, plan), index, error))
    return kExitFailed;
  // The index first: a navigation file is only ever there with its index.
  if (!index->Commit(error) || !nav->Commit(error)) {
    // A committed file is no longer removed by its OutputFile, so an index already renamed when
    // the navigation file fails has to be deleted here.
    RemoveStale(indexPath);
    return kExitFailed;
  }
  return kExitOk;
}

int RunText(const ReaderRequest& request, std::string& error) {
  std::string textPath = request.base + ".txt";
  RemoveStale(textPath);
  Book book;
  Timeline timeline;
  if (!LoadAll(request, book, timeline, error)) return kExitFailed;
  if (book.points.empty()) {
    error = "The book has no navigation points.";
    return kExitFailed;
  }
  BookText text;
  if (!ExtractText(book, timeline, request.textLines, text, error)) return kExitFailed;
  std::unique_ptr<OutputFile> file;
  if (!WriteTextFile(textPath, text.text, file, error) || !file->Commit(error)) return kExitFailed;
  return kExitOk;
}

int RunRange(const ReaderRequest& request, std::string& error) {
  std::string mp3Path = request.base + ".mp3";
  RemoveStale(mp3Path);
  Book book;
  Timeline timeline;
  if (!LoadAll(request, book, timeline, error)) return kExitFailed;
  if (timeline.total == 0) {
    error = "The book has no audio.";
    return kExitFailed;
  }
  NavigationPlan plan;
  uint64_t startFrame = 0, endFrame = 0;
  // The plan is worked out again from the book, not read from a navigation file. No text is passed
  // because the book is known to have audio at this point.
  if (!PlanNavigation(book, timeline, nullptr, plan, error) ||
      !FindRange(plan, request.fromId, request.throughId, startFrame, endFrame, error))
    return kExitFailed;
  // FindRange gives a half-open range while the writer takes a length: frames 100 to 250 are
  // written as 150 frames from frame 100.
  OutputFile file(mp3Path);
  if (!file.Open(error) ||
      !WriteStreamFrames(timeline.clips, timeline.total, startFrame, endFrame - startFrame, file.Stream(), error) ||
      !file.Finish(error) || !file.Commit(error))
    return kExitFailed;
  return kExitOk;
}

int RunTitle(const ReaderRequest& request, std::string& error) {
  std::string textPath = request.base + "_title.txt";
  std::string mp3Path = request.base + "_title.mp3";
  RemoveStale(textPath);
  RemoveStale(mp3Path);  // a title recording of an earlier book must not be played for this one
  Book book;
  // The SMIL files are not read yet: a title with recordings of its own needs no timeline.
  if (!LoadBook(request.book, book, error)) return kExitFailed;
  std::vector<AudioClip> clips = book.titleAudio;
  if (clips.empty() && !book.titleRef.empty()) {
    Timeline timeline;
    if (!BuildTimeline(book, timeline, error)) return kExitFailed;
    auto anchor = timeline.anchors.find(book.titleRef);
    // A title reference without an anchor is no failure; the title is then written as text only.
    // Otherwise the clips from firstClip up to, but not including, endClip are copied: 3 and 5
    // give clips 3 and 4.
    if (anchor != timeline.anchors.end()) {
      for (size_t i = anchor->second.firstClip; i < anchor->second.endClip; ++i)
        clips.push_back(timeline.clips[i].clip);
    }
  }
  std::unique_ptr<OutputFile> text;
  if (!WriteTextFile(textPath, book.title, text, error)) return kExitFailed;
  std::unique_ptr<OutputFile> audio;
  if (!clips.empty()) {
    // The clips are timed afresh from 0, since their places in the whole book do not matter for a
    // separate recording.
    std::vector<TimedClip> timed;
    audio = std::make_unique<OutputFile>(mp3Path);
    if (!TimeClips(clips, timed, error) || !audio->Open(error) ||
        !WriteWholeClips(timed, audio->Stream(), error) || !audio->Finish(error))
      return kExitFailed;
  }
  // The recording before the text: the caller looks for the recording first.
  if ((audio && !audio->Commit(error)) || !text->Commit(error)) {
    // The recording may already have its final name when the text fails, and then only this call
    // removes it.
    RemoveStale(mp3Path);
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace

// Reads the arguments in one pass, then checks how they combine. The flags record which switches
// were seen, and `kind` is set last, except for help and version, which end the pass at once with
// later arguments unread.
bool ParseReaderArguments(const std::vector<std::string>& args, ReaderRequest& request, std::string& error) {
  request = ReaderRequest();
  if (args.empty()) {
    error = "No book given. Try tlr --help.";
    return false;
  }
  bool navigation = false, title = false, text = false, start = false, through = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes the next argument as the value and moves `i` past it, whatever it looks like: "/qln
    // /qlt" gives the base name "/qlt".
    auto value = [&](const char* what, std::string& out) {
      if (i + 1 >= args.size()) {
        error = std::string(what) + " needs a value.";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string number;
    if (arg == "--help" || arg == "-h" || arg == "/?") {
      request.kind = RequestKind::Help;
      return true;
    } else if (arg == "--version") {
      request.kind = RequestKind::Version;
      return true;
    } else if (IsSwitch(arg, "qln")) {
      if (!value("/qln", request.base)) return false;
      navigation = true;
    } else if (IsSwitch(arg, "qlt")) {
      if (!value("/qlt", request.base)) return false;
      title = true;
    } else if (IsSwitch(arg, "qltext")) {
      text = true;
      int64_t lines = 0;
      // The count is optional, so the next argument is used up only when it is a number; anything
      // else is left for the next turn of the loop.
      if (i + 1 < args.size() && ParseNumber(args[i + 1], lines)) {
        if (lines <= 0) {
          error = "/qltext needs a line count above 0.";
          return false;
        }
        request.textLines = static_cast<size_t>(lines);
        ++i;
      }
    } else if (IsSwitch(arg, "qlstart") || IsSwitch(arg, "qlthrough")) {
      bool isStart = IsSwitch(arg, "qlstart");
      int64_t& id = isStart ? request.fromId : request.throughId;
      if (!value(isStart ? "/qlstart" : "/qlthrough", number) || !ParseNumber(number, id)) {
        // A missing value has already set its own message; an empty `error` here means the number
        // was bad. This relies on the caller passing `error` in empty.
        if (error.empty()) error = std::string(isStart ? "/qlstart" : "/qlthrough") + " needs a point number.";
        return false;
      }
      (isStart ? start : through) = true;
    } else if (!arg.empty() && request.book.empty()) {
      request.book = arg;  // paths begin with "/" too, so only the known switches are switches
    } else {
      // A second book path and an empty argument end up here too.
      error = "Unknown argument \"" + arg + "\". Try tlr --help.";
      return false;
    }
  }
  if (request.book.empty()) {
    error = "No book given. Try tlr --help.";
    return false;
  }
  // Equal flags mean that both switches were given or neither was.
  if (navigation == title) {
    error = "Give either /qln BASE or /qlt BASE.";
    return false;
  }
  // Result names are the base plus a suffix, so an empty base would give a file called just
  // ".nav".
  if (request.base.empty()) {
    error = "The base name is empty.";
    return false;
  }
  if (title) {
    if (text || start || through) {
      error = "/qlt cannot be combined with other requests.";
      return false;
    }
    request.kind = RequestKind::Title;
    return true;
  }
  if (start != through) {
    error = "/qlstart and /qlthrough go together.";
    return false;
  }
  if (start && text) {
    error = "Ask for text or for audio, not both.";
    return false;
  }
  // `start` stands for both range switches, as they were found equal above.
  request.kind = start ? RequestKind::Range : text ? RequestKind::Text : RequestKind::Navigation;
  return true;
}

// Help and Version fall through to the usage error, so the caller has to answer them before
// calling this.
int RunReaderRequest(const ReaderRequest& request, std::string& error) {
  switch (request.kind) {
    case RequestKind::Navigation: return RunNavigation(request, error);
    case RequestKind::Text: return RunText(request, error);
    case RequestKind::Range: return RunRange(request, error);
    case RequestKind::Title: return RunTitle(request, error);
    default: break;
  }
  error = "Nothing to do.";
  return kExitUsage;
}

// Restates the suffixes used by the Run functions, the exit codes and the switches, so a change to
// those has to be made here as well.
std::string ReaderHelpText() {
  return
      "Usage: tlr BOOK /qln BASE                           navigation file BASE.nav and index BASE.tli\n"
      "       tlr BOOK /qln BASE /qltext [N]               the book's text as BASE.txt\n"
      "       tlr BOOK /qln BASE /qlstart ID /qlthrough ID  audio of points ID..ID as BASE.mp3\n"
      "       tlr BOOK /qlt BASE                           title as BASE_title.txt and,\n"
      "                                                    when the book has one, BASE_title.mp3\n"
      "       tlr --help | --version\n"
      "\n"
      "BOOK is a DAISY 2.02 book (its ncc.html) or a DAISY 3 book (its .opf package\n"
      "file), or the folder that holds either.\n"
      "\n"
      "/qltext N writes only the first N lines of the text (for a preview); each\n"
      "heading, paragraph, list item, table cell and page number is one line.\n"
      "Without N the whole text is written, UTF-8, one line per such item.\n"
      "\n"
      "The navigation file lists the book's points in reading order as lines\n"
      "\"POSITION ID LABEL\" (hexadecimal), the end marker last. For an audio book\n"
      "POSITION is the byte position in the MP3 audio the /qlstart request writes\n"
      "(48 kbit/s, 24000 Hz, mono, 144-byte frames); for a text book, in BASE.txt.\n"
      "/qlstart and /qlthrough take the point numbers in decimal.\n"
      "\n"
      "Exit code 0 on success, 1 when the book cannot be read or the request fails\n"
      "(the reason goes to standard error), 2 for a command line not understood.\n"
      "A failed request leaves none of its files behind.\n";
}

}  // namespace reader
