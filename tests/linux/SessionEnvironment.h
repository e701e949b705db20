#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace tarvolen::testing {

// Switches the desktop session's accessibility (org.a11y.Status IsEnabled) on or off, as a
// settings panel does.
inline void setSessionAccessibility(bool on) {
  std::string command =
      std::string(
          "gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method "
          "org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<") +
      (on ? "true" : "false") + ">' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
}

// The environment variable for one scope.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
  }
  ~ScopedVariable() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace tarvolen::testing
