#pragma once
// A result file written under a temporary name beside its final name and
// renamed only when it is whole, so a failed or interrupted request never
// leaves a partial file under the name the caller reads.
#include <cstdio>
#include <string>

namespace reader {

class OutputFile {
 public:
  explicit OutputFile(std::string finalPath);
  ~OutputFile();  // removes the temporary file unless it was committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool Open(std::string& error);
  std::FILE* Stream() { return stream_; }
  bool Write(const std::string& data, std::string& error);
  // Flushes and closes; the file keeps its temporary name.
  bool Finish(std::string& error);
  // Renames a finished file to its final name.
  bool Commit(std::string& error);
  const std::string& FinalPath() const { return finalPath_; }

 private:
  std::string finalPath_;
  std::string tempPath_;
  std::FILE* stream_ = nullptr;
  bool committed_ = false;
};

// Removes a file when it exists; a stale result from an earlier request must
// not pass for the result of this one.
void RemoveStale(const std::string& path);

}  // namespace reader
