#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "accessibility/AXNode.h"
#include "platform/Accessibility.h"
#include "platform/EventMonitors.h"
#include "platform/KeyEvent.h"
#include "platform/MouseEvents.h"
#include "platform/Sound.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "recognition/OCRLine.h"
#include "runtime/Clock.h"
#include "runtime/DispatchQueue.h"
#include "runtime/Observable.h"
#include "runtime/Runtime.h"
#include "runtime/WorkItem.h"
#include "search/AccessibilityReader.h"
#include "search/FindPanelControl.h"
#include "search/HighlightDisplay.h"
#include "search/KeyCatcher.h"
#include "search/Match.h"
#include "search/ScreenReader.h"
#include "search/VisibleWindow.h"
#include "settingsindex/SettingsEntry.h"
#include "settingsindex/SettingsSearch.h"
#include "text/Folding.h"

namespace tarvolen {

class FindController;

// The copies a search pass works on, taken on the main thread.
struct SearchContext {
  std::vector<VisibleWindow> windows;
  FoldedQuery folded;
  std::shared_ptr<const std::vector<AXNode>> axNodes;
  std::shared_ptr<const std::vector<OCRLine>> ocrLines;
  bool wantsSuggestions = true;
  std::int64_t session = 0;
  TimePoint snapshotTime = distantPast;
};

// What a search pass hands back to the main thread.
struct SearchResult {
  std::int64_t session = 0;
  FoldedQuery folded;
  std::vector<SettingsEntry> suggestions;
  std::vector<Match> ordered;
  TimePoint snapshotTime = distantPast;
};

// The one search session of the process: query, gathered text, hits, current hit, settings
// suggestions, and the scans that keep them fresh. Everything but the worker half of a search pass
// runs on the main thread.
//
// Lifetime: queued background work reaches only the collaborators (which outlive the controller)
// and returns to the main thread through a liveness token, so a late result after the controller is
// gone does nothing. Long-held callbacks (scroll monitor, debounced work, key-catcher handlers)
// hold the same token weakly.
class FindController final : public ObservableObject {
 public:
  using PanelFactory = std::function<std::unique_ptr<FindPanelControl>(FindController&)>;

  struct Dependencies {
    Runtime& runtime;
    WindowServer& windowServer;
    Workspace& workspace;
    EventMonitors& eventMonitors;
    Accessibility& accessibility;
    MouseEvents& mouseEvents;
    Sound& sound;
    AccessibilityReader& accessibilityReader;
    ScreenReader& screenReader;
    SettingsSearch& settingsSearch;
    PanelFactory makePanel;
    std::unique_ptr<HighlightDisplay> overlay;
    KeyCatcherFactory makeKeyCatcher;
  };

  static constexpr double searchDebounce = 0.08;
  static constexpr double scrollQuietTime = 0.3;
  static constexpr int walkNodeBudget = 20000;
  static constexpr double walkTimeBudget = 0.8;
  static constexpr std::size_t suggestionLimit = 4;
  static constexpr std::size_t shortestQuery = 2;
  static constexpr double settingsCheckInterval = 0.15;
  static constexpr double settingsWaitLimit = 4.0;
  static constexpr double returnToPanelDelay = 0.25;
  static constexpr double paneFocusTime = 6.0;
  static constexpr double sheetFocusTime = 8.0;
  static constexpr double sheetSearchDelay = 0.6;
  static constexpr const char* settingsURLPrefix = "x-apple.systempreferences:";
  static constexpr const char* settingsBundleIdentifier = "com.apple.systempreferences";

  explicit FindController(Dependencies deps);
  ~FindController() override;

  // The process-wide controller, made on first use (see SharedInstance).
  static FindController& shared();
  static void configureShared(Dependencies deps);

