// The update tool: checks the signed feed, fetches and verifies files into
// the user's private temporary folder and installs program updates.
#include "device/UpdateTool.h"

#include <dlfcn.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "components/updater/Feed.h"
#include "components/updater/Install.h"
#include "components/updater/Manifest.h"
#include "platform/Folders.h"
#include "platform/ProfileFile.h"
#include "platform/TextPath.h"

#ifndef QLUPDATE_PUBLIC_KEY
#error "QLUPDATE_PUBLIC_KEY (the feed's ed25519 public key as hex) must be set by the build"
#endif

namespace updater {
namespace {

// 65536 bytes; a longer manifest ends the check with UPDATE_BAD_MANIFEST.
constexpr uint64_t kManifestLimit = 64 * 1024;
constexpr const char* kManifestName = "manifest.ini";
constexpr const char* kSignatureName = "manifest.sig";

// Asks the loader which file holds CreateUpdateTool, which gives the path of this module and not
// of the program that loaded it. Links are resolved so that the folder test in Tool's constructor
// sees the real place; if that fails, the loader's own path is used.
std::string ToolPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&CreateUpdateTool), &info) == 0 || !info.dli_fname) return {};
  char resolved[PATH_MAX];
  return realpath(info.dli_fname, resolved) ? std::string(resolved) : std::string(info.dli_fname);
}

// A path without a slash, such as the empty one of a failed ToolPath, gives "/" and not an empty
// text.
std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The key the feed must be signed with. A test build may take a test key from
// the environment; the shipped tool knows only the project's key.
bool PublicKey(unsigned char* key) {
#ifdef QLUPDATE_TEST_BUILD
  // An empty variable falls through to the built-in key, but a malformed one fails and does not
  // fall back.
  if (const char* test = std::getenv("QLUPDATE_TEST_PUBLIC_KEY"); test && *test)
    return ParseHexBytes(test, key, crypto_sign_PUBLICKEYBYTES);
#endif
  return ParseHexBytes(QLUPDATE_PUBLIC_KEY, key, crypto_sign_PUBLICKEYBYTES);
}

// Takes one product at a time through Check, Fetch and Install. DoCheck leaves the signed entry in
// entry_, DoFetch turns it into a verified file named by fetchedPath_, and DoInstall needs both.
// Every new Check or Init call clears the two, so a result for another product or an older
// manifest is not carried on. InitProgram or InitFirmware must come before Check.
class Tool final : public UpdateTool {
 public:
  Tool(UpdateMessageFunction show, void* context) : show_(show), context_(context) {
    toolFolder_ = ParentOf(ToolPath());
    // <program>/common/ovr/bin/qlupdate.so: the program folder is three levels up.
    const std::string tail = "/common/ovr/bin";
    // "/opt/x/common/ovr/bin" gives "/opt/x". Anywhere else the default stays empty, and a folder
    // must come from SetProgramFolder.
    if (toolFolder_.size() > tail.size() && toolFolder_.compare(toolFolder_.size() - tail.size(), tail.size(), tail) == 0)
      defaultProgramFolder_ = toolFolder_.substr(0, toolFolder_.size() - tail.size());
  }

  void InitProgram(const char* shortName, const char* productName, uint32_t versionHigh, uint32_t versionLow,
                   int32_t) override {
    Reset(shortName, productName);
    firmware_ = false;
    installed_ = (static_cast<uint64_t>(versionHigh) << 32) | versionLow;
    initialised_ = !shortName_.empty();
  }

  void SetCheckOptions(int32_t quietMode, int32_t maxAgeDays) override {
    quietMode_ = quietMode;
    maxAgeDays_ = maxAgeDays;
  }

  void ShowMessage(int32_t status) override {
    if (show_) show_(context_, MessageText(status));
  }

  void Check(int32_t* status) override { Set(status, DoCheck()); }
  void Fetch(int32_t* status) override { Set(status, DoFetch()); }
  void Install(int32_t, int32_t* status) override { Set(status, DoInstall()); }

