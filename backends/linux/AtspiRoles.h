#pragma once

#include <atspi/atspi.h>

#include <cstdint>
#include <functional>
#include <string>

namespace tarvolen::linux_backend {

// AT-SPI roles in the platform vocabulary.
bool isWindowRole(AtspiRole role);
bool isRowRole(AtspiRole role);
// Roles whose name depends on states (modal dialogs, multi-line text).
bool dependsOnStates(AtspiRole role);
// The states as one bit per AtspiStateType.
std::string roleName(AtspiRole role, std::uint64_t states);

}  // namespace tarvolen::linux_backend
