#include "core/WorkThread.h"

namespace core {

bool WorkThread::OnWorker() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_.load() && std::this_thread::get_id() == worker_;
}

void WorkThread::Run(const std::function<void()>& work) {
  // Inside a job (on the worker, or on the window's thread while the worker
  // waits for it) the work is part of that job.
  if (running_.load()) {
    work();
    return;
  }
  finished_ = false;
  std::exception_ptr error;
  std::thread worker;
  {
    // Held until the worker's id is known: the worker asks OnWorker first.
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = true;
    worker = std::thread([this, &work, &error] {
      try {
        work();
      } catch (...) {
        error = std::current_exception();
      }
      finished_ = true;
      Wake();
    });
    worker_ = worker.get_id();
  }
  Serve();
  worker.join();
  // What the worker posted last is shown before the job counts as ended.
  ServeCalls();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
    worker_ = {};
  }
  if (error) std::rethrow_exception(error);
}

void WorkThread::Call(const std::function<void()>& call) {
  if (!OnWorker()) {
    call();
    return;
  }
  Waiting waiting;
  waiting.call = &call;
  std::unique_lock<std::mutex> lock(mutex_);
  calls_.push_back(&waiting);
  workerWaiting_ = true;
  lock.unlock();
  Wake();
  lock.lock();
  answered_.wait(lock, [&] { return waiting.done; });
  workerWaiting_ = false;
  lock.unlock();
  if (waiting.error) std::rethrow_exception(waiting.error);
}

WorkThread::~WorkThread() {
  // Calls posted from the background that nobody served any more.
  for (Waiting* waiting : calls_)
    if (!waiting->call) delete waiting;
}

void WorkThread::Post(std::function<void()> call) {
  if (std::this_thread::get_id() == window_ && !OnWorker()) {
    call();
    return;
  }
  auto* waiting = new Waiting;
  waiting->posted = std::move(call);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(waiting);
  }
  Wake();
}

void WorkThread::ServePosted() {
  if (std::this_thread::get_id() == window_) ServeCalls();
}

void WorkThread::ServeCalls() {
  for (;;) {
    Waiting* next;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (calls_.empty()) return;
      next = calls_.front();
      calls_.pop_front();
    }
    if (!next->call) {
      // A posted call belongs to nobody once it ran; a failing one is dropped
      // (it only showed something).
      try {
        next->posted();
      } catch (...) {
      }
      delete next;
      continue;
    }
    std::exception_ptr error;
    try {
      (*next->call)();
    } catch (...) {
      error = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      next->error = error;
      next->done = true;
    }
    answered_.notify_all();
  }
}

void WaitingWorkThread::Wake() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    wake_ = true;
  }
  woken_.notify_all();
}

void WaitingWorkThread::Serve() {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      woken_.wait(lock, [this] { return wake_; });
      wake_ = false;
    }
    ServeCalls();
    if (Finished()) return;
  }
}

}  // namespace core