  // The text belongs to the tool and is empty until a Fetch has succeeded. Callers should copy it,
  // since the next Check, Fetch or Init call changes it.
  void GetFetchedPath(const char** path) override {
    if (path) *path = fetchedPath_.c_str();
  }

  // The path is resolved because DoCheck and DoInstall compare it with defaultProgramFolder_; a
  // link to the same folder would otherwise count as a different one. Null returns to the default,
  // and a path that cannot be resolved is kept as given. Reset leaves the folder alone, so it
  // outlasts a change of product.
  void SetProgramFolder(const char* folder) override {
    programFolder_ = folder ? platform::TrimTrailingSeparators(folder) : std::string();
    char resolved[PATH_MAX];
    if (!programFolder_.empty() && realpath(programFolder_.c_str(), resolved)) programFolder_ = resolved;
  }

  void InitFirmware(const char* shortName, const char* productName, const char* versionText, int32_t) override {
    Reset(shortName, productName);
    firmware_ = true;
    // A version that PackVersion cannot read leaves the tool uninitialised, and Check then answers
    // UPDATE_OUT_OF_ORDER.
    initialised_ = !shortName_.empty() && versionText && PackVersion(versionText, installed_);
  }

  // Needs no Init call, as the product comes from the argument. It clears what an install left
  // beside the program folder and the product's fetched files.
  void FinishUpdate(const char* shortName, int32_t* status) override {
    std::string name = shortName ? shortName : "";
    if (name == "qlfw") name = "qlx";  // the firmware's own finishing name
    // The name becomes part of a path that is deleted with all its content below, so a separator
    // or a leading dot must be refused first.
    if (!IsPlainFileName(name)) return Set(status, UPDATE_BAD_ARGUMENT);
    std::string folder = programFolder_.empty() && name == "ql" ? defaultProgramFolder_ : programFolder_;
    if (!folder.empty() && name != "qlx") RemoveLeftovers(folder, true, true);
    std::string temp = TempFolderOf(name, false);
    std::error_code ec;
    if (!temp.empty()) std::filesystem::remove_all(temp, ec);
    // Cleaning up is best effort: a folder that could not be removed does not change the status.
    Set(status, UPDATE_OK);
  }

  // Matches the `new` in CreateUpdateTool; the pointer and the texts got from it are invalid
  // afterwards.
  void Release() override { delete this; }

  void SetWaitFunction(UpdateWaitFunction wait, void* context) override {
    wait_ = wait;
    waitContext_ = context;
  }

  // The returned text lives in message_ and lasts until the next MessageText or ShowMessage call.
  const char* MessageText(int32_t status) override {
    const std::string product = productName_.empty() ? std::string("The program") : productName_;
    const std::string nothing = firmware_ ? " Nothing was sent to the Quillet." : " Nothing was installed.";
    // Without an entry, as after a failed Check, there is no file name to show, so a general
    // wording takes its place.
    const std::string file = entry_ ? entry_->file : std::string("the update");
    switch (status) {
      case UPDATE_OK: message_ = "The update of " + product + " is done."; break;
      case UPDATE_BY_SYSTEM:
        message_ = product + " was installed by the system, so it cannot update itself.\n"
                   "Updates of " + product + " come through the system's package manager.";
        break;
      case UPDATE_NO_FEED: message_ = "No update feed is set in update.ini beside the update tool."; break;
      case UPDATE_FEED_UNREACHABLE:
        message_ = "The update feed could not be reached.\nCheck the connection to the Internet and try again." + nothing;
        break;
      case UPDATE_BAD_SIGNATURE:
        message_ = "The list of updates is not signed with the Quillet Transfer key.\nIt was not used." + nothing;
        break;
      case UPDATE_BAD_MANIFEST: message_ = "The list of updates cannot be read." + nothing; break;
      case UPDATE_WRONG_SIZE:
        message_ = "The update file " + file + " is not the size the list of updates gives." + nothing;
        break;
      case UPDATE_WRONG_HASH:
        message_ = "The update file " + file + " is damaged or was changed: its checksum is wrong." + nothing;
        break;
      case UPDATE_TIMED_OUT: message_ = "The update feed stopped answering. Try again later." + nothing; break;
      case UPDATE_FILE_ERROR: message_ = "The update could not be written to the disk." + nothing; break;
      case UPDATE_OUT_OF_ORDER: message_ = "The update steps were called out of order." + nothing; break;
      case UPDATE_INSTALL_FAILED:
        message_ = "The update of " + product + " could not be installed.\n" + product + " was left as it was.";
        break;
      case UPDATE_NONE_NEWER: message_ = product + " is up to date."; break;
      case UPDATE_SHARED_FOLDER:
        message_ = product + " is installed in the folder of Quillet Transfer and is updated with it." + nothing;
        break;
      case UPDATE_ALREADY_FETCHED: message_ = "The update of " + product + " is already fetched."; break;
      case UPDATE_STOPPED: message_ = "The update was stopped." + nothing; break;
      default: message_ = "The update failed (status " + std::to_string(status) + ")." + nothing; break;
    }
    return message_.c_str();
  }

