#pragma once
// Background work of which only the newest request matters: reading a
// document for the preview pane, which the user may have moved past before
// it is read. One piece runs at a time on a thread of its own; a request
// made while one runs waits, and a newer request replaces the waiting one.
// The work tells its result through WorkThread::Post. The thread starts with
// the first request.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace core {

class LatestTask {
 public:
  LatestTask() = default;
  // The piece running ends first; a waiting one is dropped.
  ~LatestTask();
  LatestTask(const LatestTask&) = delete;
  LatestTask& operator=(const LatestTask&) = delete;

  void Submit(std::function<void()> work);
  // Returns once nothing runs or waits.
  void WaitIdle();

 private:
  void Loop();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> next_;
  bool busy_ = false;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace core
