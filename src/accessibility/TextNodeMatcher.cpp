#include "accessibility/TextNodeMatcher.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <unordered_set>

namespace tarvolen {
namespace {

bool sameNumbers(const Rect& a, const Rect& b) {
  return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width &&
         a.size.height == b.size.height;
}

struct RectNumbersHash {
  std::size_t operator()(const Rect& r) const {
    std::size_t h = std::hash<double>()(r.origin.x);
    for (double d : {r.origin.y, r.size.width, r.size.height})
      h = h * 1000003u ^ std::hash<double>()(d);
    return h;
  }
};

struct RectNumbersEqual {
  bool operator()(const Rect& a, const Rect& b) const { return sameNumbers(a, b); }
};

Match hit(const AXNode& node, Rect rect, bool isOffscreen, bool isPrecise) {
  Match m;
  m.rect = rect;
  m.source = Match::Source::accessibility;
  m.element = node.element;
  m.pid = node.pid;
  m.windowFrame = node.windowFrame;
  m.isOffscreen = isOffscreen;
  m.isPrecise = isPrecise;
  return m;
}

std::optional<Rect> preciseBounds(Accessibility& ax, const AXNode& node, const std::string& value,
                                  TextRange range) {
  auto location = static_cast<std::int64_t>(utf16Length(value, range.begin));
  auto length = static_cast<std::int64_t>(utf16Length(value, range.end)) - location;
  auto answer = ax.copyParameterizedAttribute(node.element, kAXBoundsForRangeParameterizedAttribute,
                                              AXRange{location, length});
  auto* r = answer.rect();
  if (!r || !(r->size.width > 1) || !(r->size.height > 1)) return std::nullopt;
  return *r;
}

}  // namespace

std::vector<Match> matchTextNodes(Accessibility& ax, const FoldedQuery& query,
                                  const std::vector<AXNode>& nodes) {
  std::vector<Match> result;
  for (auto& node : nodes) {
    Rect visible = node.clip.intersection(node.frame);
    bool offscreen = visible.isNull() || visible.width() < 2 || visible.height() < 2;
    if (node.value) {
      for (auto range : findOccurrences(query, *node.value, kMaxOccurrencesPerValue)) {
        if (offscreen) {
          result.push_back(hit(node, node.frame, true, false));
        } else if (auto bounds = preciseBounds(ax, node, *node.value, range)) {
          result.push_back(hit(node, *bounds, false, true));
        } else {
          result.push_back(hit(node, node.frame, false, false));
        }
      }
    }
    for (auto& label : node.labels) {
      if (node.value && label == *node.value) continue;
      if (!findOccurrences(query, label, 1).empty())
        result.push_back(hit(node, node.frame, offscreen, false));
    }
  }
  return removeDuplicateMatches(result);
}

std::vector<Match> removeDuplicateMatches(const std::vector<Match>& matches) {
  std::vector<Match> unique;
  unique.reserve(matches.size());
  std::unordered_set<Rect, RectNumbersHash, RectNumbersEqual> seen;
  for (auto& m : matches)
    if (seen.insert(m.rect).second) unique.push_back(m);

  std::vector<Match> kept;
  kept.reserve(unique.size());
  for (auto& m : unique) {
    bool enclosesAnother = std::any_of(unique.begin(), unique.end(), [&](const Match& o) {
      return o.isOffscreen == m.isOffscreen && !sameNumbers(o.rect, m.rect) &&
             m.rect.contains(o.rect);
    });
    if (!enclosesAnother) kept.push_back(m);
  }
  return kept;
}

}  // namespace tarvolen
