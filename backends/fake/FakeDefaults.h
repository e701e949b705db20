/*
 * Keeps preferences in a public map that tests can fill and inspect directly.
 */
#pragma once

#include <map>
#include <string>

#include "platform/Defaults.h"

namespace tarvolen::fake {

class FakeDefaults final : public Defaults {
 public:
  std::optional<DefaultsValue> object(const std::string& key) override {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
  // Counts each call, even one that stores an equal value; remove() leaves the count alone.
  void set(const std::string& key, DefaultsValue value) override {
    ++writeCount;
    values[key] = std::move(value);
  }
  void remove(const std::string& key) override { values.erase(key); }

  std::map<std::string, DefaultsValue> values;
  int writeCount = 0;
};

}  // namespace tarvolen::fake
