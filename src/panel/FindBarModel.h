#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/Localization.h"

namespace tarvolen {

// What the find bar shows of the search session.
struct FindBarInput {
  std::string query;
  std::size_t matchCount = 0;
  std::size_t offscreenCount = 0;
  std::optional<std::size_t> currentIndex;
  bool isScanning = false;
  bool operator==(const FindBarInput&) const = default;
};

// The find bar's state, derived afresh on every render.
struct FindBarModel {
  enum class ButtonStyle { secondary, tertiary };

  static constexpr const char* kHiddenFormat = "%@ · %lld görünmüyor";
  static constexpr const char* kNoResults = "Sonuç yok";
  static constexpr const char* kPlaceholder = "Ekranda Ara";
  static constexpr const char* kPreviousHelp = "Önceki (⇧↑)";
  static constexpr const char* kNextHelp = "Sonraki (⇧↓)";

  std::string counterText;  // empty: no counter
  bool showsSpinner = false;
  bool buttonsEnabled = false;
  ButtonStyle buttonStyle = ButtonStyle::tertiary;
  bool operator==(const FindBarModel&) const = default;

  static FindBarModel make(const FindBarInput& input, Localization& localization);
  // Reads a controller with query(), matches() (each with isOffscreen), currentIndex() and
  // isScanning().
  template <class Controller>
  static FindBarInput input(const Controller& controller) {
    FindBarInput in{controller.query(), controller.matches().size(), 0, controller.currentIndex(),
                    controller.isScanning()};
    for (const auto& match : controller.matches())
      if (match.isOffscreen) ++in.offscreenCount;
    return in;
  }
};

// "3/17", "3/17 · 4 görünmüyor", "Sonuç yok", or empty for a query too short to search.
std::string counterText(const FindBarInput& input, Localization& localization);

}  // namespace tarvolen
