/*
 * Looks messages up in one gettext domain and finds the first preferred language that has a
 * catalog for it. The constructor settles the catalog folder once; translations then go through
 * libintl, while the language search checks that folder on disk itself.
 */
#include "backends/linux/MessageCatalog.h"

#include <libintl.h>

#include <system_error>

namespace tarvolen::linux_backend {

MessageCatalog::MessageCatalog(std::string domain, std::optional<std::filesystem::path> directory)
    : domain_(std::move(domain)) {
  if (directory) bindtextdomain(domain_.c_str(), directory->c_str());
  // Interface texts are indexed as UTF-8 whatever the locale's character set.
  bind_textdomain_codeset(domain_.c_str(), "UTF-8");
  // A null directory changes nothing and returns the current binding, whether set above or left at
  // the default.
  const char* bound = bindtextdomain(domain_.c_str(), nullptr);
  directory_ = bound != nullptr ? bound : "/usr/share/locale";
}

std::string MessageCatalog::key(const std::string& context, const std::string& msgid) {
  return context.empty() ? msgid : context + '\x04' + msgid;
}

std::optional<std::string> MessageCatalog::translate(const std::string& context,
                                                     const std::string& msgid) const {
  if (msgid.empty()) return std::nullopt;  // the empty msgid is the catalog's header
  // Kept in a named variable because the result is compared with this very buffer below.
  auto lookup = key(context, msgid);
  const char* result = dgettext(domain_.c_str(), lookup.c_str());
  // libintl hands back its argument when it has no translation.
  if (result == nullptr || result == lookup.c_str()) return std::nullopt;
  return std::string(result);
}

std::string MessageCatalog::catalogLanguage(const std::vector<std::string>& languages) const {
  std::error_code error;
  for (const auto& identifier : languages) {
    std::string posix = identifier;
    for (auto& c : posix)
      if (c == '-') c = '_';
    std::vector<std::string> candidates{posix};
    // For "pt-BR" the candidates are "pt_BR", then "pt"; both are tried before the next language.
    if (auto cut = posix.find('_'); cut != std::string::npos)
      candidates.push_back(posix.substr(0, cut));
    for (const auto& candidate : candidates) {
      if (std::filesystem::is_regular_file(
              directory_ / candidate / "LC_MESSAGES" / (domain_ + ".mo"), error))
        return candidate;
    }
  }
  return {};
}

}  // namespace tarvolen::linux_backend
