/*
 * Pins down the stored JSON form of a hot key and the conversion of its modifier flags to the
 * service's bits. Decoding is strict about the presence, type and range of the three members but
 * not about their order or about extra members, and it answers std::nullopt for anything else.
 * Encoding is checked by decoding its result again and by looking for the exact member text, so a
 * renamed member fails even if both directions agree on it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shortcuts/HotKey.h"

namespace tarvolen {
namespace {

struct DecodeCase {
  const char* name;
  std::string json;
  // std::nullopt means that the text must be refused as a whole; no partly filled hot key is
  // expected.
  std::optional<HotKey> expected;
};

TEST(HotKeyTest, DecodingRequiresAllThreeMembersWithTheirTypes) {
  // In the JSON below the modifiers are decimal: 786432 is 0xC0000. Key codes must fit 32 bits, so
  // 4294967295 passes and 4294967296 does not; 3.0 passes as a whole number while 3.5 fails.
  const HotKey controlOptionF{3, 0xC0000, "⌃⌥F"};
  const DecodeCase cases[] = {
      {"stored form", R"({"keyCode":3,"modifiers":786432,"display":"⌃⌥F"})", controlOptionF},
      {"any member order", R"({"display":"⌃⌥F","modifiers":786432,"keyCode":3})", controlOptionF},
      {"extra members ignored", R"({"keyCode":3,"modifiers":786432,"display":"⌃⌥F","x":1})",
       controlOptionF},
      {"whole float", R"({"keyCode":3.0,"modifiers":786432,"display":"⌃⌥F"})", controlOptionF},
      {"largest key code", R"({"keyCode":4294967295,"modifiers":0,"display":""})",
       HotKey{4294967295u, 0, ""}},
      {"no display", R"({"keyCode":3,"modifiers":786432})", std::nullopt},
      {"no keyCode", R"({"modifiers":786432,"display":"⌃⌥F"})", std::nullopt},
      {"no modifiers", R"({"keyCode":3,"display":"⌃⌥F"})", std::nullopt},
      {"keyCode as text", R"({"keyCode":"3","modifiers":786432,"display":"⌃⌥F"})", std::nullopt},
      {"display as number", R"({"keyCode":3,"modifiers":786432,"display":7})", std::nullopt},
      {"display null", R"({"keyCode":3,"modifiers":786432,"display":null})", std::nullopt},
      {"modifiers Boolean", R"({"keyCode":3,"modifiers":true,"display":"⌃⌥F"})", std::nullopt},
      {"negative keyCode", R"({"keyCode":-1,"modifiers":0,"display":"x"})", std::nullopt},
      {"keyCode past 32 bits", R"({"keyCode":4294967296,"modifiers":0,"display":"x"})",
       std::nullopt},
      {"fractional keyCode", R"({"keyCode":3.5,"modifiers":0,"display":"x"})", std::nullopt},
      {"negative modifiers", R"({"keyCode":3,"modifiers":-262144,"display":"x"})", std::nullopt},
      {"array", R"([3,786432,"⌃⌥F"])", std::nullopt},
      {"text", R"("⌃⌥F")", std::nullopt},
      {"not JSON", "keyCode=3", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeHotKey(c.json), c.expected) << c.name;
}

TEST(HotKeyTest, EncodingRoundTripsAndNamesTheThreeMembers) {
  // The last entry holds the extremes: all 64 modifier bits set, which a double could not carry
  // exactly, and quotes and a backslash that must be escaped in JSON.
  const HotKey hotKeys[] = {{3, 0xC0000, "⌃⌥F"},
                            {49, 0x1E0000, "⌃⌥⇧⌘ "},
                            {40, 0x120000, "⇧⌘K"},
                            {0, 0xFFFFFFFFFFFFFFFFull, "\"quoted\" \\ text"}};
  for (const auto& hotKey : hotKeys) {
    std::string json = encodeHotKey(hotKey);
    EXPECT_EQ(decodeHotKey(json), hotKey) << json;
  }
  std::string json = encodeHotKey({3, 0xC0000, "⌃⌥F"});
  // Searching for fragments leaves the member order open, but it does fix the output to no space
  // after the colon and to unescaped UTF-8 in the display text.
  EXPECT_NE(json.find("\"keyCode\":3"), std::string::npos) << json;
  EXPECT_NE(json.find("\"modifiers\":786432"), std::string::npos) << json;
  EXPECT_NE(json.find("\"display\":\"⌃⌥F\""), std::string::npos) << json;
}

TEST(HotKeyTest, ModifierFlagsConvertToServiceBitsAndOthersAreDropped) {
  // Flags are converted bit by bit and added up: 0x1E0000 gives 0x1000 + 0x800 + 0x200 + 0x100 =
  // 0x1B00. A flag without a counterpart adds nothing, so Caps Lock alone gives 0.
  const std::pair<std::uint64_t, std::uint32_t> cases[] = {
      {0xC0000, 0x1800},           // Control + Option
      {0x20000, 0x200},            // Shift
      {0x40000, 0x1000},           // Control
      {0x80000, 0x800},            // Option
      {0x100000, 0x100},           // Command
      {0x1E0000, 0x1B00},          // all four
      {0x10000, 0},                // Caps Lock
      {0x8C0000 | 0x100, 0x1800},  // function key and device bits beside Control + Option
      {0, 0},
  };
  for (auto [flags, service] : cases)
    EXPECT_EQ(hotKeyServiceModifiers(flags), service) << std::hex << flags;
}

}  // namespace
}  // namespace tarvolen
