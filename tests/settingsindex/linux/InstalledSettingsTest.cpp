#include <gtest/gtest.h>

#include <filesystem>

#include "backends/linux/LinuxSettingsSources.h"
#include "tests/settingsindex/linux/SettingsFixture.h"

namespace tarvolen {
namespace {

// The readers against the GNOME Settings installed on this machine, in Turkish and English.
TEST(InstalledSettings, GnomeSettingsNightLightInTurkishAndEnglish) {
  std::error_code error;
  if (!std::filesystem::exists("/usr/bin/gnome-control-center", error) ||
      !std::filesystem::exists("/usr/share/locale/tr/LC_MESSAGES/gnome-control-center-2.0.mo",
                               error))
    GTEST_SKIP() << "GNOME Settings with its Turkish catalog is not installed";
  fixture::useTurkishMessages();
  SettingsItemTable table(
      SettingsIndex::buildItems(linux_backend::installedSettingsSources(), {"tr-TR", "en"}));
  struct Case {
    const char* query;
    const char* text;
    const char* language;
  };
  const Case cases[] = {
      {"gece ışığı", "Gece Işığı", "tr"},
      {"night light", "Night Light", "en"},
  };
  for (const auto& c : cases) {
    auto ranked = table.rank(foldQuery(c.query), 4);
    ASSERT_FALSE(ranked.empty()) << c.query;
    const auto& best = table.items()[ranked.front()];
    EXPECT_EQ(best.entry.paneID, "display") << c.query;
    EXPECT_EQ(best.entry.text, c.text) << c.query;
    EXPECT_EQ(best.origin.language, c.language) << c.query;
    EXPECT_EQ(best.origin.key, "Night Light") << c.query;
  }
  // The pane holds the labels of its interface files, not only its desktop entry.
  std::size_t displayItems = 0;
  for (const auto& item : table.items()) displayItems += item.entry.paneID == "display";
  EXPECT_GT(displayItems, 20u);
}

}  // namespace
}  // namespace tarvolen
