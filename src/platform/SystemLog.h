#pragma once

#include <string>

namespace tarvolen {

// The system log. Never give it a query or screen text.
class SystemLog {
 public:
  virtual ~SystemLog() = default;
  virtual void write(const std::string& line) = 0;
};

}  // namespace tarvolen
