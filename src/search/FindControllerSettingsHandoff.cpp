#include <algorithm>

#include "search/FindController.h"
#include "search/WindowRelativeNodes.h"

namespace tarvolen {

namespace {

bool isAlphanumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Pane identifiers come from files: only runs of URL-unreserved characters that begin with a letter
// or digit are used, so an identifier can never add a query, a path, a scheme or an option.
bool isSafePaneID(const std::string& paneID) {
  if (paneID.empty() || !isAlphanumeric(paneID.front())) return false;
  return std::all_of(paneID.begin(), paneID.end(), [](char c) {
    return isAlphanumeric(c) || c == '-' || c == '.' || c == '_' || c == '~';
  });
}

}  // namespace

void FindController::moveSettingsSelection(int direction) {
  const auto& hits = settingsHits();
  if (hits.empty()) {
    sound_.beep();
    return;
  }
  const auto& selected = selectedSettingsHit();
  if (!selected) {
    selectedSettingsHit_.set(direction > 0 ? 0 : hits.size() - 1);
    return;
  }
  auto next = static_cast<long long>(*selected) + direction;
  if (next < 0 || next >= static_cast<long long>(hits.size()))
    selectedSettingsHit_.set(std::nullopt);
  else
    selectedSettingsHit_.set(static_cast<std::size_t>(next));
}

void FindController::openSelectedSettingsHit() {
  const auto& selected = selectedSettingsHit();
  if (!selected || *selected >= settingsHits().size()) return;
  SettingsEntry entry = settingsHits()[*selected];
  openSettingsEntry(entry);
}

void FindController::openSettingsEntry(const SettingsEntry& chosen) {
  if (!isSafePaneID(chosen.paneID)) return;
  // An English entry chosen while the pane speaks another language: look for what it shows.
  SettingsEntry entry = settingsSearch_.shownEntry(chosen);
  auto launch = workspace_.settingsPaneLaunch(entry.paneID);
  if (!launch || (launch->url.empty() && launch->arguments.empty())) return;
  std::string text = entry.searchText(query());
  followUpQuery_ = entry.revealButton ? std::optional<std::string>(text) : std::nullopt;

  isSettingQueryForSettings_ = true;
  setQuery(entry.revealButton ? *entry.revealButton : text);
  isSettingQueryForSettings_ = false;
  hidesSettingsHits_ = true;
  clearSettingsHits();
  settingsFocusDeadline_ = now() + paneFocusTime;
  settingsLaunch_ = *launch;
  settingsNodes_.clear();
  settingsControlPid_.reset();
  if (!launch->url.empty())
    workspace_.openURL(launch->url);
  else
    workspace_.spawn(launch->arguments);
  scheduleSettingsCheck(0);
}

void FindController::scheduleSettingsCheck(double elapsed) {
  std::int64_t token = session_;
  Liveness weak = liveness();
  mainQueue().asyncAfter(settingsCheckInterval, [this, weak, token, elapsed] {
    if (!weak.expired()) checkSettingsWindow(token, elapsed);
  });
}

std::vector<RunningApplication> FindController::settingsApplications() {
  if (!settingsLaunch_) return {};
  return workspace_.runningApplications(settingsLaunch_->bundleIdentifier);
}

std::optional<RunningApplication> FindController::settingsApplicationWithWindow(
    const std::vector<RunningApplication>& apps) {
  // Windows come frontmost first: of two dialogs of one program (XFCE starts one per launch), the
  // one just opened is in front.
  for (const auto& w : listVisibleWindows(windowServer_, workspace_.ownProcessIdentifier())) {
    if (!w.isOrdinary()) continue;
    auto app = std::find_if(apps.begin(), apps.end(),
                            [&](const RunningApplication& a) { return a.pid == w.pid; });
    if (app != apps.end()) return *app;
  }
  return std::nullopt;
}

void FindController::checkSettingsWindow(std::int64_t token, double elapsed) {
  if (token != session_) return;
  // Another display or session may run the same settings program: the one showing a window here
  // is ours.
  auto apps = settingsApplications();
  if (auto shown = settingsApplicationWithWindow(apps)) {
    workspace_.activate(*shown);
    settingsControlPid_ = shown->pid;
    findSettingsControl(shown->pid, token);
  } else if (elapsed < settingsWaitLimit) {
    scheduleSettingsCheck(elapsed + settingsCheckInterval);
    return;
  } else if (!apps.empty()) {
    workspace_.activate(apps.front());
  }
  Liveness weak = liveness();
  mainQueue().asyncAfter(returnToPanelDelay, [this, weak, token] {
    if (!weak.expired()) returnToPanel(token);
  });
}

void FindController::returnToPanel(std::int64_t token) {
  if (token != session_) return;
  workspace_.activateIgnoringOtherApps();
  panel().makeKeyAndOrderFront();
  if (isOpen()) requestScan();
}

void FindController::focusSettingsHit() {
  if (!settingsFocusDeadline_) return;
  if (now() > *settingsFocusDeadline_) {
    settingsFocusDeadline_.reset();
    return;
  }
  auto apps = settingsApplications();
  if (apps.empty()) return;
  const auto& list = matches();
  // GTK 4 gives the labels of pages it does not show an empty box: nothing there to see or to
  // scroll to, so such a hit is never the control to show. One on screen goes before one that
  // must be scrolled to.
  auto inSettings = [&](const Match& m) {
    return m.pid && !m.rect.isEmpty() &&
           std::any_of(apps.begin(), apps.end(),
                       [&](const RunningApplication& app) { return app.pid == *m.pid; });
  };
  auto it = std::find_if(list.begin(), list.end(),
                         [&](const Match& m) { return inSettings(m) && !m.isOffscreen; });
  if (it == list.end()) it = std::find_if(list.begin(), list.end(), inSettings);
  if (it == list.end()) {
    // The pane may still be building: look for its control again, in the process whose window is
    // in front now (a dialog opened again may be a new process in front of the first).
    if (!settingsControlPid_) return;
    if (auto shown = settingsApplicationWithWindow(apps)) settingsControlPid_ = shown->pid;
    findSettingsControl(*settingsControlPid_, session_);
    return;
  }
  // One that must be scrolled to may yet give way to one on screen in a later pass.
  if (!it->isOffscreen) settingsFocusDeadline_.reset();
  // Chosen once, even where a pass made the same hit current already: it is scrolled to, and kept.
  auto chosen = static_cast<std::size_t>(it - list.begin());
  if (currentIndex() != chosen || isCurrentDefault_) selectMatch(chosen);
}

void FindController::findSettingsControl(ProcessID pid, std::int64_t token) {
  FoldedQuery folded = foldQuery(query());
  if (folded.size() < shortestQuery || isSearchingSettingsControl_) return;
  isSearchingSettingsControl_ = true;
  AccessibilityReader& reader = reader_;
  DispatchQueue& main = mainQueue();
  Liveness weak = liveness();
  // Beside the walks rather than on the worker: a pane still starting may keep it for seconds,
  // and the search passes must not wait behind it.
  axQueue_->async([this, weak, token, pid, folded, &reader, &main] {
    auto node = reader.findSettingsControl(pid, folded);
    main.async([this, weak, token, node = std::move(node)]() mutable {
      if (weak.expired()) return;
      isSearchingSettingsControl_ = false;
      if (!node || token != session_ || !settingsFocusDeadline_) return;
      std::vector<AXNode> found{std::move(*node)};
      placeWindowRelativeNodes(
          found, found.front().pid,
          listVisibleWindows(windowServer_, workspace_.ownProcessIdentifier()));
      // Joined to the next scan's nodes, which come with the window list that shows the pane.
      settingsNodes_ = std::move(found);
    });
  });
}

void FindController::addSettingsNodes(std::vector<AXNode>& nodes) const {
  for (const auto& control : settingsNodes_)
    if (std::none_of(nodes.begin(), nodes.end(),
                     [&](const AXNode& n) { return n.element == control.element; }))
      nodes.push_back(control);
}

void FindController::followUpPress(const Match& current) {
  std::string text = *followUpQuery_;
  followUpQuery_.reset();
  isSettingQueryForSettings_ = true;
  setQuery(text);
  isSettingQueryForSettings_ = false;
  settingsFocusDeadline_ = now() + sheetFocusTime;

  std::int64_t token = session_;
  FoldedQuery folded = foldQuery(text);
  std::optional<ProcessID> pid = current.pid;
  AccessibilityReader& reader = reader_;
  DispatchQueue& main = mainQueue();
  Liveness weak = liveness();
  worker_->asyncAfter(sheetSearchDelay, [this, weak, token, folded, pid, &reader, &main] {
    if (pid) reader.revealInSettingsSheet(*pid, folded);
    main.async([this, weak, token] {
      if (!weak.expired() && token == session_) scheduleSettingsCheck(0);
    });
  });
}

}  // namespace tarvolen
