/*
 * Checks two helpers that run work on another thread. WaitingWorkThread runs a job on its worker
 * while the caller of Run waits and serves what the job sends back with Post and Call; outside a
 * job, work posted by other threads waits for ServePosted. LatestTask runs its pieces on a thread
 * of its own and lets a newer piece replace the one still waiting. The tests compare thread ids
 * and the order of results to show where and when each piece ran.
 */
#include "core/WorkThread.h"
#include "core/LatestTask.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using core::WaitingWorkThread;

TEST(WorkThreadTest, TheWorkRunsOffTheCallersThreadAndItsCallsRunOnIt) {
  WaitingWorkThread work;
  const std::thread::id window = std::this_thread::get_id();
  std::thread::id worker, called, posted;
  std::vector<std::string> order;
  int answer = 0;
  work.Run([&] {
    worker = std::this_thread::get_id();
    EXPECT_TRUE(work.OnWorker());
    // Post queues the piece and goes on, whereas Call waits until its piece has ended. Both are
    // served in the order sent, so "post" comes before "call".
    work.Post([&] {
      posted = std::this_thread::get_id();
      order.push_back("post");
    });
    work.Call([&] {
      called = std::this_thread::get_id();
      order.push_back("call");
      answer = 42;
    });
    // The call has ended when Call returns: its answer is here.
    EXPECT_EQ(answer, 42);
  });
  EXPECT_NE(worker, window);
  EXPECT_EQ(called, window);
  EXPECT_EQ(posted, window);
  EXPECT_EQ(order, (std::vector<std::string>{"post", "call"}));
  EXPECT_FALSE(work.JobRunning());
}

TEST(WorkThreadTest, LinesPostedLastAreShownBeforeRunReturns) {
  WaitingWorkThread work;
  int shown = 0;
  work.Run([&] {
    // The counter needs no lock: the worker only posts, and the increments all run on the thread
    // that waits in Run.
    for (int i = 0; i < 100; ++i) work.Post([&] { ++shown; });
  });
  EXPECT_EQ(shown, 100);
}

TEST(WorkThreadTest, OutsideAJobCallsRunInPlace) {
  WaitingWorkThread work;
  std::thread::id where;
  work.Call([&] { where = std::this_thread::get_id(); });
  EXPECT_EQ(where, std::this_thread::get_id());
  // Clearing the id shows that the piece ran at once, with no call to ServePosted.
  work.Post([&] { where = std::thread::id(); });
  EXPECT_EQ(where, std::thread::id());
  EXPECT_FALSE(work.OnWorker());
}

TEST(WorkThreadTest, AJobInsideAJobRunsInPlace) {
  WaitingWorkThread work;
  std::thread::id outer, inner;
  work.Run([&] {
    outer = std::this_thread::get_id();
    // A nested job has to run in place; if it were queued for the worker, the worker would wait
    // for itself without end.
    work.Run([&] { inner = std::this_thread::get_id(); });
  });
  EXPECT_EQ(inner, outer);
}

TEST(WorkThreadTest, FailuresComeOutWhereTheyWereAskedFor) {
  WaitingWorkThread work;
  // An exception in the job is carried over to the caller of Run. One thrown inside a Call goes
  // the other way and comes out on the worker, where the job can catch it.
  EXPECT_THROW(work.Run([] { throw std::runtime_error("work"); }), std::runtime_error);
  bool reachedWorker = false;
  work.Run([&] {
    try {
      work.Call([] { throw std::runtime_error("box"); });
    } catch (const std::runtime_error&) {
      reachedWorker = true;
    }
  });
  EXPECT_TRUE(reachedWorker);
  // The thread serves the next job as before.
  bool ran = false;
  work.Run([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(WorkThreadTest, TheDeviceBelongsToTheWorkerExceptWhileItWaits) {
  WaitingWorkThread work;
  // The start values are the opposite of what is expected, so a piece that never ran would fail
  // the test.
  bool heldByWorker = false, heldDuringCall = true;
  EXPECT_FALSE(work.WorkerHoldsDevice());
  work.Run([&] {
    heldByWorker = work.WorkerHoldsDevice();
    work.Call([&] { heldDuringCall = work.WorkerHoldsDevice(); });
  });
  EXPECT_TRUE(heldByWorker);
  EXPECT_FALSE(heldDuringCall);
  EXPECT_FALSE(work.WorkerHoldsDevice());
}

// Background work (outside any job) shows its result on the window's thread,
// when that thread serves its calls, never on its own.
TEST(WorkThreadTest, WhatBackgroundWorkPostsRunsOnTheWindowsThreadWhenServed) {
  WaitingWorkThread work;
  std::thread::id shownOn;
  // The join shows that Post does not wait to be served; otherwise this thread would hang here.
  std::thread([&] { work.Post([&] { shownOn = std::this_thread::get_id(); }); }).join();
  EXPECT_EQ(shownOn, std::thread::id()) << "nothing runs before the window's thread serves it";
  work.ServePosted();
  EXPECT_EQ(shownOn, std::this_thread::get_id());
  // What nobody served is let go with the thread object.
  std::thread([&] { work.Post([] {}); }).join();
}

TEST(LatestTaskTest, OnlyTheNewestWaitingPieceRunsAfterTheOneRunning) {
  std::vector<int> ran;  // written only by the task's thread
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> firstStarted{false};
  {
    core::LatestTask task;
    // The first piece holds the task's thread until the release. The test waits for it to start,
    // since a piece still waiting would itself be replaced by the next. Pieces 2, 3 and 4 then
    // arrive while it runs, each pushing out the one before, which leaves 1 and 4.
    task.Submit([&] {
      firstStarted = true;
      released.wait();
      ran.push_back(1);
    });
    while (!firstStarted) std::this_thread::yield();
    for (int i = 2; i <= 4; ++i) task.Submit([&ran, i] { ran.push_back(i); });
    release.set_value();
    // The vector has no lock, so it may be read only once the task is idle.
    task.WaitIdle();
    EXPECT_EQ(ran, (std::vector<int>{1, 4}));
    // A failing piece does not stop the next.
    task.Submit([] { throw std::runtime_error("unreadable"); });
    task.Submit([&ran] { ran.push_back(5); });
    task.WaitIdle();
    EXPECT_EQ(ran.back(), 5);
  }
  // The end waits for a running piece and drops a waiting one.
  std::atomic<int> ended{0};
  {
    core::LatestTask task;
    std::atomic<bool> started{false};
    task.Submit([&] {
      started = true;
      // Keeps the piece running long enough for the block to end meanwhile. The waiting piece
      // would add 10, so a total of 1 shows that the first was waited for and the second dropped.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ++ended;
    });
    while (!started) std::this_thread::yield();
    task.Submit([&] { ended += 10; });
  }
  EXPECT_EQ(ended.load(), 1);
}

}  // namespace