 private:
  static void Set(int32_t* status, int32_t value) {
    if (status) *status = value;
  }

  void Reset(const char* shortName, const char* productName) {
    // The short name later serves as a folder name and as the program's name in the archive. An
    // unusable one becomes empty, which keeps initialised_ false.
    shortName_ = shortName && IsPlainFileName(shortName) ? shortName : "";
    productName_ = productName ? productName : "";
    entry_.reset();
    fetchedPath_.clear();
    installed_ = 0;
  }

  // The user's private folder for one product's fetched files.
  std::string TempFolderOf(const std::string& name, bool create) const {
    // With `create` false this only builds the path, so FinishUpdate does not make a folder just
    // to delete it. Otherwise the three levels are prepared from the top down, and a failure at
    // any of them gives an empty text.
    std::string tmp = platform::JoinNative(platform::CacheHome(), "OVR/Quillet Transfer/tmp");
    std::string folder = tmp + "/update/" + name;
    if (!create) return folder;
    if (!platform::EnsurePrivateFolder(tmp) || !platform::EnsurePrivateFolder(tmp + "/update") ||
        !platform::EnsurePrivateFolder(folder))
      return {};
    return folder;
  }

  std::string ProgramFolder() const {
    if (!programFolder_.empty()) return programFolder_;
    return shortName_ == "ql" ? defaultProgramFolder_ : std::string();
  }

  Feed OpenFeed(std::string& location) const {
    // Check and Fetch each read the settings anew, so a changed feed or limit counts from the next
    // call on.
    platform::ProfileFile settings(toolFolder_ + "/" UPDATE_TOOL_SETTINGS_NAME);
    location = settings.ReadText("Update", "Feed");
    FeedLimits limits;
    // Keeps a setting within its range: ConnectSeconds=0 becomes 1 and 9999 becomes 300, so no
    // entry can switch a limit off or stretch it without end.
    auto clamp = [](long v, long lo, long hi) { return v < lo ? lo : v > hi ? hi : v; };
    limits.connectSeconds = clamp(settings.ReadInt("Update", "ConnectSeconds", limits.connectSeconds), 1, 300);
    limits.stallSeconds = clamp(settings.ReadInt("Update", "StallSeconds", limits.stallSeconds), 1, 600);
    limits.smallFileSeconds = clamp(settings.ReadInt("Update", "SmallFileSeconds", limits.smallFileSeconds), 1, 300);
    Feed feed(location, limits);
    // The two conventions are opposite: the caller's function returns 0 to go on, Feed wants true.
    // The lambda holds `this`, so the feed must not outlive the tool; DoCheck and DoFetch keep it
    // as a local.
    if (wait_) feed.SetWait([this] { return wait_(waitContext_) == 0; });
    return feed;
  }

