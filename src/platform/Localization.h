#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tarvolen {

// The application's string table for the current locale.
class Localization {
 public:
  virtual ~Localization() = default;
  // The translation of `key`, or `key` itself when there is none.
  virtual std::string localizedString(const std::string& key) = 0;
};

// Without a string table every text reads as written.
class Untranslated final : public Localization {
 public:
  std::string localizedString(const std::string& key) override { return key; }
};

using LocalizedArgument = std::variant<std::string, std::int64_t>;

// Fills the format's "%@" and "%lld" (or "%d") slots with the arguments in order; "%N$@" and
// "%N$lld" name an argument by position, so that a translation may reorder them. "%%" is a percent
// sign. A slot without an argument is kept as written.
inline std::string formatLocalized(const std::string& format,
                                   const std::vector<LocalizedArgument>& args) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    if (format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    std::size_t position = 0;
    while (j < format.size() && format[j] >= '0' && format[j] <= '9')
      position = position * 10 + static_cast<std::size_t>(format[j++] - '0');
    bool positional = j < format.size() && format[j] == '$' && position > 0;
    if (positional)
      ++j;
    else
      j = i + 1;
    std::size_t end = 0;
    if (format.compare(j, 1, "@") == 0)
      end = j + 1;
    else if (format.compare(j, 3, "lld") == 0)
      end = j + 3;
    else if (format.compare(j, 1, "d") == 0)
      end = j + 1;
    std::size_t index = positional ? position - 1 : next;
    if (end == 0 || index >= args.size()) {
      out += format[i];
      continue;
    }
    if (!positional) ++next;
    if (auto* s = std::get_if<std::string>(&args[index]))
      out += *s;
    else
      out += std::to_string(std::get<std::int64_t>(args[index]));
    i = end - 1;
  }
  return out;
}

inline std::string localizedFormat(Localization& localization, const std::string& key,
                                   const std::vector<LocalizedArgument>& args) {
  return formatLocalized(localization.localizedString(key), args);
}

}  // namespace tarvolen
