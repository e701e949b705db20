/*
 * Runs the `tarvolen find` command as a child process and turns its JSON lines into hits, which
 * tests then compare edge by edge with boxes the fixture reports. Raising a window first decides
 * which one is frontmost for the next search.
 */
#ifdef TARVOLEN_FIND

#include "tests/linux/FindRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "tests/linux/TestApp.h"

namespace tarvolen::testing {

using namespace std::chrono_literals;

FindResult find(const std::string& query, std::vector<std::string> flags, bool withErrors) {
  std::vector<std::string> argv = {TARVOLEN_FIND, "find", query, "--json"};
  argv.insert(argv.end(), flags.begin(), flags.end());
  if (withErrors) {
    // Quoted for the shell: every argument between single quotes.
    std::string command = "exec";
    for (const auto& a : argv) {
      std::string quoted;
      // A single quote cannot be escaped between single quotes, so it closes them, adds \' and
      // opens them again: İstanbul'da becomes 'İstanbul'\''da'.
      for (char c : a) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
      command += " '" + quoted + "'";
    }
    argv = {"/bin/sh", "-c", command + " 2>&1"};
  }
  ChildProcess find(argv);
  auto [output, status] = find.finish(60s);
  FindResult result{status, {}, output};
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    // A last line without a newline still counts; start then passes the size and ends the loop.
    if (end == std::string::npos) end = output.size();
    // Without exceptions a failed parse gives a discarded value, so error messages and blank lines
    // are skipped here but stay in the result's output.
    auto j = nlohmann::json::parse(output.substr(start, end - start), nullptr, false);
    start = end + 1;
    if (!j.is_object()) continue;
    const auto& r = j.at("rect");
    result.hits.push_back({j.value("source", ""), j.value("precise", false),
                           j.value("offscreen", false),
                           Rect(r.at("x").get<double>(), r.at("y").get<double>(),
                                r.at("width").get<double>(), r.at("height").get<double>()),
                           j.value("text", "")});
  }
  return result;
}

void expectNear(const Rect& got, const Rect& truth, double tolerance) {
  EXPECT_NEAR(got.minX(), truth.minX(), tolerance) << "x";
  EXPECT_NEAR(got.minY(), truth.minY(), tolerance) << "y";
  EXPECT_NEAR(got.maxX(), truth.maxX(), tolerance) << "right";
  EXPECT_NEAR(got.maxY(), truth.maxY(), tolerance) << "bottom";
}

void raiseWindow(const std::string& title) {
  // The title is a regular expression, anchored so that longer titles do not match; --sync waits
  // until the window is active.
  ChildProcess raise(
      {"/usr/bin/xdotool", "search", "--name", "^" + title + "$", "windowactivate", "--sync"});
  EXPECT_EQ(raise.finish(10s).second, 0) << title;
}

}  // namespace tarvolen::testing

#endif
