/*
 * Checks how a display string becomes a bus name: only the number after the colon counts, so ":0"
 * and ":0.0" share one name, and a string without such a number gives none.
 */
#include <gtest/gtest.h>

#include "app/InstanceBus.h"

namespace tarvolen::app {
namespace {

TEST(InstanceBus, OneServiceNamePerDisplayNumber) {
  struct Case {
    const char* display;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {":0", "io.tarvolen.Tarvolen.Display0"},
      {":0.0", "io.tarvolen.Tarvolen.Display0"},
      {"localhost:12.1", "io.tarvolen.Tarvolen.Display12"},
      {"unix:3", "io.tarvolen.Tarvolen.Display3"},
      {"", std::nullopt},
      {"wayland-0", std::nullopt},
      {":", std::nullopt},
      {":x", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(InstanceBus::serviceName(c.display), c.name) << c.display;
}

}  // namespace
}  // namespace tarvolen::app
