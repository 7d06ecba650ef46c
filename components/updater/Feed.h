#pragma once
// Reading files from the update feed: a local folder or an http(s) URL
// (libcurl). A fetch never writes more than the size it was promised, resumes
// a partial file left by an earlier try, and gives up when the feed stalls.
#include <cstdint>
#include <string>

namespace updater {

struct FeedLimits {
  long connectSeconds = 15;   // to open the connection
  long stallSeconds = 30;     // without a single byte before giving up
  long maxRedirects = 3;
};

enum class FetchResult { Ok, Unreachable, TooLarge, TooSmall, TimedOut, WriteFailed };

class Feed {
 public:
  Feed(std::string location, FeedLimits limits) : location_(std::move(location)), limits_(limits) {}

  bool IsRemote() const;

  // Copies the feed's file `name` to `target` (a file in a private folder).
  // With `exact` the file must have exactly `size` bytes, else at most
  // `size`. A partial target of an earlier try is resumed when `exact`.
  FetchResult Fetch(const std::string& name, const std::string& target, uint64_t size, bool exact) const;

 private:
  FetchResult FetchRemote(const std::string& name, const std::string& target, uint64_t size, bool exact) const;
  FetchResult CopyLocal(const std::string& name, const std::string& target, uint64_t size, bool exact) const;

  std::string location_;
  FeedLimits limits_;
};

}  // namespace updater
