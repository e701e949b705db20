/*
 * Queues the callbacks of each recognition until the test feeds them lines, oldest first, and
 * takes matches from a table. Callbacks run after the lock is released, because one that called
 * back into the reader would otherwise block on the mutex.
 */
#include "backends/fake/FakeScreenReader.h"

#include "backends/fake/FakeAccessibilityReader.h"

namespace tarvolen::fake {

void FakeScreenReader::recognizeScreens(UnreadParts unread, Completion progress,
                                        Completion completion) {
  std::optional<std::vector<OCRLine>> now;
  {
    std::lock_guard lock(mutex_);
    ++recognitions;
    unreadAsked.push_back(unread);
    if (immediateLines)
      now = immediateLines;
    else
      waiting_.push_back(Waiting{std::move(progress), std::move(completion)});
  }
  if (now) completion(std::move(*now));
}

std::vector<Match> FakeScreenReader::matchOCRLines(const FoldedQuery& query,
                                                   const std::vector<OCRLine>& lines) {
  std::lock_guard lock(mutex_);
  ++matchCalls;
  matchedLineCounts.push_back(lines.size());
  // The hits depend on the query alone; of the lines, only their number is kept.
  auto it = matchesByQuery.find(queryKey(query));
  return it == matchesByQuery.end() ? std::vector<Match>{} : it->second;
}

bool FakeScreenReader::deliver(std::vector<OCRLine> lines) {
  Completion completion;
  {
    std::lock_guard lock(mutex_);
    if (waiting_.empty()) return false;
    // Taken out of the queue before it is called, so a recognition started by the completion waits
    // its own turn.
    completion = std::move(waiting_.front().completion);
    waiting_.erase(waiting_.begin());
  }
  completion(std::move(lines));
  return true;
}

bool FakeScreenReader::deliverPart(std::vector<OCRLine> lines) {
  Completion progress;
  {
    std::lock_guard lock(mutex_);
    if (waiting_.empty()) return false;
    // Copied rather than moved, since more parts may follow for the same recognition.
    progress = waiting_.front().progress;
  }
  progress(std::move(lines));
  return true;
}

std::size_t FakeScreenReader::waitingCount() const {
  std::lock_guard lock(mutex_);
  return waiting_.size();
}

}  // namespace tarvolen::fake
