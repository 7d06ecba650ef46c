#pragma once
// Reading files from the update feed: a local folder or an http(s) URL
// (libcurl). A fetch never writes more than the size it was promised, resumes
// a partial file left by an earlier try, and gives up when the feed stalls
// or when the whole fetch takes longer than its size allows: a feed that
// trickles a byte now and then cannot hold the program.
#include <cstdint>
#include <functional>
#include <string>

namespace updater {

struct FeedLimits {
  long connectSeconds = 15;   // to open the connection
  long stallSeconds = 30;     // without a single byte before giving up
  long maxRedirects = 3;
  // The whole fetch of a small file (the manifest, its signature) ends
  // within this many seconds; a larger file gets one more second for every
  // `slowestBytesPerSecond` of its size.
  long smallFileSeconds = 20;
  long slowestBytesPerSecond = 16 * 1024;
};

// The longest a fetch of `size` bytes may take, in seconds.
long FetchDeadlineSeconds(const FeedLimits& limits, uint64_t size);

enum class FetchResult { Ok, Unreachable, TooLarge, TooSmall, TimedOut, WriteFailed, Stopped };

class Feed {
 public:
  Feed(std::string location, FeedLimits limits) : location_(std::move(location)), limits_(limits) {}

  bool IsRemote() const;
  // Asked at least every 100 ms while a remote fetch waits; false stops it
  // (FetchResult::Stopped; a partial file stays to be resumed).
  void SetWait(std::function<bool()> goOn) { goOn_ = std::move(goOn); }

  // Copies the feed's file `name` to `target` (a file in a private folder).
  // With `exact` the file must have exactly `size` bytes, else at most
  // `size`. A partial target of an earlier try is resumed when `exact`.
  FetchResult Fetch(const std::string& name, const std::string& target, uint64_t size, bool exact) const;

 private:
  FetchResult FetchRemote(const std::string& name, const std::string& target, uint64_t size, bool exact) const;
  FetchResult CopyLocal(const std::string& name, const std::string& target, uint64_t size, bool exact) const;

  std::string location_;
  FeedLimits limits_;
  std::function<bool()> goOn_;
};

}  // namespace updater
