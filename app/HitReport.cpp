/*
 * Turns the matches of a session into printable hits. describeHits takes the matches in their
 * given order, finds the process and application of each and recovers the words around it: from
 * the accessibility node by occurrence, or from the recognised lines by position on screen. Both
 * ways end in textAround, which cuts the excerpt at whole characters. formatPlain and formatJSON
 * then write one hit each. Text ranges count bytes, while the excerpt's radius counts characters.
 */
#include "app/HitReport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <tuple>

#include "recognition/OCRSearcher.h"

namespace tarvolen::app {

namespace {

// The limit applies to each text separately, not to a node or a whole report.
constexpr std::size_t kOccurrenceLimit = 100000;

// Takes a whole character, not a byte: the last two separators are several bytes long in UTF-8,
// and a carriage return with its line feed may come as one character.
bool isLineBreak(std::string_view character) {
  return character == "\n" || character == "\r" || character == "\r\n" || character == "\u2028" ||
         character == "\u2029";
}

// The node's texts in the order the matcher searches them: value, then title and description.
std::vector<const std::string*> textsOf(const AXNode& node) {
  std::vector<const std::string*> texts;
  if (node.value) texts.push_back(&*node.value);
  // Match::Occurrence::text is an index into this list, so the order matters. With a value the
  // first label has index 1; without one it has index 0.
  for (const auto& label : node.labels) texts.push_back(&label);
  return texts;
}

// A node's occurrences of the query and its texts' characters, found once for all its hits.
struct NodeContexts {
  std::vector<const std::string*> texts;
  // These pointers, like the map's keys, lead into the AXNode itself, so the node must neither
  // move nor change while the contexts are in use.
  std::vector<std::pair<const std::string*, TextRange>> occurrences;
  std::map<const std::string*, std::vector<TextRange>> characters;

  NodeContexts(const FoldedQuery& query, const AXNode& node) : texts(textsOf(node)) {
    for (const std::string* text : texts)
      for (const TextRange& range : findOccurrences(query, *text, kOccurrenceLimit))
        occurrences.emplace_back(text, range);
  }

  // The occurrence the matcher named, when it has one that still fits; otherwise the nth found.
  std::string textOf(const std::optional<Match::Occurrence>& own, std::size_t nth) {
    // The range comes from the matcher, so it is checked against the text at hand: the index must
    // exist, and the range must not be empty or run past the end.
    if (own && own->text < texts.size() && own->range.end <= texts[own->text]->size() &&
        own->range.begin < own->range.end)
      return around(texts[own->text], own->range);
    if (occurrences.empty()) return {};
    // A count beyond the last occurrence falls back to the last one: with three occurrences, nth 5
    // reads index 2.
    const auto& [text, range] = occurrences[std::min(nth, occurrences.size() - 1)];
    return around(text, range);
  }

