/*
 * Exercises JsonDefaults against real files: typed values must come back unchanged, foreign keys
 * must survive, damaged files must be set aside and a killed writer must not tear the file. Every
 * test gets a fresh folder and opens as many stores on the same path as it needs, so a value seen
 * by a second store has passed through the disk. Results are checked both through object() and by
 * parsing the raw file. The stores made by open() write their messages to one shared log, which
 * the tests expect to be empty or to hold a certain message.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "backends/linux/JsonDefaults.h"
#include "shortcuts/HotKey.h"
#include "tests/linux/store/TemporaryFolder.h"

namespace tarvolen::linux_backend {
namespace {

using nlohmann::json;
using testing::TemporaryFolder;

DefaultsData bytes(const std::string& s) { return DefaultsData(s.begin(), s.end()); }

class JsonDefaultsTest : public ::testing::Test {
 protected:
  // The fixture does not make the "tarvolen" folder; a store's first set() has to create it.
  std::filesystem::path file() const { return folder.path / "tarvolen" / "settings.json"; }
  JsonDefaults open() { return JsonDefaults(file(), log); }

  TemporaryFolder folder;
  std::ostringstream log;
};

TEST_F(JsonDefaultsTest, EveryKindOfValueComesBackFromTheFileAsItWasStored) {
  const std::string hotKey = encodeHotKey(HotKey{40, 0x120000, "⇧⌘K"});
  // The awkward cases are the byte values: invalid UTF-8, bytes that are themselves an object with
  // a "base64" key, quoted text and no bytes at all. Each must return as the same bytes, not as a
  // decoded or parsed form. "binary" passes its length of 4 because it starts with a zero byte,
  // which would otherwise end the string at once.
  const std::pair<const char*, DefaultsValue> cases[] = {
      {"onboardingCompleted", true},
      {"count", std::int64_t{-7}},
      {"ratio", 0.25},
      {"name", std::string("Işık ğüşiöç")},
      {"searchHotKey", bytes(hotKey)},
      {"binary", bytes(std::string("\0\xff\x01z", 4))},
      {"looksWrapped", bytes(R"({"base64":"AA=="})")},
      {"quotedText", bytes("\"not an object\"")},
      {"empty", bytes("")},
  };
  {
    // The inner scope destroys the writing store before the file is opened again.
    auto defaults = open();
    for (const auto& [key, value] : cases) defaults.set(key, value);
  }
  auto reopened = open();
  for (const auto& [key, value] : cases) EXPECT_EQ(reopened.object(key), value) << key;
  // The shortcut is readable in the file as the object it is.
  json stored = json::parse(folder.read("tarvolen/settings.json"));
  EXPECT_EQ(stored["searchHotKey"]["display"], "⇧⌘K");
  EXPECT_EQ(stored["onboardingCompleted"], true);

  reopened.remove("name");
  // A new store does the lookup, so the removal must have reached the file and not just the memory
  // of reopened.
  EXPECT_EQ(open().object("name"), std::nullopt);
  EXPECT_TRUE(log.str().empty()) << log.str();
}

TEST_F(JsonDefaultsTest, KeysItDoesNotKnowSurviveARewrite) {
  folder.write("tarvolen/settings.json",
               R"({"futureOption": {"nested": [1, 2]}, "onboardingCompleted": false})");
  auto defaults = open();
  // Another instance adds a key while this one runs.
  auto other = open();
  other.set("fromOtherInstance", std::int64_t{2});
  // This store was opened before the other key was added. Had it written back only the contents
  // from that time, fromOtherInstance would be lost, so a write must merge with what the file
  // holds now.
  defaults.set("onboardingCompleted", true);

  json stored = json::parse(folder.read("tarvolen/settings.json"));
  EXPECT_EQ(stored["futureOption"], json::parse(R"({"nested": [1, 2]})"));
  EXPECT_EQ(stored["fromOtherInstance"], 2);
  EXPECT_EQ(stored["onboardingCompleted"], true);
}

TEST_F(JsonDefaultsTest, ADamagedFileIsKeptAsideAndTheDefaultsStartEmpty) {
  // A truncated object and an empty file do not parse; the array and the string are valid JSON but
  // not an object at the top, which counts as damage too.
  const std::string cases[] = {"{\"onboardingCompleted\": tru", "", "[1, 2]", "\"text\""};
  for (const std::string& damaged : cases) {
    folder.write("tarvolen/settings.json", damaged);
    // Emptied for each case, so that the count below finds this case's single line only.
    log.str("");
    auto defaults = open();
    EXPECT_EQ(defaults.object("onboardingCompleted"), std::nullopt) << damaged;
    // The folder is shared by all the cases, so the copy set aside must replace the one from the
    // case before.
    EXPECT_EQ(folder.read("tarvolen/settings.json.bad"), damaged);
    EXPECT_FALSE(std::filesystem::exists(file())) << damaged;
    const std::string line = log.str();
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    EXPECT_NE(line.find("settings.json.bad"), std::string::npos) << line;

    // After the damage the store must still be able to write, starting a new file that parses.
    defaults.set("onboardingCompleted", true);
    EXPECT_EQ(json::parse(folder.read("tarvolen/settings.json"))["onboardingCompleted"], true);
  }
}

TEST_F(JsonDefaultsTest, AMissingFileIsNoErrorAndAnUnwritableFolderIsSaid) {
  auto defaults = open();
  EXPECT_EQ(defaults.object("searchHotKey"), std::nullopt);
  EXPECT_TRUE(log.str().empty());

  // A plain file where the folder should be.
  folder.write("blocked", "");
  // "blocked" is a regular file, so no folder of that name can be created and the write has to
  // fail.
  JsonDefaults blocked(folder.path / "blocked" / "settings.json", log);
  blocked.set("onboardingCompleted", true);
  EXPECT_NE(log.str().find("not stored"), std::string::npos) << log.str();
  EXPECT_EQ(blocked.object("onboardingCompleted"), DefaultsValue(true)) << "kept for this run";
}

// A writer killed at any moment leaves the old file or the new one, never a torn or empty one.
TEST_F(JsonDefaultsTest, AWriterKilledAtRandomMomentsLeavesAWholeFile) {
  const std::string padding(256 * 1024, 'x');  // long writes: kills land inside them
  {
    // A complete file with generation 0 exists before the first fork, so the reading loop has a
    // whole file to open from the start.
    auto defaults = open();
    defaults.set("padding", padding);
    defaults.set("generation", std::int64_t{0});
  }
  // Lists the files whose names begin with the store's temporary prefix; rfind with position 0
  // matches at the start of the name only.
  auto temporaryFiles = [this] {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path / "tarvolen"))
      if (entry.path().filename().string().rfind(".settings.json.", 0) == 0)
        found.push_back(entry.path());
    return found;
  };
  // The fixed seed repeats the same targets in each run, though the exact moment of a kill still
  // depends on scheduling.
  std::mt19937 random(20261219);
  std::int64_t lastSeen = 0;
  int interrupted = 0;
  for (int trial = 0; trial < 25; ++trial) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child loops until it is killed. It must never leave this block, or it would run the
    // parent's checks and the fixture's destructor, which deletes the folder.
    if (child == 0) {
      std::ostringstream quiet;
      JsonDefaults defaults(file(), quiet);
      for (std::int64_t generation = lastSeen + 1;; ++generation)
        defaults.set("generation", generation);
    }
    // Kill once the writer has got a random number of generations further, read without pause;
    // every other trial then waits for a write under way (its temporary file) and kills inside it.
    const std::int64_t target = lastSeen + 1 + std::uniform_int_distribution<int>(0, 3)(random);
    for (;;) {
      std::ostringstream quiet;
      auto seen = JsonDefaults(file(), quiet).object("generation");
      // Reading while the child writes is a test in itself: a torn file would be reported as
      // damaged in quiet.
      ASSERT_TRUE(quiet.str().empty()) << "trial " << trial << ": " << quiet.str();
      if (seen && std::get<std::int64_t>(*seen) >= target) break;
    }
    if (trial % 2 == 1)
      while (temporaryFiles().empty()) {
      }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    std::string text = folder.read("tarvolen/settings.json");
    // With exceptions switched off, broken text gives a discarded value, which is_object() rejects
    // with the trial number instead of throwing.
    json stored = json::parse(text, nullptr, false);
    ASSERT_TRUE(stored.is_object()) << "trial " << trial << ": " << text.size() << " bytes";
    EXPECT_EQ(stored["padding"], padding);
    std::int64_t generation = stored["generation"];
    // The target was already read from the file before the kill, and the child only counts
    // upwards, so a smaller number would mean that a finished write was lost.
    EXPECT_GE(generation, target);
    lastSeen = generation;
    // A kill inside a write leaves its temporary file behind.
    for (const auto& left : temporaryFiles()) {
      // The leftover must go before the next trial, or its wait for a temporary file would end at
      // once and the same file would be counted twice.
      ++interrupted;
      std::filesystem::remove(left);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(folder.path / "tarvolen" / "settings.json.bad"));
  // Trials 1, 3 and so on up to 23 are the 12 that wait for a temporary file; half as many
  // interrupted writes are enough to pass.
  EXPECT_GE(interrupted, 6) << "too few kills landed inside a write";
}

}  // namespace
}  // namespace tarvolen::linux_backend