  // Observable state.
  const std::string& query() const { return query_.get(); }
  const std::vector<Match>& matches() const { return matches_.get(); }
  const std::optional<std::size_t>& currentIndex() const { return currentIndex_.get(); }
  bool isScanning() const { return isScanning_.get(); }
  bool isOpen() const { return isOpen_.get(); }
  const std::vector<SettingsEntry>& settingsHits() const { return settingsHits_.get(); }
  const std::optional<std::size_t>& selectedSettingsHit() const {
    return selectedSettingsHit_.get();
  }

  // Ends any settings hand-off the user did not start, then searches shortly.
  void setQuery(std::string query);
  // Resizes the panel for the new count.
  void setSettingsHits(std::vector<SettingsEntry> hits);

  // Session.
  void open();
  void close();
  void handleEarlyKey(const KeyEvent& event);

  // Matching.
  void performSearch();
  static SearchResult computeMatches(const SearchContext& context, AccessibilityReader& reader,
                                     ScreenReader& screenReader, SettingsSearch& settings);
  static std::vector<Match> dropHiddenHits(const std::vector<Match>& hits,
                                           const std::vector<VisibleWindow>& windows);
  static std::vector<Match> mergeMatches(const std::vector<Match>& ax,
                                         const std::vector<Match>& ocr);
  static std::vector<Match> orderMatches(const std::vector<Match>& hits);
  void applySearchResult(const SearchResult& result);
  // Keeps the hit current now, read when the hits arrive: the user or the hand-off may have chosen
  // another while the pass ran.
  void applyMatches(std::vector<Match> hits, TimePoint snapshotTime);

  // Scanning.
  void scheduleSearch();
  void requestScan();
  void startScan();
  void applyTextNodes(std::int64_t token, std::vector<AXNode> nodes, TimePoint startTime,
                      std::vector<VisibleWindow> windows);
  void applyRecognisedLines(std::int64_t token, std::vector<OCRLine> lines, TimePoint startTime);
  void scanFinished(std::int64_t token);
  void refreshTick(std::int64_t token);
  void didScroll();
  void scrollSettled();

  // Navigation.
  void step(int direction);
  // `index` must be a valid index of matches().
  void selectMatch(std::size_t index);
  void pressCurrent();

  // Settings hand-off.
  void moveSettingsSelection(int direction);
  void openSelectedSettingsHit();
  void openSettingsEntry(const SettingsEntry& entry);
  void scheduleSettingsCheck(double elapsed);
  void checkSettingsWindow(std::int64_t token, double elapsed);
  void returnToPanel(std::int64_t token);
  void focusSettingsHit();
  // Looks for the query's control in the settings window found, beside the walks.
  void findSettingsControl(ProcessID pid, std::int64_t token);

  // Read-only views of the rest of the state, for the windows, the command line and tests.
  const std::vector<AXNode>& axNodes() const { return *axNodes_; }
  const std::vector<OCRLine>& ocrLines() const { return *ocrLines_; }
  const std::vector<VisibleWindow>& visibleWindows() const { return visibleWindows_; }
  std::int64_t session() const { return session_; }
  bool scanInFlight() const { return scanInFlight_; }
  bool scanRequested() const { return scanRequested_; }
  bool isSearchingSettingsControl() const { return isSearchingSettingsControl_; }
  bool replaceQueryOnType() const { return replaceQueryOnType_; }
  std::optional<AXElement> keepElement() const {
    return keepHit_ ? keepHit_->element : std::nullopt;
  }
  const std::optional<RunningApplication>& previousApp() const { return previousApp_; }
  const std::optional<TimePoint>& settingsFocusDeadline() const { return settingsFocusDeadline_; }
  const std::optional<std::string>& followUpQuery() const { return followUpQuery_; }
  bool hidesSettingsHits() const { return hidesSettingsHits_; }
  const std::optional<EventMonitors::Token>& scrollMonitor() const { return scrollMonitor_; }
  TimePoint lastScrollAt() const { return lastScrollAt_; }
  TimePoint axTakenAt() const { return axTakenAt_; }
  TimePoint ocrTakenAt() const { return ocrTakenAt_; }
  double refreshInterval() const { return refreshInterval_; }
  HighlightDisplay& overlay() { return *overlay_; }
  // Created on first use.
  FindPanelControl& panel();
  KeyCatcher& keyCatcher();

