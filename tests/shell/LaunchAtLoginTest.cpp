/*
 * Checks LaunchAtLogin, the state behind a login item switch, against a fake login item service.
 * The object reads the status when it is built, on refresh() and after a change, and turns it into
 * an enabled flag and a needs-approval flag. Failed changes leave an error text that is built from
 * a localized format and stays until a change succeeds.
 */
#include <gtest/gtest.h>

#include "backends/fake/FakeLocalization.h"
#include "backends/fake/FakeLoginItems.h"
#include "backends/fake/ManualRuntime.h"
#include "shell/LaunchAtLogin.h"

namespace tarvolen {
namespace {

class LaunchAtLoginTest : public ::testing::Test {
 protected:
  fake::ManualRuntime runtime;
  fake::FakeLoginItems items;
  fake::FakeLocalization localization;
};

// An item waiting for approval counts as switched on, with needsApproval telling it apart from one
// that is active.
TEST_F(LaunchAtLoginTest, StatusesAsTheSwitchShowsThem) {
  struct Case {
    LoginItemStatus status;
    bool isEnabled;
    bool needsApproval;
  };
  const Case cases[] = {{LoginItemStatus::notRegistered, false, false},
                        {LoginItemStatus::enabled, true, false},
                        {LoginItemStatus::requiresApproval, true, true},
                        {LoginItemStatus::notFound, false, false}};
  for (const auto& c : cases) {
    // Set before the object is built, since the constructor is what reads it here.
    items.current = c.status;
    LaunchAtLogin login(items, localization);
    EXPECT_EQ(login.isEnabled(), c.isEnabled) << static_cast<int>(c.status);
    EXPECT_EQ(login.needsApproval(), c.needsApproval) << static_cast<int>(c.status);
    EXPECT_EQ(login.errorMessage(), std::nullopt);
  }
}

TEST_F(LaunchAtLoginTest, RefreshShowsChangesMadeElsewhere) {
  items.current = LoginItemStatus::enabled;
  LaunchAtLogin login(items, localization);
  // The object was built while the item was enabled, so it learns of the change through refresh().
  items.current = LoginItemStatus::notRegistered;  // removed in System Settings
  int notified = 0;
  auto subscription = login.observe([&] { ++notified; });
  login.refresh();
  EXPECT_FALSE(login.isEnabled());
  login.refresh();
  // Two refreshes times two properties make 4, although the second refresh changes no value.
  EXPECT_EQ(notified, 4) << "both properties are assigned on every refresh";
}

TEST_F(LaunchAtLoginTest, ChangesAndTheirFailures) {
  LaunchAtLogin login(items, localization);
  items.statusAfterRegister = LoginItemStatus::requiresApproval;
  login.setEnabled(true);
  EXPECT_TRUE(login.isEnabled());
  EXPECT_TRUE(login.needsApproval());
  login.openSystemSettingsLoginItems();
  EXPECT_EQ(items.openSettingsCount, 1);

  login.setEnabled(false);
  EXPECT_FALSE(login.isEnabled());
  // The percent signs are deliberate: the service's text must be inserted as it is and not read as
  // a format again.
  items.failure = LoginItemError{"İşlem izni yok. %@ 100%"};
  login.setEnabled(true);
  EXPECT_EQ(login.errorMessage(), "Değiştirilemedi: İşlem izni yok. %@ 100%");
  EXPECT_FALSE(login.isEnabled()) << "the switch falls back to the real state";
  // The failure is still set, so this change fails too and the message has to remain.
  login.setEnabled(false);
  EXPECT_TRUE(login.errorMessage().has_value()) << "kept until a change succeeds";

  items.failure.reset();
  items.statusAfterRegister = LoginItemStatus::enabled;
  login.setEnabled(true);
  EXPECT_EQ(login.errorMessage(), std::nullopt);
  EXPECT_TRUE(login.isEnabled());
  EXPECT_FALSE(login.needsApproval());
  // Failed attempts count as well: registering was tried three times with one failure,
  // unregistering twice with one failure.
  EXPECT_EQ(items.registerCount, 3);
  EXPECT_EQ(items.unregisterCount, 2);
}

TEST_F(LaunchAtLoginTest, TheErrorTextGoesThroughTheStringTable) {
  // The Turkish format is the key. Without an entry the key itself is used, as the test above
  // shows; with one, the translated format receives the error text.
  localization.table["Değiştirilemedi: %@"] = "Could not change: %@";
  items.failure = LoginItemError{"denied"};
  LaunchAtLogin login(items, localization);
  login.setEnabled(true);
  EXPECT_EQ(login.errorMessage(), "Could not change: denied");
}

}  // namespace
}  // namespace tarvolen
