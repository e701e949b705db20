#pragma once

#include <cstdint>

namespace tarvolen {

using ProcessID = std::int32_t;

}  // namespace tarvolen
