/*
 * Test doubles that record what the shell asks for and do none of it. They live in
 * tarvolen::testing, so a test inside tarvolen that includes this header has to write ::testing
 * for GoogleTest's own names.
 */
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/ApplicationControl.h"
#include "shell/SearchSession.h"

namespace tarvolen::testing {

// Records the application-level requests in order.
class RecordingApplication final : public ApplicationControl {
 public:
  void activate() override { log.push_back("activate"); }
  void terminate() override { log.push_back("terminate"); }
  void openWindow(const std::string& id) override { log.push_back("open " + id); }
  void dismissWindow(const std::string& id) override { log.push_back("dismiss " + id); }
  void openNewInstance(std::function<void(std::optional<std::string>)> completion) override {
    log.push_back("new instance");
    // Kept and not called, so a test can choose when and with which result the launch ends; a
    // later request replaces it.
    pendingCompletion = std::move(completion);
  }

  std::vector<std::string> log;
  std::function<void(std::optional<std::string>)> pendingCompletion;
};

// Counts calls, not changes: open() on an open session still adds one, which lets a test tell
// opening again from toggling.
class RecordingSession final : public SearchSession {
 public:
  bool isOpen() override { return open_; }
  void open() override {
    ++opens;
    open_ = true;
  }
  void close() override {
    ++closes;
    open_ = false;
  }
  int opens = 0;
  int closes = 0;

 private:
  bool open_ = false;
};

}  // namespace tarvolen::testing
