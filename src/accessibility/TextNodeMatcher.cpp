#include "accessibility/TextNodeMatcher.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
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

Match hit(const AXNode& node, Rect rect, bool isOffscreen, bool isPrecise,
          Match::Occurrence occurrence) {
  Match m;
  m.rect = rect;
  m.source = Match::Source::accessibility;
  m.element = node.element;
  m.pid = node.pid;
  m.windowFrame = node.windowFrame;
  m.isOffscreen = isOffscreen;
  m.isPrecise = isPrecise;
  m.occurrence = occurrence;
  return m;
}

AXRange utf16Range(const std::string& value, TextRange range) {
  auto location = static_cast<std::int64_t>(utf16Length(value, range.begin));
  auto length = static_cast<std::int64_t>(utf16Length(value, range.end)) - location;
  return AXRange{location, length};
}

std::optional<Rect> preciseBounds(Accessibility& ax, const AXNode& node, const AXRange& range) {
  auto answer =
      ax.copyParameterizedAttribute(node.element, kAXBoundsForRangeParameterizedAttribute, range);
  auto* r = answer.rect();
  if (!r || !(r->size.width > 1) || !(r->size.height > 1)) return std::nullopt;
  return *r;
}

// Rows scrolled out of a list share one empty box; each is a hit of its own all the same.
bool hasNoPlace(const Match& m) { return m.isOffscreen && m.rect.isEmpty(); }

bool isLineBreak(char c) { return c == '\n' || c == '\r'; }

// Some toolkits (Qt 5's text edits) give every character the first line's y. A box for a later
// line that is no lower than the text's first character cannot be right.
class LineCheck {
 public:
  LineCheck(Accessibility& ax, const AXNode& node, const std::string& value)
      : ax_(ax), node_(node), value_(value) {}

  bool isPlausible(TextRange range, const Rect& box) {
    const bool afterBreak = std::any_of(value_.begin(), value_.begin() + range.begin, isLineBreak);
    if (!afterBreak) return true;
    if (!first_) {
      first_.emplace();
      if (!value_.empty() && !isLineBreak(value_.front())) {
        const std::size_t end = characterRanges(value_).front().end;
        *first_ = preciseBounds(ax_, node_, utf16Range(value_, TextRange{0, end}));
      }
    }
    return !*first_ || box.minY() > (*first_)->minY() + (*first_)->height() / 2;
  }

 private:
  Accessibility& ax_;
  const AXNode& node_;
  const std::string& value_;
  std::optional<std::optional<Rect>> first_;
};

std::vector<TextRange> occurrences(const FoldedQuery& query, const std::string& text,
                                   const std::shared_ptr<const FoldedText>& folded,
                                   std::size_t limit) {
  return folded ? findOccurrences(query, *folded, limit) : findOccurrences(query, text, limit);
}

}  // namespace

std::vector<Match> matchTextNodes(Accessibility& ax, const FoldedQuery& query,
                                  const std::vector<AXNode>& nodes) {
  std::vector<Match> result;
  for (auto& node : nodes) {
    Rect visible = node.clip.intersection(node.frame);
    bool offscreen = visible.isNull() || visible.width() < 2 || visible.height() < 2;
    if (node.value) {
      LineCheck lines(ax, node, *node.value);
      for (auto range :
           occurrences(query, *node.value, node.foldedValue, kMaxOccurrencesPerValue)) {
        const Match::Occurrence place{0, range};
        const AXRange characters = utf16Range(*node.value, range);
        if (offscreen) {
          result.push_back(hit(node, node.frame, true, false, place));
        } else if (auto bounds = preciseBounds(ax, node, characters);
                   bounds && lines.isPlausible(range, *bounds)) {
          // A long text scrolled inside a visible view reports its hidden lines where they would
          // lie; such a box is scrolled away, though still precise for ordering and revealing.
          result.push_back(hit(node, *bounds, !visible.contains(bounds->center()), true, place));
          result.back().textRange = characters;
        } else {
          result.push_back(hit(node, node.frame, false, false, place));
        }
      }
    }
    for (std::size_t i = 0; i < node.labels.size(); ++i) {
      const std::string& label = node.labels[i];
      if (node.value && label == *node.value) continue;
      static const std::shared_ptr<const FoldedText> unfolded;
      const auto& folded = i < node.foldedLabels.size() ? node.foldedLabels[i] : unfolded;
      auto found = occurrences(query, label, folded, 1);
      if (!found.empty())
        result.push_back(hit(node, node.frame, offscreen, false, {i + 1, found.front()}));
    }
  }
  return removeDuplicateMatches(result);
}

std::vector<Match> removeDuplicateMatches(const std::vector<Match>& matches) {
  std::vector<const Match*> unique;
  unique.reserve(matches.size());
  std::unordered_set<Rect, RectNumbersHash, RectNumbersEqual> seen;
  for (auto& m : matches)
    if (hasNoPlace(m) || seen.insert(m.rect).second) unique.push_back(&m);

  // Every hit is compared with every other only where they can meet: sorted by top edge, a hit can
  // only enclose hits whose top lies within its own vertical extent. Same result as comparing all
  // pairs, without the quadratic cost on thousands of hits in a long document.
  struct Extent {
    double minX, minY, maxX, maxY;
  };
  std::vector<Extent> extents;
  extents.reserve(unique.size());
  std::vector<std::size_t> byTop;
  for (std::size_t i = 0; i < unique.size(); ++i) {
    const Rect& r = unique[i]->rect;
    extents.push_back({r.minX(), r.minY(), r.maxX(), r.maxY()});
    const Extent& e = extents.back();
    // Null and not-a-number rectangles, and hits without a place, neither contain nor are
    // contained.
    bool comparable = !r.isNull() && !hasNoPlace(*unique[i]) && !std::isnan(e.minX) &&
                      !std::isnan(e.minY) && !std::isnan(e.maxX) && !std::isnan(e.maxY);
    if (comparable) byTop.push_back(i);
  }
  std::sort(byTop.begin(), byTop.end(),
            [&](std::size_t a, std::size_t b) { return extents[a].minY < extents[b].minY; });

  std::vector<bool> dropped(unique.size(), false);
  for (std::size_t k = 0; k < byTop.size(); ++k) {
    std::size_t mi = byTop[k];
    const Extent& m = extents[mi];
    auto first = std::lower_bound(byTop.begin(), byTop.end(), m.minY,
                                  [&](std::size_t i, double top) { return extents[i].minY < top; });
    for (auto it = first; it != byTop.end() && extents[*it].minY <= m.maxY; ++it) {
      const Extent& o = extents[*it];
      if (*it == mi || unique[*it]->isOffscreen != unique[mi]->isOffscreen) continue;
      if (o.minX >= m.minX && o.maxX <= m.maxX && o.maxY <= m.maxY &&
          !sameNumbers(unique[*it]->rect, unique[mi]->rect)) {
        dropped[mi] = true;
        break;
      }
    }
  }

  std::vector<Match> kept;
  kept.reserve(unique.size());
  for (std::size_t i = 0; i < unique.size(); ++i)
    if (!dropped[i]) kept.push_back(*unique[i]);
  return kept;
}

}  // namespace tarvolen
