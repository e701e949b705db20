#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "search/ScreenReader.h"

namespace tarvolen::fake {

// Holds each recognition's completion until the test delivers lines (or answers at once when told
// to); hands out configured hits per query.
class FakeScreenReader final : public ScreenReader {
 public:
  using Completion = std::function<void(std::vector<OCRLine>)>;

  void recognizeScreens(UnreadParts unread, Completion progress, Completion completion) override;
  std::vector<Match> matchOCRLines(const FoldedQuery& query,
                                   const std::vector<OCRLine>& lines) override;

  // Completes the oldest waiting recognition; false when none waits.
  bool deliver(std::vector<OCRLine> lines = {});
  // Hands the oldest waiting recognition a part of its lines, leaving it waiting.
  bool deliverPart(std::vector<OCRLine> lines);
  std::size_t waitingCount() const;

  // When set, every recognition completes at once with these lines.
  std::optional<std::vector<OCRLine>> immediateLines;
  std::map<std::string, std::vector<Match>> matchesByQuery;  // keyed by queryKey

  int recognitions = 0;
  std::vector<UnreadParts> unreadAsked;  // per recognition, in order
  int matchCalls = 0;
  std::vector<std::size_t> matchedLineCounts;

 private:
  mutable std::mutex mutex_;
  struct Waiting {
    Completion progress;
    Completion completion;
  };
  std::vector<Waiting> waiting_;
};

}  // namespace tarvolen::fake
