/*
 * Models the login item as a status that registering and unregistering change unless a failure is
 * set. Attempts are counted before the failure check, so refused ones show up too.
 */
#pragma once

#include <optional>

#include "platform/LoginItems.h"

namespace tarvolen::fake {

class FakeLoginItems final : public LoginItems {
 public:
  LoginItemStatus status() override { return current; }
  std::optional<LoginItemError> registerMainApp() override {
    ++registerCount;
    if (failure) return failure;
    current = statusAfterRegister;
    return std::nullopt;
  }
  std::optional<LoginItemError> unregisterMainApp() override {
    ++unregisterCount;
    if (failure) return failure;
    current = LoginItemStatus::notRegistered;
    return std::nullopt;
  }
  void openSystemSettingsLoginItems() override { ++openSettingsCount; }

  LoginItemStatus current = LoginItemStatus::notRegistered;
  LoginItemStatus statusAfterRegister = LoginItemStatus::enabled;
  // While set, both calls return it and leave current as it was.
  std::optional<LoginItemError> failure;
  int registerCount = 0;
  int unregisterCount = 0;
  int openSettingsCount = 0;
};

}  // namespace tarvolen::fake
