/*
 * Parses a desktop file's bytes into a command, categories and texts by language. It gives up when
 * the bytes do not parse, when Exec yields no arguments or when there is no Name. The helpers take
 * over the strings and lists GLib allocates, copy them into standard types and free them. Texts
 * are added in a fixed order with Name first, and the choice of the entry's name relies on that.
 */
#include "backends/linux/DesktopEntry.h"

#include <glib.h>

#include <memory>

namespace tarvolen::linux_backend {
namespace {

constexpr const char* group = G_KEY_FILE_DESKTOP_GROUP;

struct FreeKeyFile {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};

// Key files write "pt_BR" where BCP 47 writes "pt-BR".
std::string posixLocale(const std::string& identifier) {
  std::string locale = identifier;
  for (auto& c : locale)
    if (c == '-') c = '_';
  return locale;
}

// Takes ownership of `list`; null, GLib's answer for a missing key, gives an empty vector.
std::vector<std::string> splitList(char** list) {
  std::vector<std::string> items;
  if (list == nullptr) return items;
  for (char** item = list; *item != nullptr; ++item)
    if (**item != '\0') items.emplace_back(*item);
  g_strfreev(list);
  return items;
}

std::string takeString(char* value) {
  std::string out = value != nullptr ? value : "";
  g_free(value);
  return out;
}

// The locale whose "[xx]" form holds `key`, tried in preference order; empty for none.
std::string translatedLocale(GKeyFile* file, const char* key,
                             const std::vector<std::string>& languages) {
  for (const auto& language : languages) {
    auto locale = posixLocale(language);
    // GLib also tries the shorter variants and returns the one the file has: asked for "de_AT", it
    // may answer "de".
    char* found = g_key_file_get_locale_for_key(file, group, key, locale.c_str());
    if (found != nullptr) return takeString(found);
  }
  return {};
}

// Field codes such as %U stand for files the launcher would pass: not part of the command.
std::vector<std::string> commandOf(const std::string& exec) {
  int argc = 0;
  char** argv = nullptr;
  // Fails on an empty string or an unclosed quote. The empty command then makes the caller reject
  // the entry.
  if (!g_shell_parse_argv(exec.c_str(), &argc, &argv, nullptr)) return {};
  std::vector<std::string> command;
  for (auto& argument : splitList(argv))
    if (!(argument.size() == 2 && argument[0] == '%')) command.push_back(std::move(argument));
  return command;
}

}  // namespace

std::optional<DesktopEntry> readDesktopEntry(const std::string& bytes,
                                             const std::vector<std::string>& languages) {
  std::unique_ptr<GKeyFile, FreeKeyFile> file(g_key_file_new());
  // Without this flag GLib keeps only the translations for the process's own locale, and the
  // lookups by `languages` would miss the others.
  if (!g_key_file_load_from_data(file.get(), bytes.data(), bytes.size(),
                                 G_KEY_FILE_KEEP_TRANSLATIONS, nullptr))
    return std::nullopt;
  DesktopEntry entry;
  entry.command = commandOf(takeString(g_key_file_get_string(file.get(), group, "Exec", nullptr)));
  if (entry.command.empty()) return std::nullopt;
  entry.categories =
      splitList(g_key_file_get_string_list(file.get(), group, "Categories", nullptr, nullptr));

  for (const char* key : {"Name", "Comment"}) {
    auto original = takeString(g_key_file_get_string(file.get(), group, key, nullptr));
    auto locale = translatedLocale(file.get(), key, languages);
    auto translated = locale.empty() ? std::string()
                                     : takeString(g_key_file_get_locale_string(
                                           file.get(), group, key, locale.c_str(), nullptr));
    // With Name=Files, Name[de]=Dateien and "de" preferred, this adds "Dateien" as "de", then
    // "Files" as "en", so the front element is the preferred text.
    if (!translated.empty()) entry.texts.push_back({key, translated, locale});
    if (!original.empty() && original != translated) entry.texts.push_back({key, original, "en"});
  }
  // Without a Name the list is empty or starts with a Comment, so both cases need the test.
  if (entry.texts.empty() || entry.texts.front().key != "Name") return std::nullopt;
  entry.name = entry.texts.front();

  auto locale = translatedLocale(file.get(), "Keywords", languages);
  auto original =
      splitList(g_key_file_get_string_list(file.get(), group, "Keywords", nullptr, nullptr));
  if (!locale.empty()) {
    for (auto& keyword : splitList(g_key_file_get_locale_string_list(
             file.get(), group, "Keywords", locale.c_str(), nullptr, nullptr)))
      entry.texts.push_back({"Keywords", std::move(keyword), locale});
  }
  for (auto& keyword : original) entry.texts.push_back({"Keywords", std::move(keyword), "en"});
  return entry;
}

}  // namespace tarvolen::linux_backend
