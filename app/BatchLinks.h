#pragma once
// How a controller fills and sends a batch of its own (the queue's files, a
// talking book found on a disc): the sender's steps, without its state.
#include <functional>
#include <string>
#include <vector>

namespace app {

struct BatchLinks {
  // A new batch: the gathering starts again and the batch is empty.
  std::function<void()> start;
  std::function<void()> clear;
  // As Sender::AddFileToBatch and Sender::SendOrQueueBatch.
  std::function<int(const std::string& pcPath, const std::string& deviceFolder)> addFile;
  std::function<bool(bool clearAfter, bool deleteAfter, bool forceQueue, bool noCompletionSound, bool* allDone)> send;
  // The batch's entries, and the files of the last request that did not reach the device.
  const std::vector<std::string>& entries;
  const std::vector<std::string>& notSent;
};

}  // namespace app
