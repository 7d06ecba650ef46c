#include "OutputFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace reader {

OutputFile::OutputFile(std::string finalPath) : finalPath_(std::move(finalPath)) {}

OutputFile::~OutputFile() {
  if (stream_) std::fclose(stream_);
  if (!committed_ && !tempPath_.empty()) unlink(tempPath_.c_str());
}

bool OutputFile::Open(std::string& error) {
  std::string pattern = finalPath_ + ".partXXXXXX";
  int fd = mkstemp(pattern.data());
  if (fd < 0) {
    error = "Cannot create " + finalPath_ + ": " + std::strerror(errno) + ".";
    return false;
  }
  tempPath_ = pattern;
  mode_t mask = umask(0);  // mkstemp makes the file private; results get the usual permissions
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  stream_ = fdopen(fd, "wb");
  if (!stream_) {
    close(fd);
    error = "Cannot write " + finalPath_ + ".";
    return false;
  }
  return true;
}

bool OutputFile::Write(const std::string& data, std::string& error) {
  if (!stream_ || std::fwrite(data.data(), 1, data.size(), stream_) != data.size()) {
    error = "Cannot write " + finalPath_ + ".";
    return false;
  }
  return true;
}

bool OutputFile::Finish(std::string& error) {
  if (!stream_) {
    error = "Cannot write " + finalPath_ + ".";
    return false;
  }
  // No fsync: these are work files read at once by the caller; what matters
  // is that a failed or killed run never leaves a partial file, which the
  // rename after a complete write ensures.
  bool ok = std::fflush(stream_) == 0 && !std::ferror(stream_);
  ok = std::fclose(stream_) == 0 && ok;
  stream_ = nullptr;
  if (!ok) error = "Cannot write " + finalPath_ + ": " + std::strerror(errno) + ".";
  return ok;
}

bool OutputFile::Commit(std::string& error) {
  if (stream_ || tempPath_.empty() || rename(tempPath_.c_str(), finalPath_.c_str()) != 0) {
    error = "Cannot write " + finalPath_ + ".";
    return false;
  }
  committed_ = true;
  return true;
}

void RemoveStale(const std::string& path) { unlink(path.c_str()); }

}  // namespace reader
