/*
 * Keeps written lines in memory, in order, so a test can read them back.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/SystemLog.h"

namespace tarvolen::fake {

class FakeSystemLog final : public SystemLog {
 public:
  void write(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

}  // namespace tarvolen::fake
