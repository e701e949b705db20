// Any messages in a Turkish message catalog, read through libintl. The input is the catalog's
// strings, NUL-separated, msgid then msgstr, the header (with its charset) first; the target
// writes them as a well-formed catalog. glibc's reader trusts a catalog's offsets and hash table,
// so bytes damaged below that level crash it in any program (see scripts/fuzz).
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "backends/linux/MessageCatalog.h"

namespace {

std::filesystem::path directory;
unsigned long inputs = 0;

void put32(std::string& out, std::uint32_t value) {
  out.append(reinterpret_cast<const char*>(&value), 4);
}

// The layout msgfmt writes, without a hash table: libintl then searches the sorted originals.
std::string catalogOf(const std::map<std::string, std::string>& messages) {
  auto n = static_cast<std::uint32_t>(messages.size());
  std::uint32_t originals = 28, translations = originals + 8 * n, strings = translations + 8 * n;
  std::string table, text;
  std::string head;
  put32(head, 0x950412de);
  put32(head, 0);
  put32(head, n);
  put32(head, originals);
  put32(head, translations);
  put32(head, 0);
  put32(head, 0);
  std::string originalTable, translationTable;
  for (const auto& [id, str] : messages) {
    put32(originalTable, static_cast<std::uint32_t>(id.size()));
    put32(originalTable, strings + static_cast<std::uint32_t>(text.size()));
    text += id + '\0';
  }
  for (const auto& [id, str] : messages) {
    put32(translationTable, static_cast<std::uint32_t>(str.size()));
    put32(translationTable, strings + static_cast<std::uint32_t>(text.size()));
    text += str + '\0';
  }
  return head + originalTable + translationTable + text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("LANGUAGE", "tr", 1);
  std::setlocale(LC_ALL, "C.UTF-8");
  directory = std::filesystem::temp_directory_path() /
              ("tarvolen-fuzz-catalog-" + std::to_string(getpid()));
  std::filesystem::create_directories(directory / "tr" / "LC_MESSAGES");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::map<std::string, std::string> messages;  // sorted as libintl's search needs
  std::string header = "Content-Type: text/plain; charset=UTF-8\n";
  std::size_t at = 0;
  for (bool first = true; at <= bytes.size(); first = false) {
    auto idEnd = std::min(bytes.find('\0', at), bytes.size());
    auto strEnd = std::min(bytes.find('\0', std::min(idEnd + 1, bytes.size())), bytes.size());
    std::string id = bytes.substr(at, idEnd - at);
    std::string str = idEnd < bytes.size() ? bytes.substr(idEnd + 1, strEnd - idEnd - 1) : "";
    if (first && id.empty())
      header = str;  // an empty first msgid sets the header
    else if (!id.empty())
      messages.emplace(id, str);
    at = strEnd + 1;
  }
  messages[""] = header;
  if (messages.size() > 2000) return 0;

  auto domain = "fuzz" + std::to_string(++inputs);
  auto file = directory / "tr" / "LC_MESSAGES" / (domain + ".mo");
  auto catalog = catalogOf(messages);
  std::ofstream(file, std::ios::binary)
      .write(catalog.data(), static_cast<std::streamsize>(catalog.size()));
  tarvolen::linux_backend::MessageCatalog reader(domain, directory);
  for (const auto& [id, str] : messages) {
    auto context = id.find('\x04');
    if (context == std::string::npos)
      (void)reader.translate("", id);
    else
      (void)reader.translate(id.substr(0, context), id.substr(context + 1));
  }
  (void)reader.catalogLanguage({"tr-TR"});
  std::filesystem::remove(file);
  return 0;
}
