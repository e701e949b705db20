/*
 * Derives the find bar's counter text, spinner and button state from a snapshot of the search,
 * keeping no state of its own.
 */
#include "panel/FindBarModel.h"

#include <cstdint>

#include "text/Folding.h"

namespace tarvolen {

std::string counterText(const FindBarInput& input, Localization& localization) {
  if (foldQuery(input.query).size() < 2) return {};
  if (input.matchCount > 0) {
    // The index is zero-based and the display one-based; without a current hit the counter shows
    // 1.
    std::size_t position = input.currentIndex.value_or(0) + 1;
    std::string base = std::to_string(position) + "/" + std::to_string(input.matchCount);
    if (input.offscreenCount == 0) return base;
    return localizedFormat(localization, FindBarModel::kHiddenFormat,
                           {base, static_cast<std::int64_t>(input.offscreenCount)});
  }
  // While the scan runs, having no matches is not yet a result, so the counter stays empty.
  if (input.isScanning) return {};
  return localization.localizedString(FindBarModel::kNoResults);
}

FindBarModel FindBarModel::make(const FindBarInput& input, Localization& localization) {
  FindBarModel model;
  // The qualification is needed because inside the struct the plain name finds the data member.
  model.counterText = tarvolen::counterText(input, localization);
  model.showsSpinner = input.isScanning;
  model.buttonsEnabled = input.matchCount > 0;
  model.buttonStyle = model.buttonsEnabled ? ButtonStyle::secondary : ButtonStyle::tertiary;
  return model;
}

}  // namespace tarvolen
