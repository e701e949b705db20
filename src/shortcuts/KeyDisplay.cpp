#include "shortcuts/KeyDisplay.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>
#include <unicode/utypes.h>

#include <utility>
#include <vector>

#include "platform/KeyEvent.h"

namespace tarvolen {

namespace {

// Keys whose text is a control character, a private-use function-key character or nothing.
constexpr std::pair<std::uint32_t, const char*> kKeySymbols[] = {
    {kKeyReturn, "↩"},
    {kKeyKeypadEnter, "⌤"},
    {kKeyTab, "⇥"},
    {kKeyDelete, "⌫"},
    {kKeyForwardDelete, "⌦"},
    {kKeyEscape, "⎋"},
    {115, "↖"},  // Home
    {119, "↘"},  // End
    {116, "⇞"},  // Page Up
    {121, "⇟"},  // Page Down
    {123, "←"},
    {124, "→"},
    {kKeyDown, "↓"},
    {kKeyUp, "↑"},
    {122, "F1"},
    {120, "F2"},
    {99, "F3"},
    {118, "F4"},
    {96, "F5"},
    {97, "F6"},
    {98, "F7"},
    {100, "F8"},
    {101, "F9"},
    {109, "F10"},
    {103, "F11"},
    {111, "F12"},
    {105, "F13"},
    {107, "F14"},
    {113, "F15"},
    {106, "F16"},
    {64, "F17"},
    {79, "F18"},
    {80, "F19"},
    {90, "F20"},
};

// Control characters, private-use characters (where function keys put their text), broken UTF-8.
bool isPrintable(const std::string& text) {
  int32_t i = 0;
  const auto length = static_cast<int32_t>(text.size());
  while (i < length) {
    UChar32 c = 0;
    U8_NEXT(text.data(), i, length, c);
    if (c < 0 || u_iscntrl(c) || u_charType(c) == U_PRIVATE_USE_CHAR ||
        u_charType(c) == U_FORMAT_CHAR)
      return false;
  }
  return true;
}

// Full Unicode upper case without locale rules, so "i" becomes "I" under every locale.
std::string upperCased(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return text;
  std::vector<UChar> source(static_cast<std::size_t>(length) + 1);
  status = U_ZERO_ERROR;
  u_strFromUTF8(source.data(), length + 1, nullptr, text.data(), static_cast<int32_t>(text.size()),
                &status);
  if (U_FAILURE(status)) return text;
  std::vector<UChar> upper(static_cast<std::size_t>(length) * 3 + 1);
  status = U_ZERO_ERROR;
  int32_t upperLength = u_strToUpper(upper.data(), static_cast<int32_t>(upper.size()),
                                     source.data(), length, "", &status);
  if (U_FAILURE(status)) return text;
  std::string out(static_cast<std::size_t>(upperLength) * 3 + 1, '\0');
  int32_t outLength = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &outLength, upper.data(), upperLength,
              &status);
  if (U_FAILURE(status)) return text;
  out.resize(static_cast<std::size_t>(outLength));
  return out;
}

}  // namespace

std::string keyDisplayName(std::uint32_t keyCode,
                           const std::optional<std::string>& charactersIgnoringModifiers) {
  for (auto [code, symbol] : kKeySymbols)
    if (code == keyCode) return symbol;
  std::string name;
  if (charactersIgnoringModifiers && isPrintable(*charactersIgnoringModifiers))
    name = upperCased(*charactersIgnoringModifiers);
  // Appends rather than operator+: GCC 12 warns falsely (-Wrestrict) on that form at -O3.
  if (name.empty()) name.append("#").append(std::to_string(keyCode));
  return name;
}

}  // namespace tarvolen
