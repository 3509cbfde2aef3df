#pragma once
// Real peers for the network tests: child processes (python servers, nginx, curl, Chromium)
// started with an argument vector, read through a pipe, and always stopped by the test.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

extern char** environ;

namespace taliven::testing {

inline std::string SourcePath(const std::string& relative) { return std::string(TALIVEN_SOURCE_DIR) + "/" + relative; }

// A child process whose standard output is read through a pipe. Stopped (SIGTERM, then SIGKILL)
// when destroyed.
class Child {
 public:
  explicit Child(const std::vector<std::string>& argv, bool ownGroup = false) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup) {
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
      posix_spawnattr_setpgroup(&attributes, 0);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(fds[1]);
    out = fds[0];
    group = ownGroup;
  }
  ~Child() { Stop(); if (out >= 0) close(out); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool Started() const { return pid > 0; }
  // One line of output, without its line end; "" after the time-out or at the end.
  std::string ReadLine(int timeoutMs = 10000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
      const size_t newline = buffered.find('\n');
      if (newline != std::string::npos) {
        std::string line = buffered.substr(0, newline);
        buffered.erase(0, newline + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) return "";
    }
  }
  // True once the child has ended; `status` receives its exit code.
  bool Ended(int& status) {
    if (pid <= 0) return true;
    int raw = 0;
    if (waitpid(pid, &raw, WNOHANG) != pid) return false;
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    pid = -1;
    return true;
  }
  // Everything the child printed until it ended (or the time-out), while `drive` runs between reads.
  std::string Collect(int timeoutMs, const std::function<void()>& drive = {}) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
      if (drive) drive();
      ReadSome(drive ? 1 : 50);
      if (Ended(status)) {
        while (ReadSome(0)) {
        }
        break;
      }
    }
    std::string all;
    all.swap(buffered);
    return all;
  }
  void Stop() {
    if (pid <= 0) return;
    const pid_t target = group ? -pid : pid;
    kill(target, SIGTERM);
    for (int i = 0; i < 200; ++i) {
      int raw;
      if (waitpid(pid, &raw, WNOHANG) == pid) {
        pid = -1;
        if (group) kill(target, SIGKILL);
        return;
      }
      usleep(10000);
    }
    kill(target, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }

 private:
  bool ReadSome(int timeoutMs) {
    pollfd entry{out, POLLIN, 0};
    if (out < 0 || poll(&entry, 1, timeoutMs) <= 0) return false;
    char chunk[4096];
    const ssize_t got = read(out, chunk, sizeof chunk);
    if (got <= 0) return false;
    buffered.append(chunk, static_cast<size_t>(got));
    return true;
  }

  pid_t pid = -1;
  int out = -1;
  bool group = false;
  std::string buffered;
};

// The python HTTP peer of these tests (tests/net/http_peer.py) on a free port.
class HttpPeer {
 public:
  explicit HttpPeer(const std::string& folder = ".", const std::string& log = "")
      : child({"python3", SourcePath("tests/net/http_peer.py"), folder, log}) {
    port = std::atoi(child.ReadLine().c_str());
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
  Child child;
  int port = 0;
};

} // namespace taliven::testing