  static int32_t StatusOf(FetchResult result) {
    switch (result) {
      case FetchResult::Ok: return UPDATE_OK;
      case FetchResult::Unreachable: return UPDATE_FEED_UNREACHABLE;
      case FetchResult::TooLarge:
      case FetchResult::TooSmall: return UPDATE_WRONG_SIZE;
      case FetchResult::TimedOut: return UPDATE_TIMED_OUT;
      case FetchResult::WriteFailed: return UPDATE_FILE_ERROR;
      case FetchResult::Stopped: return UPDATE_STOPPED;
    }
    // Reached only by a value outside the enum, since every named result returns above.
    return UPDATE_FEED_UNREACHABLE;
  }

  // Refusals that need no network come first, so nothing is fetched for a program that could not
  // be replaced anyway. Then both files are fetched, and the signature is checked over the raw
  // bytes before any of the text is parsed.
  int32_t DoCheck() {
    entry_.reset();
    fetchedPath_.clear();
    if (!initialised_) return UPDATE_OUT_OF_ORDER;
    if (!firmware_ && !CanReplaceFolder(ProgramFolder())) return UPDATE_BY_SYSTEM;
    // Swapping the folder of Quillet Transfer for a reader archive would drop the program.
    if (!firmware_ && shortName_ != "ql" && ProgramFolder() == defaultProgramFolder_) return UPDATE_SHARED_FOLDER;
    std::string location;
    Feed feed = OpenFeed(location);
    if (location.empty()) return UPDATE_NO_FEED;
    std::string temp = TempFolderOf(shortName_, true);
    if (temp.empty()) return UPDATE_FILE_ERROR;

    std::string manifestPath = temp + "/" + kManifestName, signaturePath = temp + "/" + kSignatureName;
    FetchResult got = feed.Fetch(kManifestName, manifestPath, kManifestLimit, false);
    // The general mapping would give UPDATE_WRONG_SIZE, whose message speaks of an update file and
    // not of the list.
    if (got == FetchResult::TooLarge) return UPDATE_BAD_MANIFEST;
    if (got != FetchResult::Ok) return StatusOf(got);
    got = feed.Fetch(kSignatureName, signaturePath, crypto_sign_BYTES, false);
    // TooLarge goes on to the checks below, where only a signature text of exactly 64 bytes can
    // pass.
    if (got != FetchResult::Ok && got != FetchResult::TooLarge) return StatusOf(got);

    std::string manifest, signature;
    unsigned char key[crypto_sign_PUBLICKEYBYTES];
    bool read = ReadWholeFile(manifestPath, manifest) && ReadWholeFile(signaturePath, signature);
    // Both files are removed even when reading failed, so that the next Check starts without them.
    unlink(manifestPath.c_str());
    unlink(signaturePath.c_str());
    if (!read) return UPDATE_FILE_ERROR;
    if (!PublicKey(key) || !VerifySignature(manifest, signature, key)) return UPDATE_BAD_SIGNATURE;

    IniSections sections = ParseIni(manifest);
    // A signed list that does not mention the product offers it nothing, which is no error; a
    // section that exists but is malformed is one.
    if (sections.find(platform::ToLowerAscii(shortName_)) == sections.end()) return UPDATE_NONE_NEWER;
    entry_ = FindEntry(sections, shortName_);
    if (!entry_) return UPDATE_BAD_MANIFEST;
    uint64_t offered = 0;
    // The result needs no check: FindEntry has already refused versions that PackVersion cannot
    // read.
    PackVersion(entry_->version, offered);
    if (offered <= installed_) {
      entry_.reset();
      return UPDATE_NONE_NEWER;
    }
    return UPDATE_OK;
  }

