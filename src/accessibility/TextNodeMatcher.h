#pragma once

#include <cstddef>
#include <vector>

#include "accessibility/AXNode.h"
#include "platform/Accessibility.h"
#include "search/Match.h"
#include "text/Folding.h"

namespace tarvolen {

// Occurrences in one value that are boxed; later ones in the same value are left out.
inline constexpr std::size_t kMaxOccurrencesPerValue = 50;

// The query's occurrences in the nodes as hits. An occurrence in a visible value is boxed with the
// character bounds the application reports (one request each), off screen when that box's centre
// lies outside the node's visible part; everything else with the node's frame, as is a box for a
// later line that lies no lower than the text's first character (one more request per node).
std::vector<Match> matchTextNodes(Accessibility& ax, const FoldedQuery& query,
                                  const std::vector<AXNode>& nodes);

// Drops hits whose rectangle an earlier hit already has, then hits that enclose another hit with
// the same off-screen state (a whole-frame box around a word box). Order is kept.
std::vector<Match> removeDuplicateMatches(const std::vector<Match>& matches);

}  // namespace tarvolen
