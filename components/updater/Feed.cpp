/*
 * Fetches a named file from a feed, over HTTP with libcurl or from a local folder, into a target
 * file of limited size. Both ways pass their bytes through WriteToSink, which counts them against
 * the limit and notes in the Sink why it refused. Only an exact remote fetch resumes a partial
 * target, and it starts over once if the server will not continue. Fetch then checks the final
 * size and removes a target that grew too large or could not be written.
 */
#include "components/updater/Feed.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace updater {
namespace {

// Opens the target for appending; never through a link.
int OpenTarget(const std::string& target, bool keep) {
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (keep ? O_APPEND : O_TRUNC);
  return open(target.c_str(), flags, 0600);
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The state one transfer shares with its write callback. The callback can only stop curl by
// returning a short count, so these flags keep the reason for the code that runs afterwards. A
// local copy leaves curl null, which skips the header check.
struct Sink {
  int fd = -1;
  uint64_t written = 0;  // bytes in the target, the resumed part included
  uint64_t limit = 0;
  bool tooLarge = false;
  bool writeFailed = false;
  CURL* curl = nullptr;    // set for a remote fetch
  uint64_t resumedFrom = 0;
  bool headersSeen = false;
  bool mustRestart = false;  // the server sent the whole file instead of the rest
};

// Before the first byte of a remote body: a whole file where the rest was
// asked for starts the fetch over; an announced length that is too large is
// refused before anything is written.
bool AcceptBody(Sink& sink) {
  sink.headersSeen = true;
  long code = 0;
  curl_off_t length = -1;
  curl_easy_getinfo(sink.curl, CURLINFO_RESPONSE_CODE, &code);
  curl_easy_getinfo(sink.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  // Only 206 (Partial Content) carries the rest; any other body appended to the bytes already
  // there would spoil the file.
  if (sink.resumedFrom > 0 && code != 206) {
    sink.mustRestart = true;
    return false;
  }
  // The length covers only what is still to come, so the resumed part is added: with 600 bytes
  // present and a limit of 1000, 400 more pass and 401 are refused. An unknown length is -1 and is
  // left to the count in WriteToSink.
  if (length >= 0 && sink.written + static_cast<uint64_t>(length) > sink.limit) {
    sink.tooLarge = true;
    return false;
  }
  return true;
}

size_t WriteToSink(char* data, size_t one, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t size = one * count;
  if (sink->curl && !sink->headersSeen && !AcceptBody(*sink)) return 0;
  // Checked before a byte lands: a file larger than promised is never kept.
  if (sink->written + size > sink->limit) {
    sink->tooLarge = true;
    return 0;
  }
  if (!WriteAll(sink->fd, data, size)) {
    sink->writeFailed = true;
    return 0;
  }
  sink->written += size;
  return size;
}

struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// A missing file, a link or anything else that is not a regular file counts as 0 bytes, so there
// is nothing to resume.
uint64_t FileSize(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
}

}  // namespace

bool Feed::IsRemote() const {
  return location_.rfind("http://", 0) == 0 || location_.rfind("https://", 0) == 0;
}

// With exact unset, size is only an upper limit and a shorter file is Ok. Results other than
// TooLarge and WriteFailed leave the target in place, so a later exact remote fetch can continue a
// partial one.
FetchResult Feed::Fetch(const std::string& name, const std::string& target, uint64_t size, bool exact) const {
  FetchResult result = IsRemote() ? FetchRemote(name, target, size, exact) : CopyLocal(name, target, size, exact);
  if (result == FetchResult::Ok && exact && FileSize(target) != size) result = FetchResult::TooSmall;
  // A file that was too large is never resumed.
  if (result == FetchResult::TooLarge || result == FetchResult::WriteFailed) unlink(target.c_str());
  return result;
}

FetchResult Feed::CopyLocal(const std::string& name, const std::string& target, uint64_t size, bool exact) const {
  std::string source = location_;
  if (source.rfind("file://", 0) == 0) source.erase(0, 7);
  source += "/" + name;
  int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return FetchResult::Unreachable;
  struct stat st {};
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(in);
    return FetchResult::Unreachable;
  }
  if (static_cast<uint64_t>(st.st_size) > size) {
    close(in);
    return FetchResult::TooLarge;
  }
  // Decided before the target is opened, so a source that is too short does not truncate what is
  // there.
  if (exact && static_cast<uint64_t>(st.st_size) != size) {
    close(in);
    return FetchResult::TooSmall;
  }
  int out = OpenTarget(target, false);
  if (out < 0) {
    close(in);
    return FetchResult::WriteFailed;
  }
  Sink sink;
  sink.fd = out;
  sink.limit = size;
  char buffer[1 << 16];
  ssize_t n;
  FetchResult result = FetchResult::Ok;
  while ((n = read(in, buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result = FetchResult::Unreachable;
      break;
    }
    // The source may grow while it is read, so the sink still enforces the limit after the size
    // check above.
    if (WriteToSink(buffer, 1, static_cast<size_t>(n), &sink) != static_cast<size_t>(n)) {
      result = sink.tooLarge ? FetchResult::TooLarge : FetchResult::WriteFailed;
      break;
    }
  }
  close(in);
  // A write error may surface only at close, but it must not hide an earlier failure.
  if (close(out) != 0 && result == FetchResult::Ok) result = FetchResult::WriteFailed;
  return result;
}

// The time allowed grows with the size: with 60 seconds for a small file and a slowest rate of
// 10000 bytes a second, 3000000 bytes get 60 + 300 = 360 seconds. A rate of zero or less counts as
// 1, which avoids dividing by zero, and the result is capped at one day.
long FetchDeadlineSeconds(const FeedLimits& limits, uint64_t size) {
  const uint64_t rate = limits.slowestBytesPerSecond > 0 ? static_cast<uint64_t>(limits.slowestBytesPerSecond) : 1;
  const uint64_t seconds = static_cast<uint64_t>(std::max(1L, limits.smallFileSeconds)) + size / rate;
  return static_cast<long>(std::min<uint64_t>(seconds, 24 * 3600));
}

FetchResult Feed::FetchRemote(const std::string& name, const std::string& target, uint64_t size, bool exact) const {
  static CurlGlobal global;
  std::string url = location_;
  while (!url.empty() && url.back() == '/') url.pop_back();
  url += "/" + name;

  uint64_t have = exact ? FileSize(target) : 0;
  if (have >= size && exact) have = 0;  // a complete or oversized left-over is fetched afresh
  FetchResult result = FetchResult::Unreachable;
  // The second round is reached only through the restart below, which sets have to 0 and so cannot
  // ask for a third.
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = OpenTarget(target, have > 0);
    if (fd < 0) return FetchResult::WriteFailed;
    Sink sink;
    sink.fd = fd;
    // Starting at the resumed size makes the limit apply to the whole file, not just to this
    // transfer.
    sink.written = have;
    sink.limit = size;
    CURL* curl = curl_easy_init();
    sink.curl = curl;
    sink.resumedFrom = have;
    if (!curl) {
      close(fd);
      return FetchResult::Unreachable;
    }
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, limits_.maxRedirects);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits_.connectSeconds);
    // A transfer below one byte a second for stallSeconds is ended, well before a long overall
    // deadline would do it.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits_.stallSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, FetchDeadlineSeconds(limits_, size));
    // Turns HTTP answers of 400 and above into an error, so that an error page does not land in
    // the target.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteToSink);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    if (have > 0) curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(have));
    // Driven in short waits, so the caller is asked whether to go on.
    CURLcode code = CURLE_FAILED_INIT;
    bool stopped = false;
    if (CURLM* multi = curl_multi_init()) {
      if (curl_multi_add_handle(multi, curl) == CURLM_OK) {
        int running = 1;
        while (running) {
          if (curl_multi_perform(multi, &running) != CURLM_OK) break;
          if (!running) break;
          if (goOn_ && !goOn_()) {
            stopped = true;
            break;
          }
          // Waits at most 100 ms for network activity, which bounds how long a stop request goes
          // unnoticed here.
          curl_multi_poll(multi, nullptr, 0, 100, nullptr);
        }
        int left = 0;
        // The multi interface reports a transfer's result only through these messages; without
        // one, code stays CURLE_FAILED_INIT and the fetch ends as Unreachable.
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
          if (message->msg == CURLMSG_DONE && message->easy_handle == curl) code = message->data.result;
        }
        curl_multi_remove_handle(multi, curl);
      }
      curl_multi_cleanup(multi);
    }
    curl_easy_cleanup(curl);
    bool closed = close(fd) == 0;
    if (stopped) return FetchResult::Stopped;
    // Tested before the other outcomes, because a refused body also reaches curl as a write error.
    // The next round truncates the target and asks for the whole file.
    if (have > 0 && (sink.mustRestart || code == CURLE_RANGE_ERROR)) {
      have = 0;  // the server cannot resume: start over once
      continue;
    }
    // The sink's reasons come before curl's code: a refusal by the callback makes curl report a
    // write error, which would otherwise be taken for Unreachable.
    if (sink.tooLarge) result = FetchResult::TooLarge;
    else if (sink.writeFailed || !closed) result = FetchResult::WriteFailed;
    else if (code == CURLE_OPERATION_TIMEDOUT) result = FetchResult::TimedOut;
    else if (code != CURLE_OK) result = FetchResult::Unreachable;
    else result = FetchResult::Ok;
    break;
  }
  return result;
}

}  // namespace updater