  int32_t DoFetch() {
    fetchedPath_.clear();
    if (!entry_) return UPDATE_OUT_OF_ORDER;
    std::string location;
    Feed feed = OpenFeed(location);
    if (location.empty()) return UPDATE_NO_FEED;
    std::string temp = TempFolderOf(shortName_, true);
    if (temp.empty()) return UPDATE_FILE_ERROR;
    std::string target = temp + "/" + entry_->file;

    struct stat st {};
    // A file completed by an earlier Fetch is used again without asking the feed. The cheap tests
    // come first, so the hash is computed only for a regular file of the right size.
    bool complete = lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                    static_cast<uint64_t>(st.st_size) == entry_->size && FileSha256(target) == entry_->sha256;
    if (!complete) {
      // With `exact` set, a partial file from a stopped or timed-out try can be resumed, which is
      // why those failures leave the target in place.
      FetchResult got = feed.Fetch(entry_->file, target, entry_->size, true);
      if (got != FetchResult::Ok) return StatusOf(got);
      if (FileSha256(target) != entry_->sha256) {
        unlink(target.c_str());  // a changed file is never resumed or used
        return UPDATE_WRONG_HASH;
      }
    }
    fetchedPath_ = target;
    return UPDATE_OK;
  }

  int32_t DoInstall() {
    // Firmware ends with Fetch, because this step only knows how to replace a program folder.
    if (firmware_ || !entry_ || fetchedPath_.empty()) return UPDATE_OUT_OF_ORDER;
    // Checked again just before use: the file must still be the verified one.
    if (FileSha256(fetchedPath_) != entry_->sha256) return UPDATE_WRONG_HASH;
    std::string folder = ProgramFolder();
    // Both folder tests of DoCheck are repeated, since SetProgramFolder may have been called or
    // the folder may have changed in between.
    if (!CanReplaceFolder(folder)) return UPDATE_BY_SYSTEM;
    if (shortName_ != "ql" && folder == defaultProgramFolder_) return UPDATE_SHARED_FOLDER;
    // Clears only unfinished folders of broken-off installs; old programs stay until FinishUpdate.
    RemoveLeftovers(folder, false, true);
    std::string unpacked;
    if (!UnpackBeside(fetchedPath_, folder, shortName_, unpacked)) return UPDATE_INSTALL_FAILED;
#ifdef QLUPDATE_TEST_BUILD
    // Lets the tests break the install off between unpacking and the swap.
    if (const char* stop = std::getenv("QLUPDATE_TEST_KILL_BEFORE_SWAP"); stop && *stop == '1') raise(SIGKILL);
#endif
    // When the swap fails the unpacked folder is of no more use and is removed here.
    if (!SwapIn(unpacked, folder)) {
      std::error_code ec;
      std::filesystem::remove_all(unpacked, ec);
      return UPDATE_INSTALL_FAILED;
    }
    // The swap is done; the new program starts and finishes the update.
    if (shortName_ == "ql") StartDetached(folder + "/ql", "/updated", static_cast<int>(getpid()));
    // A failed start is not reported, since the update itself is in place. The new "ql" waits for
    // this process to end, so the caller still has to exit.
    return UPDATE_OK;
  }

  UpdateMessageFunction show_;
  void* context_;
  UpdateWaitFunction wait_ = nullptr;
  void* waitContext_ = nullptr;
  std::string toolFolder_, defaultProgramFolder_, programFolder_;
  std::string shortName_, productName_;
  bool firmware_ = false;
  bool initialised_ = false;
  // Packed as by PackVersion; 0 after Reset, which is below any offered version but 0 itself.
  uint64_t installed_ = 0;
  int32_t quietMode_ = 0, maxAgeDays_ = -1;
  // Set only by DoCheck, for a newer version from a manifest whose signature held; the later steps
  // take its size and hash as the truth.
  std::optional<ManifestEntry> entry_;
  std::string fetchedPath_;
  std::string message_;
};

}  // namespace
}  // namespace updater

// The version is compared before an object exists, because a caller built for another interface
// could call the wrong virtual methods. Null also means that libsodium could not start. The caller
// owns the object and ends it with Release.
extern "C" UPDATE_TOOL_EXPORT UpdateTool* CreateUpdateTool(uint32_t interfaceVersion, UpdateMessageFunction show,
                                                           void* context) {
  if (interfaceVersion != UPDATE_TOOL_INTERFACE_VERSION || sodium_init() < 0) return nullptr;
  return new updater::Tool(show, context);
}
