#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "geometry/Geometry.h"
#include "platform/Accessibility.h"
#include "platform/ProcessID.h"
#include "text/Folding.h"

namespace tarvolen {

// One element of another process that carries text, as the tree walk found it.
struct AXNode {
  AXElement element;
  ProcessID pid = 0;
  std::optional<std::string> value;
  std::vector<std::string> labels;  // title, then description
  Rect frame;
  Rect clip;         // the visible part of the element's window and scroll areas
  Rect windowFrame;  // the window the element was reached through

  // The value and the labels folded once when the node is made, since every search pass searches
  // them again; the matcher folds on the spot whatever is missing here. Shared, so copying a node
  // list does not copy them.
  std::shared_ptr<const FoldedText> foldedValue = nullptr;
  std::vector<std::shared_ptr<const FoldedText>> foldedLabels = {};  // one per label

  // Fills the folded texts from `value` and `labels`; call again after changing them.
  void foldTexts() {
    foldedValue = value ? std::make_shared<const FoldedText>(foldText(*value)) : nullptr;
    foldedLabels.clear();
    foldedLabels.reserve(labels.size());
    for (const auto& label : labels)
      foldedLabels.push_back(std::make_shared<const FoldedText>(foldText(label)));
  }
};

}  // namespace tarvolen
