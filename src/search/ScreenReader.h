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

  using Lines = std::function<void(std::vector<OCRLine>)>;

  // What a part handed on holds of the parts that changed and are not yet read again: nothing
  // (the session's first scan, where that reading may be long out of date), or their last reading
  // (a refresh, so that hits the session shows stay until their part is read again).
  enum class UnreadParts { leftOut, asLastRead };

  // Captures and recognises every display in the background. Each time a part of the screen has
  // been read, `progress` gets all lines known so far, the parts not yet read as `unread` says; at
  // the end `completion` runs once with the lines of all displays (none when capture is not
  // allowed). Both are called from any thread, one call at a time, progress never after completion.
  virtual void recognizeScreens(UnreadParts unread, Lines progress, Lines completion) = 0;
  // Occurrences of the query in the lines as hits (runs on "Tarvolen.search").
  virtual std::vector<Match> matchOCRLines(const FoldedQuery& query,
                                           const std::vector<OCRLine>& lines) = 0;
};

}  // namespace tarvolen
