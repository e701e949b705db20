#pragma once

#include <functional>
#include <vector>

#include "recognition/OCRLine.h"
#include "search/Match.h"
#include "text/Folding.h"

namespace tarvolen {

// What the search session needs of screen text recognition.
class ScreenReader {
 public:
  virtual ~ScreenReader() = default;

  // Captures and recognises every display in the background and calls `completion` once, from any
  // thread, with the lines of all displays (none when capture is not allowed).
  virtual void recognizeScreens(std::function<void(std::vector<OCRLine>)> completion) = 0;
  // Occurrences of the query in the lines as hits (runs on "Tarvolen.search").
  virtual std::vector<Match> matchOCRLines(const FoldedQuery& query,
                                           const std::vector<OCRLine>& lines) = 0;
};

}  // namespace tarvolen
