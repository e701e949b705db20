#pragma once

#include <sys/types.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "geometry/Geometry.h"
#include "platform/Accessibility.h"

namespace tarvolen::testing {

// A child process whose stdout is read line by line; stopped by its PID when destroyed.
class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& argv);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The next line of stdout, or absent when none came before the deadline or the process ended.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout);
  // Reads lines until one equals `line`; false at the deadline.
  bool waitForLine(const std::string& line, std::chrono::milliseconds timeout);
  // Waits for the process to end and returns all of stdout not read yet, and the exit status.
  std::pair<std::string, int> finish(std::chrono::milliseconds timeout);
  void signal(int sig);

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
};

// The GTK fixture application (gtk_app.py) with the truth lines it printed.
class GtkApp {
 public:
  explicit GtkApp(std::vector<std::string> args = {});
  // Reads the truth lines up to "ready"; false at the deadline.
  bool waitUntilReady(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  Rect word(const std::string& word) const;
  Rect widget(const std::string& name) const;
  ChildProcess& process() { return process_; }
  pid_t pid() const { return process_.pid(); }

 private:
  ChildProcess process_;
  std::vector<nlohmann::json> truth_;
};

// One element of an application's tree with its role, title and string value.
struct TreeEntry {
  AXElement element;
  std::string role;
  std::string title;
  std::optional<std::string> value;
};

// The elements below `root`, breadth first, at most `limit`.
std::vector<TreeEntry> walkTree(Accessibility& ax, const AXElement& root, std::size_t limit = 5000);

}  // namespace tarvolen::testing
