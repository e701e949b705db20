#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarvolen {

using DefaultsData = std::vector<std::uint8_t>;
// One stored value; data and strings are distinct types, as in the platform's defaults.
using DefaultsValue = std::variant<bool, std::int64_t, double, std::string, DefaultsData>;

// The current user's defaults (main thread).
class Defaults {
 public:
  virtual ~Defaults() = default;
  virtual std::optional<DefaultsValue> object(const std::string& key) = 0;
  virtual void set(const std::string& key, DefaultsValue value) = 0;
  virtual void remove(const std::string& key) = 0;

  // Absent or not a Boolean reads as false.
  bool boolForKey(const std::string& key) {
    auto value = object(key);
    const bool* b = value ? std::get_if<bool>(&*value) : nullptr;
    return b && *b;
  }
};

}  // namespace tarvolen
