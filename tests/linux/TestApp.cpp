/*
 * Starts helper programs for the desktop tests and reads what they report. A child's stdout comes
 * through a pipe into a buffer, from which lines are cut; the GTK fixture's lines are parsed as
 * JSON and kept, so that tests can look up where a word or widget was drawn. A separate tree walk
 * lists what an accessibility interface shows of an application.
 */
#include "tests/linux/TestApp.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <stdexcept>

namespace tarvolen::testing {

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, and finish() then reports 127.
    _exit(127);
  }
  // The parent must drop its copy of the write end, or read() would never see end of file after
  // the child exits.
  close(fds[1]);
  out_ = fds[0];
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    // A stopped process does not act on SIGTERM until it is continued. It then gets three seconds
    // to exit before SIGKILL, and is reaped either way.
    kill(pid_, SIGCONT);
    kill(pid_, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (waitpid(pid_, nullptr, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        break;
      }
      usleep(20 * 1000);
    }
  }
  if (out_ >= 0) close(out_);
}

void ChildProcess::signal(int sig) { kill(pid_, sig); }

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The buffer is searched before the clock is checked, so a line already received is returned
    // even with no time left. After a chunk "a\nb\nc", two calls give "a" and "b" without reading;
    // "c" stays until its newline arrives.
    if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
      std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[4096];
    ssize_t n = read(out_, chunk, sizeof chunk);
    if (n <= 0) return std::nullopt;
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

bool ChildProcess::waitForLine(const std::string& line, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // Passing only the remaining time keeps skipped lines from extending the deadline. Those lines
    // are consumed and cannot be read again.
    auto got = readLine(left);
    if (!got) return false;
    if (*got == line) return true;
  }
}

std::pair<std::string, int> ChildProcess::finish(std::chrono::milliseconds timeout) {
  // Text left over from readLine comes first, including a last line without a newline.
  std::string all = buffer_;
  buffer_.clear();
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid_, SIGKILL);
      break;
    }
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[4096];
    ssize_t n = read(out_, chunk, sizeof chunk);
    if (n <= 0) break;
    all.append(chunk, static_cast<std::size_t>(n));
  }
  int status = 0;
  waitpid(pid_, &status, 0);
  // The child is reaped, so the destructor must not signal or wait for this number, which the
  // system may reuse.
  pid_ = -1;
  // An exit code of 3 gives 3; death by a signal, including the SIGKILL above, gives -1.
  return {all, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

namespace {
std::vector<std::string> gtkArgs(std::vector<std::string> args) {
  args.insert(args.begin(), {"/usr/bin/python3", TARVOLEN_GTK_APP});
  return args;
}

Rect boxOf(const nlohmann::json& j) {
  return Rect(j.at("x").get<double>(), j.at("y").get<double>(), j.at("w").get<double>(),
              j.at("h").get<double>());
}
}  // namespace

GtkApp::GtkApp(std::vector<std::string> args) : process_(gtkArgs(std::move(args))) {}

bool GtkApp::waitUntilReady(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    auto line = process_.readLine(left);
    if (!line) return false;
    // With exceptions off, a line that is not JSON yields a discarded value and is skipped.
    auto j = nlohmann::json::parse(*line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) continue;
    if (j.value("event", "") == "ready") return true;
    truth_.push_back(j);
  }
}

Rect GtkApp::word(const std::string& word) const {
  // Searched from the newest report back, so when a word was reported twice the later box wins.
  for (auto it = truth_.rbegin(); it != truth_.rend(); ++it)
    if (it->value("event", "") == "word" && it->value("word", "") == word) return boxOf(*it);
  throw std::runtime_error("no truth for " + word);
}

Rect GtkApp::widget(const std::string& name) const {
  for (auto it = truth_.rbegin(); it != truth_.rend(); ++it)
    if (it->value("event", "") == "widget" && it->value("name", "") == name) return boxOf(*it);
  throw std::runtime_error("no truth for " + name);
}

// Taking from the front and adding children at the back visits the tree level by level, with
// `root` itself first. The limit counts recorded entries, which also ends the walk should the tree
// loop back on itself.
std::vector<TreeEntry> walkTree(Accessibility& ax, const AXElement& root, std::size_t limit) {
  std::vector<TreeEntry> result;
  std::deque<AXElement> queue{root};
  while (!queue.empty() && result.size() < limit) {
    AXElement e = queue.front();
    queue.pop_front();
    auto values = ax.copyAttributes(e, {"AXRole", "AXTitle", "AXValue", "AXChildren"});
    // The values are read by position, in the order requested. An element that answers with any
    // other number is left out, and its children are not reached through it.
    if (values.size() != 4) continue;
    TreeEntry entry{e, values[0].string() ? *values[0].string() : "",
                    values[1].string() ? *values[1].string() : "", std::nullopt};
    if (values[2].string()) entry.value = *values[2].string();
    if (const AXArray* kids = values[3].array())
      for (const AXValue& k : *kids)
        if (const AXElement* ke = k.element()) queue.push_back(*ke);
    result.push_back(std::move(entry));
  }
  return result;
}

}  // namespace tarvolen::testing
