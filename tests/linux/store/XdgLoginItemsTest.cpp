/*
 * Checks that XdgLoginItems turns starting at login on and off through a desktop entry file, and
 * that it reads the state back from that file. The fixture points it at an "autostart" folder
 * inside a temporary one, so the user's real entries are not touched. Registering and
 * unregistering return an optional error, where nullopt means success. The last tests cover the
 * static helpers that quote a path for the Exec line and find the running binary.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "backends/linux/XdgLoginItems.h"
#include "tests/linux/store/TemporaryFolder.h"

namespace tarvolen::linux_backend {
namespace {

using testing::TemporaryFolder;

class XdgLoginItemsTest : public ::testing::Test {
 protected:
  std::filesystem::path entry() const { return folder.path / "autostart" / "tarvolen.desktop"; }
  // The executable is a parameter so that a test can pass an empty path and make registering fail.
  XdgLoginItems items(std::filesystem::path executable = "/usr/bin/tarvolen") {
    return XdgLoginItems(entry(), std::move(executable),
                         [this](const std::filesystem::path& p) { opened.push_back(p); });
  }

  TemporaryFolder folder;
  std::vector<std::filesystem::path> opened;
};

TEST_F(XdgLoginItemsTest, RegisteringWritesAnEntryForThisBinaryAndUnregisteringRemovesIt) {
  auto login = items();
  EXPECT_EQ(login.status(), LoginItemStatus::notRegistered);
  EXPECT_EQ(login.registerMainApp(), std::nullopt);
  EXPECT_EQ(login.status(), LoginItemStatus::enabled);
  const std::string contents = folder.read("autostart/tarvolen.desktop");
  // The group header must be the very first line; rfind with position 0 looks nowhere else.
  EXPECT_EQ(contents.rfind("[Desktop Entry]\n", 0), 0u);
  EXPECT_NE(contents.find("\nExec=/usr/bin/tarvolen\n"), std::string::npos) << contents;
  EXPECT_NE(contents.find("\nType=Application\n"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat(entry().c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions: the owner may write, everybody
  // may read.
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  // Nothing but the entry is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(entry().parent_path()), {}), 1);

  EXPECT_EQ(login.unregisterMainApp(), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(entry()));
  EXPECT_EQ(login.status(), LoginItemStatus::notRegistered);
  EXPECT_EQ(login.unregisterMainApp(), std::nullopt) << "already gone is no failure";
}

TEST_F(XdgLoginItemsTest, AnEntrySwitchedOffByTheDesktopCountsAsNotRegistered) {
  // The two switch-off keys count only inside the [Desktop Entry] group, so Hidden=true under
  // another group or in a comment has no effect. Spaces around the equals sign are accepted, and
  // an entry without an Exec line still counts as enabled.
  const std::pair<const char*, LoginItemStatus> cases[] = {
      {"[Desktop Entry]\nExec=tarvolen\n", LoginItemStatus::enabled},
      {"[Desktop Entry]\nExec=tarvolen\nHidden=true\n", LoginItemStatus::notRegistered},
      {"[Desktop Entry]\nHidden = true\n", LoginItemStatus::notRegistered},
      {"[Desktop Entry]\nHidden=false\n", LoginItemStatus::enabled},
      {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", LoginItemStatus::notRegistered},
      {"[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n", LoginItemStatus::enabled},
      {"[Desktop Entry]\n[Desktop Action x]\nHidden=true\n", LoginItemStatus::enabled},
      {"# Hidden=true\n[Desktop Entry]\n", LoginItemStatus::enabled},
  };
  // One object serves all the cases, so status() has to look at the file on each call and not
  // remember an earlier answer.
  auto login = items();
  for (const auto& [contents, status] : cases) {
    folder.write("autostart/tarvolen.desktop", contents);
    EXPECT_EQ(login.status(), status) << contents;
  }
  // Turning it on again replaces the switched-off entry.
  EXPECT_EQ(login.registerMainApp(), std::nullopt);
  EXPECT_EQ(login.status(), LoginItemStatus::enabled);
}

TEST_F(XdgLoginItemsTest, FailuresGiveTheirReason) {
  auto noBinary = items("");
  // A returned value is an error here, so this asserts that registering without a path fails.
  ASSERT_TRUE(noBinary.registerMainApp());
  EXPECT_FALSE(noBinary.registerMainApp()->localizedDescription.empty());

  // Works only if the failed attempts above did not create the "autostart" folder, as the plain
  // file needs that name free.
  folder.write("autostart", "a file where the folder should be");
  auto blocked = items();
  auto error = blocked.registerMainApp();
  ASSERT_TRUE(error);
  EXPECT_NE(error->localizedDescription.find("autostart"), std::string::npos)
      << error->localizedDescription;
  // The entry's path now leads through a plain file; status() must answer notRegistered and not
  // fail.
  EXPECT_EQ(blocked.status(), LoginItemStatus::notRegistered);
}

TEST(XdgLoginItemsExec, PathsWithReservedCharactersAreQuoted) {
  // A space, quote, dollar sign or backslash makes the whole path quoted. Escaping happens twice,
  // once for the quoted argument and once for the string value: a quote gets two backslashes in
  // front, and a single backslash in the path ends up as four. A percent sign is doubled, because
  // it would otherwise start a field code, but needs no quotes.
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/tarvolen", "/usr/bin/tarvolen"},
      {"/opt/my apps/tarvolen", R"("/opt/my apps/tarvolen")"},
      {"/opt/100%/tarvolen", "/opt/100%%/tarvolen"},
      {"/opt/a\"b/t", R"("/opt/a\\"b/t")"},
      {"/opt/$x/t", R"("/opt/\\$x/t")"},
      {"/opt/a\\b/t", R"("/opt/a\\\\b/t")"},
  };
  for (const auto& [path, exec] : cases) EXPECT_EQ(XdgLoginItems::execValue(path), exec) << path;
}

TEST(XdgLoginItemsExec, OwnExecutableIsAbsolute) {
  // The path depends on where the test binary was built, so only its form can be checked.
  EXPECT_TRUE(XdgLoginItems::ownExecutable().is_absolute());
}

}  // namespace
}  // namespace tarvolen::linux_backend
