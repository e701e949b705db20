#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "accessibility/AXNode.h"
#include "recognition/OCRLine.h"
#include "search/Match.h"
#include "search/VisibleWindow.h"
#include "text/Folding.h"

namespace tarvolen::app {

// One printed hit of `tarvolen find`.
struct HitLine {
  std::size_t index = 0;  // 1-based, in reading order
  Match::Source source = Match::Source::accessibility;
  bool isPrecise = false;
  bool isOffscreen = false;
  Rect rect;
  std::optional<ProcessID> pid;
  std::string application;  // empty when unknown
  std::string text;         // the text around the hit, on its line; empty when unknown
  bool operator==(const HitLine&) const = default;
};

using ApplicationName = std::function<std::string(ProcessID)>;

// The hits in the order given, each with the text around it: for an accessibility hit its own
// occurrence in its element's texts (without one, the k-th hit on an element is taken as its k-th),
// for a recognised hit the line whose occurrence box lies nearest. A recognised hit is credited to
// the frontmost of `windows` under its centre.
std::vector<HitLine> describeHits(const FoldedQuery& query, const std::vector<Match>& matches,
                                  const std::vector<AXNode>& nodes,
                                  const std::vector<OCRLine>& lines,
                                  const std::vector<VisibleWindow>& windows,
                                  const ApplicationName& applicationName);

// Up to `radius` characters either side of `range`, without crossing a line break; an ellipsis
// marks a cut.
std::string textAround(const std::string& text, TextRange range, std::size_t radius = 40);
// The same with the text's characters (`characterRanges`) already found, for many hits in one text.
std::string textAround(const std::string& text, const std::vector<TextRange>& characters,
                       TextRange range, std::size_t radius = 40);

// "1  accessibility  precise  on-screen  100,142 40x17  pid 1234  python3  «…text…»"
std::string formatPlain(const HitLine& hit);
// One JSON object on one line with the keys index, source, precise, offscreen, rect {x, y, width,
// height}, pid (null when unknown), application and text.
std::string formatJSON(const HitLine& hit);

}  // namespace tarvolen::app
