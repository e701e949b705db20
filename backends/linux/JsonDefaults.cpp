/*
 * Keeps settings in memory as one JSON object and mirrors each change to a file. encode() and
 * decode() map between typed values and JSON, with base64 for data that cannot stand as JSON
 * itself. Reads are answered from memory; set() and remove() both go through change(), which
 * reloads the file, alters one key and writes the whole object back.
 */
#include "backends/linux/JsonDefaults.h"

#include <ostream>

#include "backends/linux/AtomicFile.h"

namespace tarvolen::linux_backend {

namespace {

using nlohmann::json;

constexpr const char* kBase64Key = "base64";
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string encodeBase64(const DefaultsData& data) {
  std::string out;
  for (std::size_t i = 0; i < data.size(); i += 3) {
    std::uint32_t chunk = std::uint32_t(data[i]) << 16;
    if (i + 1 < data.size()) chunk |= std::uint32_t(data[i + 1]) << 8;
    if (i + 2 < data.size()) chunk |= data[i + 2];
    // With n bytes left, n + 1 characters carry data and the rest is padding: the single byte 0x4D
    // gives the indexes 19 and 16, so "TQ==".
    for (std::size_t k = 0; k < 4; ++k)
      out += k <= data.size() - i ? kAlphabet[(chunk >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

std::optional<DefaultsData> decodeBase64(const std::string& text) {
  DefaultsData out;
  std::uint32_t chunk = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    // The length 64 leaves out the terminating NUL, so a NUL in the text is refused like other
    // foreign characters.
    const char* at = std::char_traits<char>::find(kAlphabet, 64, c);
    if (!at) return std::nullopt;
    chunk = (chunk << 6) | std::uint32_t(at - kAlphabet);
    bits += 6;
    // "TQ" collects 12 bits: the upper 8 give 0x4D back and the 4 left over are dropped. Older
    // bits that stay in chunk do no harm, since the cast keeps the low 8 after the shift.
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(chunk >> bits));
    }
  }
  return out;
}

bool isWrappedData(const json& value) {
  // The size test leaves an object with further keys beside this one as ordinary JSON.
  return value.is_object() && value.size() == 1 && value.contains(kBase64Key) &&
         value[kBase64Key].is_string();
}

json encode(const DefaultsValue& value) {
  if (auto* b = std::get_if<bool>(&value)) return *b;
  if (auto* i = std::get_if<std::int64_t>(&value)) return *i;
  if (auto* d = std::get_if<double>(&value)) return *d;
  if (auto* s = std::get_if<std::string>(&value)) return *s;
  const auto& data = std::get<DefaultsData>(value);
  // Exceptions are off: bytes that are no JSON give a discarded value, which is neither object nor
  // array and so falls through to base64. Data that itself looks like the wrapper is wrapped
  // again, or decode() would unpack it by mistake.
  json inline_ = json::parse(data.begin(), data.end(), nullptr, false);
  // Only structured JSON goes in as itself: a bare string or number would read back as a string
  // or a number, not as data.
  if ((inline_.is_object() || inline_.is_array()) && !isWrappedData(inline_)) return inline_;
  return json{{kBase64Key, encodeBase64(data)}};
}

std::optional<DefaultsValue> decode(const json& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) return value.get<double>();
  if (value.is_string()) return value.get<std::string>();
  if (isWrappedData(value)) {
    auto data = decodeBase64(value[kBase64Key].get<std::string>());
    if (data) return *data;
    return std::nullopt;
  }
  if (value.is_object() || value.is_array()) {
    // The text is rebuilt from the parsed value, so its spacing can differ from the bytes once
    // passed to set().
    std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    return DefaultsData(text.begin(), text.end());
  }
  return std::nullopt;
}

}  // namespace

std::filesystem::path JsonDefaults::defaultFile() {
  return configHome() / "tarvolen" / "settings.json";
}

JsonDefaults::JsonDefaults(std::filesystem::path file, std::ostream& log)
    : file_(std::move(file)), log_(log) {
  if (auto loaded = load()) values_ = std::move(*loaded);
}

std::optional<nlohmann::json> JsonDefaults::load() {
  bool missing = false;
  auto text = readWholeFile(file_, &missing);
  if (!text) {
    // A missing file is normal on a first start and is not logged.
    if (!missing) log_ << "tarvolen: cannot read " << file_.string() << "; using the defaults\n";
    return std::nullopt;
  }
  json parsed = json::parse(*text, nullptr, false);
  // Valid JSON that is not an object, such as a list, counts as damaged too, and so does an empty
  // file.
  if (parsed.is_object()) return parsed;
  // A damaged file stays for the user to look at; the next change writes a sound one.
  std::filesystem::path aside = file_;
  aside += ".bad";
  std::error_code ec;
  std::filesystem::rename(file_, aside, ec);
  log_ << "tarvolen: " << file_.string() << " is damaged; "
       << (ec ? "it could not be moved aside (" + ec.message() + ")" : "kept as " + aside.string())
       << ", using the defaults\n";
  return std::nullopt;
}

std::optional<DefaultsValue> JsonDefaults::object(const std::string& key) {
  auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  return decode(*found);
}

void JsonDefaults::set(const std::string& key, DefaultsValue value) { change(key, value); }

void JsonDefaults::remove(const std::string& key) { change(key, std::nullopt); }

void JsonDefaults::change(const std::string& key, const std::optional<DefaultsValue>& value) {
  // What is on disk now wins over what was read at start, for every key but this one.
  if (auto current = load()) values_ = std::move(*current);
  if (value)
    values_[key] = encode(*value);
  else
    values_.erase(key);
  std::string text = values_.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
  // After a failed write the change still holds in memory, until a later load() replaces it.
  if (auto error = writeFileAtomically(file_, text))
    log_ << "tarvolen: the settings were not stored (" << *error << ")\n";
}

}  // namespace tarvolen::linux_backend