  std::string around(const std::string* text, TextRange range) {
    auto found = characters.find(text);
    // Splitting a text into characters is done once, at its first hit, and reused for later hits
    // in the same text.
    if (found == characters.end()) found = characters.emplace(text, characterRanges(*text)).first;
    return textAround(*text, found->second, range);
  }
};

std::string recognisedText(const FoldedQuery& query, const Match& match,
                           const std::vector<OCRLine>& lines) {
  // The words are found again by geometry: each occurrence in the lines is placed on screen, and
  // the one whose centre lies nearest to the match's centre wins. For a match at (100, 50),
  // occurrences centred at (102, 50) and (300, 50) are 2 and 200 away, so the first is taken.
  const Point centre = match.rect.center();
  double best = std::numeric_limits<double>::infinity();
  std::string text;
  for (const auto& line : lines) {
    if (!line.candidate) continue;
    const std::string& string = line.candidate->string();
    for (const TextRange& range : findOccurrences(query, string, kOccurrenceLimit)) {
      auto box = line.candidate->boundingBox(range);
      if (!box) continue;
      Point c = OCRSearcher::convertNormalizedBox(*box, line.displayFrame).center();
      double distance = std::hypot(c.x - centre.x, c.y - centre.y);
      // At equal distances the earlier occurrence stays. If no occurrence has a box, the text
      // remains empty.
      if (distance < best) {
        best = distance;
        text = textAround(string, range);
      }
    }
  }
  return text;
}

// Recognised boxes are scaled from normalised ones; a thousandth of a point is far below a pixel.
double rounded(double value) { return std::round(value * 1000) / 1000; }

std::string number(double value) {
  std::ostringstream out;
  // The stream's default precision also limits the result to six significant digits: 12.3456
  // prints as 12.346, but 1234.5678 as 1234.57.
  out << rounded(value);
  return out.str();
}

}  // namespace

std::string textAround(const std::string& text, TextRange range, std::size_t radius) {
  return textAround(text, characterRanges(text), range, radius);
}

std::string textAround(const std::string& text, const std::vector<TextRange>& characters,
                       TextRange range, std::size_t radius) {
  // The binary search needs the characters sorted by position. A range that begins inside a
  // character starts at the next one. Example: in "one two three" the range 4 to 7 with radius 2
  // gives first 4 and last 7; widening gives from 2 and to 9, and the result is "…e two t…".
  std::size_t first =
      std::lower_bound(characters.begin(), characters.end(), range.begin,
                       [](const TextRange& c, std::size_t at) { return c.begin < at; }) -
      characters.begin();
  std::size_t last = first;
  while (last < characters.size() && characters[last].end <= range.end) ++last;
  // [first, last) are the hit's characters; widen on both sides up to a line break.
  std::size_t from = first, to = last;
  while (from > 0 && first - from < radius) {
    const auto& c = characters[from - 1];
    if (isLineBreak(std::string_view(text).substr(c.begin, c.size()))) break;
    --from;
  }
  while (to < characters.size() && to - last < radius) {
    const auto& c = characters[to];
    if (isLineBreak(std::string_view(text).substr(c.begin, c.size()))) break;
    ++to;
  }
  // An index one past the last character stands for the end of the text, which happens when the
  // excerpt reaches that far.
  auto byteAt = [&](std::size_t k) {
    return k < characters.size() ? characters[k].begin : text.size();
  };
  std::string out;
  auto breaksAt = [&](std::size_t k) {
    const auto& c = characters[k];
    return isLineBreak(std::string_view(text).substr(c.begin, c.size()));
  };
  // An ellipsis marks text left out of the same line. There is none at either end of the text or
  // beside a line break, even when the radius ran out just there.
  bool cutBefore = from > 0 && !breaksAt(from - 1);
  bool cutAfter = to < characters.size() && !breaksAt(to);
  if (cutBefore) out += "…";
  out += text.substr(byteAt(from), byteAt(to) - byteAt(from));
  if (cutAfter) out += "…";
  return out;
}

std::vector<HitLine> describeHits(const FoldedQuery& query, const std::vector<Match>& matches,
                                  const std::vector<AXNode>& nodes,
                                  const std::vector<OCRLine>& lines,
                                  const std::vector<VisibleWindow>& windows,
                                  const ApplicationName& applicationName) {
  std::vector<HitLine> hits;
  // Each process is asked for its name once, and an empty answer is remembered too.
  std::map<ProcessID, std::string> names;
  // Per element: how many of its hits came so far, and its contexts.
  std::vector<std::tuple<AXElement, std::size_t, std::unique_ptr<NodeContexts>>> seenPerElement;
  for (std::size_t i = 0; i < matches.size(); ++i) {
    const Match& m = matches[i];
    HitLine hit;
    hit.index = i + 1;
    hit.source = m.source;
    hit.isPrecise = m.isPrecise;
    hit.isOffscreen = m.isOffscreen;
    hit.rect = m.rect;
    hit.pid = m.pid;
    // A match without a process gets that of the first window in the list containing its centre,
    // so where windows overlap the order of the list decides. With no window there, the process
    // stays unknown.
    if (!hit.pid) {
      auto under = std::find_if(windows.begin(), windows.end(), [&](const VisibleWindow& w) {
        return w.frame.contains(m.rect.center());
      });
      if (under != windows.end()) hit.pid = under->pid;
    }
    if (hit.pid) {
      auto found = names.find(*hit.pid);
      if (found == names.end())
        found = names.emplace(*hit.pid, applicationName ? applicationName(*hit.pid) : "").first;
      hit.application = found->second;
    }
    if (m.source == Match::Source::accessibility && m.element) {
      auto seen = std::find_if(seenPerElement.begin(), seenPerElement.end(),
                               [&](auto& entry) { return std::get<0>(entry) == *m.element; });
      if (seen == seenPerElement.end()) {
        auto node = std::find_if(nodes.begin(), nodes.end(),
                                 [&](const AXNode& n) { return n.element == *m.element; });
        // A null entry records that the element has no node in the list. Its hits keep an empty
        // text, and the nodes are not searched for it again.
        seenPerElement.emplace_back(
            *m.element, 0,
            node != nodes.end() ? std::make_unique<NodeContexts>(query, *node) : nullptr);
        // Adding the entry may have moved the vector's storage, so the iterator is taken anew.
        seen = std::prev(seenPerElement.end());
      }
      auto& [element, nth, contexts] = *seen;
      if (contexts) hit.text = contexts->textOf(m.occurrence, nth);
      // Counted even when the matcher named the occurrence itself, so that a later hit without one
      // still gets its own place: the third hit of an element looks up index 2.
      ++nth;
    } else if (m.source == Match::Source::ocr) {
      hit.text = recognisedText(query, m, lines);
    }
    hits.push_back(std::move(hit));
  }
  return hits;
}

// An unknown process or application is printed as a dash, which keeps the number of columns the
// same.
std::string formatPlain(const HitLine& hit) {
  std::ostringstream out;
  out << hit.index << "  " << (hit.source == Match::Source::ocr ? "ocr" : "accessibility") << "  "
      << (hit.isPrecise ? "precise" : "approximate") << "  "
      << (hit.isOffscreen ? "off-screen" : "on-screen") << "  " << number(hit.rect.origin.x) << ","
      << number(hit.rect.origin.y) << " " << number(hit.rect.size.width) << "x"
      << number(hit.rect.size.height) << "  pid " << (hit.pid ? std::to_string(*hit.pid) : "-")
      << "  " << (hit.application.empty() ? "-" : hit.application) << "  «" << hit.text << "»";
  return out.str();
}

// Each hit becomes an object on one line, as the dump is not indented and line breaks inside
// strings are escaped. An unknown process is null here, while an unknown application is an empty
// string.
std::string formatJSON(const HitLine& hit) {
  nlohmann::json j = {
      {"index", hit.index},
      {"source", hit.source == Match::Source::ocr ? "ocr" : "accessibility"},
      {"precise", hit.isPrecise},
      {"offscreen", hit.isOffscreen},
      {"rect",
       {{"x", rounded(hit.rect.origin.x)},
        {"y", rounded(hit.rect.origin.y)},
        {"width", rounded(hit.rect.size.width)},
        {"height", rounded(hit.rect.size.height)}}},
      {"pid", hit.pid ? nlohmann::json(*hit.pid) : nlohmann::json(nullptr)},
      {"application", hit.application},
      {"text", hit.text},
  };
  // Text from other applications may hold malformed UTF-8.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tarvolen::app
