/*
 * Holds at most one waiting piece in next_ and runs it on a single thread; mutex_ guards the
 * state, and changed_ wakes both Loop and WaitIdle.
 */
#include "core/LatestTask.h"

namespace core {

LatestTask::~LatestTask() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    next_ = nullptr;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void LatestTask::Submit(std::function<void()> work) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    next_ = std::move(work);
    if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
  }
  changed_.notify_all();
}

void LatestTask::WaitIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !busy_ && !next_; });
}

void LatestTask::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || next_; });
    if (stop_) return;
    std::function<void()> work = std::move(next_);
    // A moved-from std::function has no promised state, and both wait conditions test it, so it is
    // emptied explicitly.
    next_ = nullptr;
    busy_ = true;
    // Unlocked while the work runs, so Submit can replace the waiting piece meanwhile.
    lock.unlock();
    try {
      work();
    } catch (...) {  // the work only showed something; the next one runs all the same
    }
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace core
