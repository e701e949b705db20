#pragma once

#include <atspi/atspi-constants.h>

#include <cstdint>
#include <string>

namespace tarvolen::linux_backend {

// AT-SPI roles in the platform vocabulary.
bool isWindowRole(AtspiRole role);
bool isRowRole(AtspiRole role);
// Roles whose name depends on states (modal dialogs, multi-line text).
bool dependsOnStates(AtspiRole role);
// `states` holds one bit per AtspiStateType; only roles that depend on states read it.
std::string roleName(AtspiRole role, std::uint64_t states);

inline bool hasState(std::uint64_t states, AtspiStateType state) { return (states >> state) & 1; }

}  // namespace tarvolen::linux_backend
