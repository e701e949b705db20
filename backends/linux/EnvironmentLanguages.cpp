/*
 * Builds the ordered language list, best first and without repeats, from environment variables
 * read through one lookup function. The plain locale is settled before LANGUAGE is read, because
 * its value decides whether that list counts. English goes in last, so the result is not empty.
 */
#include "backends/linux/EnvironmentLanguages.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace tarvolen::linux_backend {
namespace {

// "tr_TR.UTF-8@euro" is "tr-TR"; "C" and "POSIX" name no language.
std::string identifierOf(std::string_view locale) {
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale.empty() || locale == "C" || locale == "POSIX") return {};
  std::string identifier(locale);
  std::replace(identifier.begin(), identifier.end(), '_', '-');
  return identifier;
}

}  // namespace

EnvironmentLanguages::EnvironmentLanguages(Lookup lookup) : lookup_(std::move(lookup)) {
  // Calling an empty std::function throws, so the process environment takes its place.
  if (!lookup_) lookup_ = [](const char* name) { return std::getenv(name); };
}

std::vector<std::string> EnvironmentLanguages::preferredLanguages() {
  std::vector<std::string> languages;
  auto add = [&](std::string identifier) {
    if (!identifier.empty() &&
        std::find(languages.begin(), languages.end(), identifier) == languages.end())
      languages.push_back(std::move(identifier));
  };
  std::string locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = lookup_(name);
    if (value != nullptr && *value != '\0') {
      locale = value;
      break;
    }
  }
  // gettext ignores LANGUAGE under the C locale, but "C.UTF-8" is not C to it.
  const char* list = lookup_("LANGUAGE");
  if (list != nullptr && locale != "C" && locale != "POSIX") {
    std::string_view rest(list);
    while (!rest.empty()) {
      auto colon = rest.find(':');
      add(identifierOf(rest.substr(0, colon)));
      if (colon == std::string_view::npos) break;
      // "tr_TR::de" gives "tr-TR", an empty item that add() drops, then "de"; the last item has no
      // colon and ends the loop.
      rest.remove_prefix(colon + 1);
    }
  }
  // A language already taken from LANGUAGE keeps its earlier, better place.
  add(identifierOf(locale));
  add("en");
  return languages;
}

}  // namespace tarvolen::linux_backend
