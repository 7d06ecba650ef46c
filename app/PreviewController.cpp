// The preview pane of the main window: what a PC file holds, shown as text
// and played as sound before it is sent, at the playback speed of the settings. Previews fail silently: a file that
// cannot be read leaves the pane empty.
#include <cstdlib>
#include <dlfcn.h>
#include <sys/stat.h>

#include "app/PreviewController.h"
#include "device/PreviewPlugin.h"
#include "platform/TextPath.h"
#include "resources/ids.h"
#include "send/AudioOptions.h"
#include "send/PreviewContent.h"
#include "send/SendRules.h"
#include "send/SpeechText.h"
#include "send/TextPreparation.h"

namespace app {
namespace {

// Only regular files are read: a FIFO or a device named "x.txt" would hold
// the window.
bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Takes a text the plug-in allocated, and frees it.
std::string TakePluginText(char*& text) {
  std::string out = text ? text : "";
  std::free(text);
  text = nullptr;
  return out;
}

// Whether `path` names a file directly inside `folder`.
bool IsDirectlyInside(const std::string& path, std::string folder) {
  folder = platform::TrimTrailingSeparators(folder);
  if (folder.empty() || path.size() <= folder.size() + 1) return false;
  return path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/' &&
         path.find('/', folder.size() + 1) == std::string::npos;
}

}  // namespace

PreviewController::PreviewController(WindowContext& context, Links links)
    : context_(context), links_(std::move(links)), preview_([&context] { return context.services.AudioEngine(); }) {}

void PreviewController::PreviewFile(const std::string& pcPath) {
  const send::PreviewKind kind = send::PreviewKindOf(pcPath, links_.defaultExtension);
  ClearPreview();
  if (kind == send::PreviewKind::None) return;
  const bool readable = IsRegularFile(pcPath);
  std::string text;
  switch (kind) {
    case send::PreviewKind::Text:
      if (readable && core::ProgramUtilities::ReadTextFile(pcPath, text, send::kPreviewReadLimit))
        SetPreviewText(CleanPreviewText(send::PreviewBytesAsUtf8(text)));
      break;
    case send::PreviewKind::Braille:
      if (readable && core::ProgramUtilities::ReadTextFile(pcPath, text, send::kPreviewReadLimit))
        SetPreviewText(CleanPreviewText(send::BackTranslate(context_.services.BrailleTranslator(), text)));
      break;
    case send::PreviewKind::Document:
      if (readable) ReadDocument(pcPath);
      break;
    case send::PreviewKind::Audio:
      if (readable) PreviewAudio(pcPath, text);
      SetPreviewText(text);
      break;
    case send::PreviewKind::TalkingBook:
      if (readable) links_.previewTalkingBook(pcPath);
      break;
    case send::PreviewKind::AudioBook:
      if (readable) PreviewWithPlugin(pcPath, text);
      SetPreviewText(text);
      break;
    case send::PreviewKind::None:
      break;
  }
  lastPreviewed_ = pcPath;
}

void PreviewController::ReadDocument(const std::string& pcPath) {
  send::SendOptions options;
  links_.buildSendOptions(options, pcPath);
  // The reading touches nothing of the window's: it may run on another thread.
  auto read = [folder = context_.utilities.GetProgramFolder(), pcPath, record = options.record] {
    std::string text;
    // A text cut by the filter's buffer is said when it is sent, not here.
    send::TextPreparation filters(folder, nullptr);
    if (!filters.ReadFilteredText(pcPath, &record, text)) return std::string();
    send::UndoSpeechLineEnds(text);
    text = send::CutUtf8(text, send::kPreviewReadLimit);
    send::CleanPreviewText(text);
    return text;
  };
  core::WorkThread* work = context_.services.Work();
  if (!work || !context_.view) {
    SetPreviewText(read());
    return;
  }
  const uint64_t reading = readings_;
  std::weak_ptr<bool> alive = alive_;
  reader_.Submit([this, work, read, reading, alive] {
    std::string text = read();
    work->Post([this, reading, alive, text = std::move(text)] {
      // On the window's thread, where this controller ends too.
      if (alive.lock() && reading == readings_) SetPreviewText(text);
    });
  });
}

void PreviewController::WaitForReading() {
  reader_.WaitIdle();
  if (core::WorkThread* work = context_.services.Work()) work->ServePosted();
}

void PreviewController::ClearPreview() {
  ++readings_;  // a document still being read for the pane is not shown
  SetPreviewText("");
  StopPreview();
  lastPreviewed_.clear();
  previewCaret_ = 0;
}

void PreviewController::SetPreviewText(const std::string& text) {
  previewText_ = text;
  if (context_.view) context_.view->ShowPreviewText(text);
}

std::string PreviewController::CleanPreviewText(const std::string& text) {
  std::string cleaned = text;
  send::CleanPreviewText(cleaned);
  return cleaned;
}

void PreviewController::StopPreview() { preview_.Stop(); }

bool PreviewController::PlayPreview(const std::string& file, bool temporary) {
  return preview_.Play(file, temporary, [this] { ApplyPlaybackRate(); });
}

bool PreviewController::PreviewAudio(const std::string& pcPath, std::string& text) {
  text.clear();
  if (!PlayPreview(pcPath, false)) return false;
  send::AudioTagTexts tags;
  bool haveTags = false;
  MurmexEngine* engine = context_.services.AudioEngine();
  if (engine && !platform::EqualsNoCase(send::PcExtension(pcPath), ".wav")) {
    char* found[5] = {};
    if (engine->ReadTags(pcPath.c_str(), &found[0], &found[1], &found[2], &found[3], &found[4]) >= 0) {
      haveTags = true;
      std::string* into[5] = {&tags.title, &tags.artist, &tags.album, &tags.year, &tags.comments};
      for (int i = 0; i < 5; ++i)
        if (found[i]) *into[i] = found[i];
    }
    for (char* t : found) engine->FreeText(t);
  }
  int32_t length = 0;
  preview_.Length(length);
  text = send::AudioPreviewLines(pcPath, haveTags ? &tags : nullptr, length);
  return true;
}

bool PreviewController::PreviewWithPlugin(const std::string& pcPath, std::string& text) {
  text.clear();
  send::SendOptions options;
  links_.buildSendOptions(options, pcPath);
  const std::string pluginPath = context_.utilities.GetProgramFolder() + "/" + PREVIEW_PLUGIN_NAME;
  void* plugin = dlopen(pluginPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!plugin) return false;
  auto getPreview = reinterpret_cast<GetPreviewFunction>(dlsym(plugin, PREVIEW_ENTRY_NAME));
  if (!getPreview) {
    // A plug-in without the entry has nothing to tell: the path alone, nothing plays.
    dlclose(plugin);
    text = send::AudioBookPreviewLines(pcPath, "", "", false);
    return false;
  }
  char* samplePath = nullptr;
  char* title = nullptr;
  char* description = nullptr;
  const int32_t ok = getPreview(pcPath.c_str(), &samplePath, &title, &description, &options.record);
  std::string sample = TakePluginText(samplePath);
  std::string titleText = TakePluginText(title);
  std::string descriptionText = TakePluginText(description);
  dlclose(plugin);
  if (!ok) {
    if (IsDirectlyInside(sample, options.tempFolder)) std::remove(sample.c_str());
    return false;
  }
  text = send::AudioBookPreviewLines(pcPath, titleText, descriptionText, !sample.empty());
  if (sample.empty()) return false;
  // The sample is the program's to delete only when it was made in the
  // temporary folder: a file named anywhere else (the book itself) is kept.
  return PlayPreview(sample, IsDirectlyInside(sample, options.tempFolder));
}

void PreviewController::PreviewAgain() {
  const std::string last = lastPreviewed_;
  ClearPreview();
  if (!last.empty()) PreviewFile(last);
}

void PreviewController::SkipPreview(bool back, int32_t milliseconds) { preview_.Skip(back, milliseconds); }

void PreviewController::OnPreviewFocused() {
  links_.userActed();
  if (!context_.view) return;
  std::vector<std::string> selection = context_.view->PcSelection();
  if (selection.size() == 1 && !selection.front().empty() && selection.front() != lastPreviewed_ &&
      !core::ProgramUtilities::IsFolder(selection.front())) {
    PreviewFile(selection.front());
  }
  context_.view->SetPreviewCaret(previewCaret_);
}

void PreviewController::OnPreviewLeft() {
  if (context_.view) previewCaret_ = context_.view->PreviewSelectionStart();
}

// Playback speed: the audio engine's rate follows the time compression
// settings, and the speed keys change them.
void PreviewController::ApplyPlaybackRate() {
  MurmexEngine* engine = context_.services.AudioEngine();
  if (!engine) return;
  const core::TransferSettings& settings = context_.settings;
  engine->SetRate(send::PlaybackRateFor(settings.TSM, settings.TSMScale, settings.NotSpokenWord));
}

void PreviewController::OnSpeedKey(int command) {
  send::SpeedKey key = command == res::ID_FASTER   ? send::SpeedKey::Faster
                       : command == res::ID_SLOWER ? send::SpeedKey::Slower
                                                   : send::SpeedKey::Normal;
  core::TransferSettings& settings = context_.settings;
  send::SpeedChange change = send::ApplySpeedKey(key, settings.TSM, settings.TSMScale, settings.NotSpokenWord);
  if (change.beep) {
    context_.prompter.Beep();
    return;
  }
  if (change.rate >= 0) {
    if (MurmexEngine* engine = context_.services.AudioEngine()) engine->SetRate(change.rate);
  }
  settings.TSM = change.TSM;
  settings.TSMScale = change.TSMScale;
}

}  // namespace app
