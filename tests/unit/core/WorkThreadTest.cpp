#include "core/WorkThread.h"

#include <gtest/gtest.h>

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
    for (int i = 0; i < 100; ++i) work.Post([&] { ++shown; });
  });
  EXPECT_EQ(shown, 100);
}

TEST(WorkThreadTest, OutsideAJobCallsRunInPlace) {
  WaitingWorkThread work;
  std::thread::id where;
  work.Call([&] { where = std::this_thread::get_id(); });
  EXPECT_EQ(where, std::this_thread::get_id());
  work.Post([&] { where = std::thread::id(); });
  EXPECT_EQ(where, std::thread::id());
  EXPECT_FALSE(work.OnWorker());
}

TEST(WorkThreadTest, AJobInsideAJobRunsInPlace) {
  WaitingWorkThread work;
  std::thread::id outer, inner;
  work.Run([&] {
    outer = std::this_thread::get_id();
    work.Run([&] { inner = std::this_thread::get_id(); });
  });
  EXPECT_EQ(inner, outer);
}

TEST(WorkThreadTest, FailuresComeOutWhereTheyWereAskedFor) {
  WaitingWorkThread work;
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

}  // namespace
