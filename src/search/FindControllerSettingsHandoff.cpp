#include <algorithm>

#include "search/FindController.h"

namespace tarvolen {

namespace {

// Pane identifiers are bundle identifiers: only non-empty runs of URL-unreserved characters are
// appended to the settings URL, so an identifier can never add a query, a path or another scheme.
bool isURLSafePaneID(const std::string& paneID) {
  if (paneID.empty()) return false;
  return std::all_of(paneID.begin(), paneID.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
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

void FindController::openSettingsEntry(const SettingsEntry& entry) {
  if (!isURLSafePaneID(entry.paneID)) return;
  std::string url = std::string(settingsURLPrefix) + entry.paneID;
  std::string text = entry.searchText(query());
  followUpQuery_ = entry.revealButton ? std::optional<std::string>(text) : std::nullopt;

  isSettingQueryForSettings_ = true;
  setQuery(entry.revealButton ? *entry.revealButton : text);
  isSettingQueryForSettings_ = false;
  hidesSettingsHits_ = true;
  clearSettingsHits();
  settingsFocusDeadline_ = now() + paneFocusTime;
  workspace_.openURL(url);
  scheduleSettingsCheck(0);
}

void FindController::scheduleSettingsCheck(double elapsed) {
  std::int64_t token = session_;
  Liveness weak = liveness();
  mainQueue().asyncAfter(settingsCheckInterval, [this, weak, token, elapsed] {
    if (!weak.expired()) checkSettingsWindow(token, elapsed);
  });
}

std::optional<RunningApplication> FindController::settingsApplication() {
  auto apps = workspace_.runningApplications(settingsBundleIdentifier);
  if (apps.empty()) return std::nullopt;
  return apps.front();
}

bool FindController::isSettingsWindowShown(const RunningApplication& app) {
  auto windows = listVisibleWindows(windowServer_, workspace_.ownProcessIdentifier());
  return std::any_of(windows.begin(), windows.end(),
                     [&](const VisibleWindow& w) { return w.isOrdinary() && w.pid == app.pid; });
}

void FindController::checkSettingsWindow(std::int64_t token, double elapsed) {
  if (token != session_) return;
  auto app = settingsApplication();
  if (app && isSettingsWindowShown(*app)) {
    workspace_.activate(*app);
  } else if (elapsed < settingsWaitLimit) {
    scheduleSettingsCheck(elapsed + settingsCheckInterval);
    return;
  } else if (app) {
    workspace_.activate(*app);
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
  auto app = settingsApplication();
  if (!app) return;
  const auto& list = matches();
  auto it = std::find_if(list.begin(), list.end(),
                         [&](const Match& m) { return m.pid && *m.pid == app->pid; });
  if (it == list.end()) return;
  settingsFocusDeadline_.reset();
  selectMatch(static_cast<std::size_t>(it - list.begin()));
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
