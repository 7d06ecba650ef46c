#pragma once
// Long work (a batch send with its speech and its check, a book's
// extraction, the queue's Send Now) runs on a worker thread, so that the
// window's thread keeps drawing, takes every key and answers the screen
// reader however slow the card is. What the work must show or ask goes to
// the window's thread: Call waits for the answer (a question, a progress
// step that must know of Cancel), Post does not (a line of text). No toolkit
// call is ever made on the worker.
//
// The device library is used by one thread at a time. While a job runs it
// belongs to the worker, except while the worker waits in Call; the window's
// thread asks WorkerHoldsDevice before it touches the library on its own
// (the connection check of its timer).
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace core {

class WorkThread {
 public:
  // Made on the window's thread, which it then serves.
  WorkThread() : window_(std::this_thread::get_id()) {}
  virtual ~WorkThread();
  WorkThread(const WorkThread&) = delete;
  WorkThread& operator=(const WorkThread&) = delete;

  // On the window's thread: runs `work` on a worker and returns when it has
  // ended, serving the window meanwhile. A job asked for inside a job runs
  // in place. An exception of the work comes out here.
  void Run(const std::function<void()>& work);
  // Runs `call` on the window's thread. On the worker it waits for the call
  // to end (and passes on its exception); elsewhere it runs at once.
  void Call(const std::function<void()>& call);
  // Runs `call` on the window's thread without waiting for it, in the order
  // of the other calls: on the window's thread at once; from the worker, or
  // from any other thread (work in the background), once the window's
  // thread serves its calls.
  void Post(std::function<void()> call);
  // On the window's thread: runs the posted calls waiting now (they run by
  // themselves when the window's loop or a job's serves them).
  void ServePosted();

  bool OnWorker() const;
  bool JobRunning() const { return running_.load(); }
  // True while a job runs and its worker is not waiting in Call.
  bool WorkerHoldsDevice() const { return running_.load() && !workerWaiting_.load(); }

 protected:
  // Any thread: the window's thread should run ServeCalls soon.
  virtual void Wake() = 0;
  // On the window's thread: serves the window and the calls (ServeCalls
  // after each Wake) until Finished() is true.
  virtual void Serve() = 0;
  // Runs the calls waiting, in order; each one is taken out before it runs,
  // so a call that runs a loop of its own may serve the rest.
  void ServeCalls();
  bool Finished() const { return finished_.load(); }

 private:
  struct Waiting {
    const std::function<void()>* call = nullptr;  // a Call: the worker waits
    std::function<void()> posted;                 // a Post
    bool done = false;
    std::exception_ptr error;
  };

  mutable std::mutex mutex_;
  std::condition_variable answered_;
  std::deque<Waiting*> calls_;
  std::thread::id worker_;
  const std::thread::id window_;
  std::atomic<bool> running_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> workerWaiting_{false};
};

// Serves the calls by waiting for them: for a run without a window loop and
// for tests, where the thread that runs the job does nothing else meanwhile.
class WaitingWorkThread : public WorkThread {
 protected:
  void Wake() override;
  void Serve() override;

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  bool wake_ = false;
};

}  // namespace core
