#pragma once

#include <filesystem>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/Defaults.h"

namespace tarvolen::linux_backend {

// The user's defaults as one JSON object in a file, $XDG_CONFIG_HOME/tarvolen/settings.json.
// Booleans, numbers and strings are stored as themselves; data that holds JSON (the search
// shortcut) is stored as that JSON, readable and editable by hand; other data as
// {"base64": "..."}. Every change re-reads the file and writes it back atomically, so keys this
// version does not know, and keys another instance wrote meanwhile, are kept. A damaged file is
// moved aside as settings.json.bad and the defaults start empty, with one line on `log`.
class JsonDefaults final : public Defaults {
 public:
  static std::filesystem::path defaultFile();

  JsonDefaults(std::filesystem::path file, std::ostream& log);

  std::optional<DefaultsValue> object(const std::string& key) override;
  void set(const std::string& key, DefaultsValue value) override;
  void remove(const std::string& key) override;

  const std::filesystem::path& file() const { return file_; }

 private:
  // The file's object; nothing when it is missing or damaged (and then moved aside).
  std::optional<nlohmann::json> load();
  void change(const std::string& key, const std::optional<DefaultsValue>& value);

  std::filesystem::path file_;
  std::ostream& log_;
  nlohmann::json values_ = nlohmann::json::object();
};

}  // namespace tarvolen::linux_backend
