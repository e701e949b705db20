/*
 * Checks how a key code and the text the key produces become a short printable name. Keys with a
 * symbol of their own are named by code whatever their text is, other keys show their text in
 * upper case, and a key with missing or unprintable text falls back to # and its code.
 */
#include <gtest/gtest.h>

#include "shortcuts/KeyDisplay.h"

namespace tarvolen {
namespace {

// True when the text holds a C0 or C1 control character or DEL.
bool hasControlCharacter(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Plain char may be signed, and then bytes from 0x80 up would be negative and pass for control
    // characters below 0x20.
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return true;
    // In UTF-8, C1 characters U+0080 to U+009F are 0xC2 followed by 0x80 to 0x9F. A following 0xA0
    // is the no-break space and is let through.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0)
      return true;
  }
  return false;
}

TEST(KeyDisplayTest, KeysWithoutVisibleTextShowTheirSymbols) {
  struct Case {
    std::uint32_t keyCode;
    std::optional<std::string> characters;
    const char* expected;
  };
  // Codes 51 and 117 both carry DEL yet need different symbols, so the text cannot decide. The
  // fallback rows cover a C0 character, a C1 character, a zero-width space and a byte that is not
  // valid UTF-8.
  const Case cases[] = {
      {36, "\r", "↩"},
      {76, "\x03", "⌤"},
      {48, "\t", "⇥"},
      {51, "\x7f", "⌫"},
      {117, "\x7f", "⌦"},
      {53, "\x1b", "⎋"},
      {115, "", "↖"},
      {119, std::nullopt, "↘"},
      {116, "", "⇞"},
      {121, "", "⇟"},
      {123, "", "←"},
      {124, "", "→"},
      {125, "\uf701", "↓"},
      {126, "\uf700", "↑"},
      {122, "", "F1"},
      {111, "\uf70f", "F12"},
      {90, "", "F20"},
      // Unknown keys whose text is not printable fall back to the key code.
      {102, "\x01", "#102"},
      {10, "\xc2\x85", "#10"},
      {94, "\xe2\x80\x8b", "#94"},
      {93, "\xff", "#93"},
  };
  for (const auto& c : cases) {
    std::string name = keyDisplayName(c.keyCode, c.characters);
    EXPECT_EQ(name, c.expected) << "key code " << c.keyCode;
    EXPECT_FALSE(hasControlCharacter(name)) << "key code " << c.keyCode;
  }
}

TEST(KeyDisplayTest, PrintableKeysShowTheirTextInUpperCase) {
  struct Case {
    std::uint32_t keyCode;
    std::optional<std::string> characters;
    const char* expected;
  };
  // Upper case can be longer than its source, as ß becoming SS shows, so the mapping must work on
  // strings rather than single characters.
  const Case cases[] = {
      {3, "f", "F"},   {34, "i", "I"},    {41, "ö", "Ö"},
      {39, "ß", "SS"}, {43, ",", ","},    {49, " ", " "},
      {82, "0", "0"},  {102, "", "#102"}, {102, std::nullopt, "#102"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(keyDisplayName(c.keyCode, c.characters), c.expected) << "key code " << c.keyCode;
}

}  // namespace
}  // namespace tarvolen
