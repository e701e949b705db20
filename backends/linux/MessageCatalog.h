#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarvolen::linux_backend {

// One gettext domain read through libintl. Translations follow the process's message locale and
// LANGUAGE, the list that the preferred languages are read from.
class MessageCatalog {
 public:
  // `directory` binds the domain to a folder of <language>/LC_MESSAGES/<domain>.mo catalogs;
  // without it the system's binding stands.
  MessageCatalog(std::string domain, std::optional<std::filesystem::path> directory = std::nullopt);

  // The translation of `msgid` in `context` (empty: none); none when the catalog has none.
  std::optional<std::string> translate(const std::string& context, const std::string& msgid) const;

  // The first of `languages` (BCP 47, best first) with a catalog of this domain: the language
  // translations come in. Empty when there is none.
  std::string catalogLanguage(const std::vector<std::string>& languages) const;

  // The catalog key of a message: "context\x04msgid", or the bare msgid.
  static std::string key(const std::string& context, const std::string& msgid);

 private:
  std::string domain_;
  std::filesystem::path directory_;
};

}  // namespace tarvolen::linux_backend