 private:
  using Liveness = std::weak_ptr<int>;
  Liveness liveness() const { return alive_; }
  TimePoint now() { return runtime_.now(); }
  DispatchQueue& mainQueue() { return runtime_.mainQueue(); }
  void clearSettingsHits();
  void followUpPress(const Match& current);
  // Adds the controls found in the settings window that a walk did not reach.
  void addSettingsNodes(std::vector<AXNode>& nodes) const;
  // The running processes of the settings program the last chosen pane opened in.
  std::vector<RunningApplication> settingsApplications();
  std::optional<RunningApplication> settingsApplicationWithWindow(
      const std::vector<RunningApplication>& apps);

  Runtime& runtime_;
  WindowServer& windowServer_;
  Workspace& workspace_;
  EventMonitors& eventMonitors_;
  Accessibility& accessibility_;
  MouseEvents& mouseEvents_;
  Sound& sound_;
  AccessibilityReader& reader_;
  ScreenReader& screenReader_;
  SettingsSearch& settingsSearch_;
  PanelFactory makePanel_;
  KeyCatcherFactory makeKeyCatcher_;

  Published<std::string> query_{*this, std::string()};
  Published<std::vector<Match>> matches_{*this, {}};
  Published<std::optional<std::size_t>> currentIndex_{*this, std::nullopt};
  Published<bool> isScanning_{*this, false};
  Published<bool> isOpen_{*this, false};
  Published<std::vector<SettingsEntry>> settingsHits_{*this, {}};
  Published<std::optional<std::size_t>> selectedSettingsHit_{*this, std::nullopt};

  std::unique_ptr<FindPanelControl> panel_;
  std::unique_ptr<KeyCatcher> keyCatcher_;
  bool replaceQueryOnType_ = false;
  std::unique_ptr<HighlightDisplay> overlay_;
  std::shared_ptr<DispatchQueue> worker_;
  std::shared_ptr<DispatchQueue> axQueue_;
  std::shared_ptr<const std::vector<AXNode>> axNodes_;
  std::shared_ptr<const std::vector<OCRLine>> ocrLines_;
  std::vector<VisibleWindow> visibleWindows_;
  std::shared_ptr<WorkItem> searchWork_;
  std::optional<EventMonitors::Token> scrollMonitor_;
  TimePoint lastScrollAt_ = distantPast;
  TimePoint axTakenAt_ = distantPast;
  TimePoint ocrTakenAt_ = distantPast;
  std::shared_ptr<WorkItem> scrollSettleWork_;
  // The periodic rescan's next step; every scan replaces it, so a session has one refresh chain.
  std::shared_ptr<WorkItem> refreshWork_;
  std::int64_t session_ = 0;
  bool scanInFlight_ = false;
  bool scanRequested_ = false;
  // The off-screen hit being revealed; keepElement is its element.
  std::optional<Match> keepHit_;
  // The current hit came first in a pass rather than being chosen (by the user or the hand-off);
  // such a hit gives way to one on screen once it is off screen itself.
  bool isCurrentDefault_ = false;
  std::optional<RunningApplication> previousApp_;
  std::optional<TimePoint> settingsFocusDeadline_;
  // How the last chosen entry's pane was opened: names the application the hand-off waits for.
  std::optional<SettingsPaneLaunch> settingsLaunch_;
  // Controls the hand-off found in the settings window; kept in every scan's nodes until the user
  // types or the session ends, since a walk cut short by its budget may not reach them.
  std::vector<AXNode> settingsNodes_;
  // The settings process whose window the hand-off found, where its control is looked for.
  std::optional<ProcessID> settingsControlPid_;
  bool isSearchingSettingsControl_ = false;
  std::optional<std::string> followUpQuery_;
  bool isSettingQueryForSettings_ = false;
  bool hidesSettingsHits_ = false;
  const double refreshInterval_ = 0.6;

  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace tarvolen
