#include <algorithm>
#include <mutex>

#include "runtime/DispatchGroup.h"
#include "search/FindController.h"
#include "search/WindowRelativeNodes.h"

namespace tarvolen {

namespace {

// The walks on axQueue append under the lock. Kept apart from the groups so that a notification
// waiting in a group never keeps that group alive.
struct NodeCollector {
  std::mutex lock;
  std::vector<AXNode> nodes;
};

}  // namespace

void FindController::scheduleSearch() {
  if (searchWork_) searchWork_->cancel();
  Liveness weak = liveness();
  searchWork_ = WorkItem::make([this, weak] {
    if (!weak.expired()) performSearch();
  });
  mainQueue().asyncAfter(searchDebounce, searchWork_);
}

void FindController::requestScan() {
  if (!isOpen()) return;
  if (scanInFlight_)
    scanRequested_ = true;
  else
    startScan();
}

void FindController::startScan() {
  scanInFlight_ = true;
  // A scan started by a scroll, a reveal or the return from settings takes the pending refresh's
  // place; its own end schedules the next.
  if (refreshWork_) refreshWork_->cancel();
  std::int64_t token = session_;
  TimePoint startTime = now();
  auto windows = listVisibleWindows(windowServer_, workspace_.ownProcessIdentifier());
  std::vector<ProcessID> pids;
  // Raised windows (panels, menus, always-on-top windows) are not walked; they only cover.
  for (const auto& w : windows)
    if (w.isOrdinary() && std::find(pids.begin(), pids.end(), w.pid) == pids.end())
      pids.push_back(w.pid);

  auto collector = std::make_shared<NodeCollector>();
  auto walks = std::make_shared<DispatchGroup>();
  auto whole = std::make_shared<DispatchGroup>();
  AccessibilityReader& reader = reader_;
  for (ProcessID pid : pids) {
    walks->enter();
    whole->enter();
    axQueue_->async([collector, walks, whole, pid, &reader, windows] {
      auto nodes = reader.collectTextNodes(pid, walkNodeBudget, walkTimeBudget);
      placeWindowRelativeNodes(nodes, pid, windows);
      {
        std::lock_guard guard(collector->lock);
        collector->nodes.insert(collector->nodes.end(), std::make_move_iterator(nodes.begin()),
                                std::make_move_iterator(nodes.end()));
      }
      walks->leave();
      whole->leave();
    });
  }

  Liveness weak = liveness();
  DispatchQueue& main = mainQueue();
  walks->notify(main, [this, weak, collector, token, startTime, windows] {
    if (weak.expired()) return;
    std::vector<AXNode> nodes;
    {
      std::lock_guard guard(collector->lock);
      nodes = std::move(collector->nodes);
    }
    applyTextNodes(token, std::move(nodes), startTime, windows);
  });

  whole->enter();
  // Until the session's first scan ends the session shows no recognised text; after it, a part
  // being read again keeps its hits until its new reading comes.
  auto unread =
      isScanning() ? ScreenReader::UnreadParts::leftOut : ScreenReader::UnreadParts::asLastRead;
  screenReader_.recognizeScreens(
      unread,
      [this, weak, token, startTime, &main](std::vector<OCRLine> lines) {
        // A part read early is searched at once; the rest of the scan's rules are unchanged.
        main.async([this, weak, token, startTime, lines = std::move(lines)]() mutable {
          if (weak.expired() || token != session_) return;
          applyRecognisedLines(token, std::move(lines), startTime);
          performSearch();
        });
      },
      [this, weak, whole, token, startTime, &main](std::vector<OCRLine> lines) {
        // The completion may come from any thread; the lines are applied before the scan counts as
        // done.
        main.async([this, weak, whole, token, startTime, lines = std::move(lines)]() mutable {
          if (!weak.expired()) applyRecognisedLines(token, std::move(lines), startTime);
          whole->leave();
        });
      });
  whole->notify(main, [this, weak, token] {
    if (!weak.expired()) scanFinished(token);
  });
}

void FindController::applyTextNodes(std::int64_t token, std::vector<AXNode> nodes,
                                    TimePoint startTime, std::vector<VisibleWindow> windows) {
  if (token != session_) return;
  addSettingsNodes(nodes);
  axNodes_ = std::make_shared<const std::vector<AXNode>>(std::move(nodes));
  axTakenAt_ = startTime;
  visibleWindows_ = std::move(windows);
  performSearch();
}

void FindController::applyRecognisedLines(std::int64_t token, std::vector<OCRLine> lines,
                                          TimePoint startTime) {
  if (token != session_) return;
  ocrLines_ = std::make_shared<const std::vector<OCRLine>>(std::move(lines));
  ocrTakenAt_ = startTime;
}

void FindController::scanFinished(std::int64_t token) {
  scanInFlight_ = false;
  if (token != session_) {
    if (scanRequested_ && isOpen()) {
      scanRequested_ = false;
      startScan();
    }
    return;
  }
  isScanning_.set(false);
  performSearch();
  if (scanRequested_) {
    scanRequested_ = false;
    startScan();
    return;
  }
  Liveness weak = liveness();
  refreshWork_ = WorkItem::make([this, weak, token] {
    if (!weak.expired()) refreshTick(token);
  });
  mainQueue().asyncAfter(refreshInterval_, refreshWork_);
}

void FindController::refreshTick(std::int64_t token) {
  if (token == session_ && isOpen()) requestScan();
}

void FindController::didScroll() {
  lastScrollAt_ = now();
  overlay_->hide();
  if (scrollSettleWork_) scrollSettleWork_->cancel();
  Liveness weak = liveness();
  scrollSettleWork_ = WorkItem::make([this, weak] {
    if (!weak.expired()) scrollSettled();
  });
  mainQueue().asyncAfter(scrollQuietTime, scrollSettleWork_);
}

void FindController::scrollSettled() {
  if (isOpen()) requestScan();
}

}  // namespace tarvolen
