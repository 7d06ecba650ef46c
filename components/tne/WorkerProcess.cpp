#include "components/tne/WorkerProcess.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "components/tne/WorkerChannel.h"

extern char** environ;

namespace tne {
namespace {

// Workers die with the thread that started them (that is how the kernel's
// parent-death signal works), and the program may call TNE from a thread that
// ends before the output is closed. So every worker is started from one
// thread that lives as long as the process.
class Starter {
 public:
  static Starter& Get() {
    // Never destroyed: the thread waits on it until the process ends.
    static Starter* starter = new Starter;
    return *starter;
  }

  void Run(const std::function<void()>& task) {
    std::unique_lock<std::mutex> hold(lock_);
    task_ = &task;
    wake_.notify_all();
    wake_.wait(hold, [this] { return task_ == nullptr; });
  }

 private:
  Starter() { std::thread([this] { Loop(); }).detach(); }

  void Loop() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      wake_.wait(hold, [this] { return task_ != nullptr; });
      (*task_)();
      task_ = nullptr;
      wake_.notify_all();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  const std::function<void()>* task_ = nullptr;
};

pid_t Spawn(const std::string& program, int childFd) {
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&files, childFd, channel::kWorkerSocketFd);
  // A clean start whatever the program has done to its signals.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  const std::string parent = std::to_string(getpid());
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(channel::kParentOption),
                  const_cast<char*>(parent.c_str()), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &files, &attributes, argv, environ) != 0) pid = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&files);
  return pid;
}

}  // namespace

std::string WorkerProgramPath() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&WorkerProgramPath), &info) || !info.dli_fname) return {};
  std::string library = info.dli_fname;
  size_t slash = library.rfind('/');
  if (slash == std::string::npos) return {};
  std::string program = library.substr(0, slash + 1) + channel::kWorkerProgram;
  return access(program.c_str(), X_OK) == 0 ? program : std::string();
}

bool StartWorker(const std::string& program, WorkerProcess& worker) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
  int childEnd = ends[1];
  if (childEnd == channel::kWorkerSocketFd) {
    // dup2 onto itself would keep close-on-exec set.
    childEnd = fcntl(ends[1], F_DUPFD_CLOEXEC, 10);
    close(ends[1]);
    if (childEnd < 0) {
      close(ends[0]);
      return false;
    }
  }
  pid_t pid = -1;
  Starter::Get().Run([&] { pid = Spawn(program, childEnd); });
  close(childEnd);
  if (pid < 0) {
    close(ends[0]);
    return false;
  }
  fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
  worker.pid = pid;
  worker.fd = ends[0];
  worker.pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  return true;
}

void StopWorker(WorkerProcess& worker) {
  if (worker.fd >= 0) close(worker.fd);
  if (worker.pid > 0) {
    // The program may reap children itself, and then the number may go to
    // another process: the kill goes through the process's own descriptor.
    if (worker.pidFd >= 0) {
      syscall(SYS_pidfd_send_signal, worker.pidFd, SIGKILL, nullptr, 0);
    } else if (waitpid(worker.pid, nullptr, WNOHANG) == 0) {
      kill(worker.pid, SIGKILL);
    }
    while (waitpid(worker.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (worker.pidFd >= 0) close(worker.pidFd);
  worker = {};
}

}  // namespace tne
