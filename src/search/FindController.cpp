/*
 * Runs the session around the search: it wires up the collaborators, opens and closes a session,
 * and turns key events from the key catcher into steps or query edits. Edits pass through
 * setQuery, which schedules the search. Opening and closing both advance the session number, so a
 * search result still on its way from an earlier session is recognised and dropped.
 */
#include "search/FindController.h"

#include <unicode/uchar.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "runtime/MainThread.h"
#include "runtime/SharedInstance.h"
#include "text/CharacterScanner.h"

namespace tarvolen {

namespace {

bool isControl(char32_t c) {
  auto type = u_charType(static_cast<UChar32>(c));
  return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
}

// Arrow and function keys arrive as scalars from U+F700 up; they are not text.
// Malformed bytes are not text either.
std::string typedText(const std::optional<std::string>& characters) {
  std::string kept;
  if (!characters) return kept;
  const std::string& text = *characters;
  for (std::size_t i = 0; i < text.size();) {
    DecodedCodePoint c = decodeUtf8(text, i);
    if (c.valid && c.codePoint < 0xF700 && !isControl(c.codePoint)) kept.append(text, i, c.length);
    // The loop advances only by this length, so the decoder must report at least one byte even for
    // malformed input.
    i += c.length;
  }
  return kept;
}

}  // namespace

// The node and line lists start empty but not null, because axNodes() and ocrLines() dereference
// them unchecked.
FindController::FindController(Dependencies deps)
    : runtime_(deps.runtime),
      windowServer_(deps.windowServer),
      workspace_(deps.workspace),
      eventMonitors_(deps.eventMonitors),
      accessibility_(deps.accessibility),
      mouseEvents_(deps.mouseEvents),
      sound_(deps.sound),
      reader_(deps.accessibilityReader),
      screenReader_(deps.screenReader),
      settingsSearch_(deps.settingsSearch),
      makePanel_(std::move(deps.makePanel)),
      makeKeyCatcher_(std::move(deps.makeKeyCatcher)),
      overlay_(std::move(deps.overlay)),
      worker_(runtime_.makeSerialQueue("Tarvolen.search", QualityOfService::userInitiated)),
      axQueue_(runtime_.makeConcurrentQueue("Tarvolen.ax", QualityOfService::userInitiated)),
      axNodes_(std::make_shared<const std::vector<AXNode>>()),
      ocrLines_(std::make_shared<const std::vector<OCRLine>>()) {
  // Tests the members, since the parts of deps have been moved out by now. Later calls use all
  // three without a null check.
  if (!overlay_ || !makePanel_ || !makeKeyCatcher_) {
    std::fprintf(stderr, "Tarvolen: FindController needs an overlay, a panel and a key catcher\n");
    std::abort();
  }
}

FindController::~FindController() {
  // A cancelled item that a queue still holds skips its body when performed.
  if (searchWork_) searchWork_->cancel();
  if (scrollSettleWork_) scrollSettleWork_->cancel();
  if (refreshWork_) refreshWork_->cancel();
  if (scrollMonitor_) eventMonitors_.removeMonitor(*scrollMonitor_);
}

FindController& FindController::shared() { return SharedInstance<FindController>::get(); }

void FindController::configureShared(Dependencies deps) {
  // The recipe must be copyable; the dependencies hold move-only parts.
  auto held = std::make_shared<Dependencies>(std::move(deps));
  // The recipe moves the dependencies out, so it can build one controller; a second run would find
  // a null overlay and abort.
  SharedInstance<FindController>::configure(
      [held] { return new FindController(std::move(*held)); });
}

FindPanelControl& FindController::panel() {
  if (!panel_) panel_ = makePanel_(*this);
  return *panel_;
}

KeyCatcher& FindController::keyCatcher() {
  if (!keyCatcher_) {
    Liveness weak = liveness();
    KeyCatcherHandlers handlers;
    // The token is tested first, so a handler that outlives the controller stops before touching a
    // member.
    handlers.isFocused = [this, weak] {
      return !weak.expired() && workspace_.isActive() && panel().isKeyWindow();
    };
    handlers.deliver = [this, weak](const KeyEvent& event) {
      if (!weak.expired()) handleEarlyKey(event);
    };
    handlers.escape = [this, weak] {
      if (!weak.expired() && isOpen()) close();
    };
    keyCatcher_ = makeKeyCatcher_(std::move(handlers));
  }
  return *keyCatcher_;
}

void FindController::setQuery(std::string query) {
  query_.set(std::move(query));
  if (!isSettingQueryForSettings_) {
    hidesSettingsHits_ = false;
    followUpQuery_.reset();
    settingsNodes_.clear();
  }
  scheduleSearch();
}

void FindController::setSettingsHits(std::vector<SettingsEntry> hits) {
  // Counted before the move below takes the contents away.
  auto count = static_cast<int>(hits.size());
  settingsHits_.set(std::move(hits));
  panel().updateHeight(count);
}

void FindController::clearSettingsHits() {
  // Going through setSettingsHits also resizes the panel for zero entries.
  setSettingsHits({});
  selectedSettingsHit_.set(std::nullopt);
}

void FindController::open() {
  ++session_;
  isOpen_.set(true);
  isScanning_.set(true);
  settingsSearch_.warmUp();
  // Fresh lists instead of cleared ones: a search pass still on the worker may share the old ones.
  axNodes_ = std::make_shared<const std::vector<AXNode>>();
  ocrLines_ = std::make_shared<const std::vector<OCRLine>>();
  axTakenAt_ = distantPast;
  ocrTakenAt_ = distantPast;
  // A scroll of an earlier session would keep this one's boxes hidden until its recognition ends.
  lastScrollAt_ = distantPast;
  if (scrollSettleWork_) scrollSettleWork_->cancel();

  // Our own settings window in front: keep the application remembered before it.
  auto front = workspace_.frontmostApplication();
  // Read before the activation below, which would put this application in front.
  if (!front || front->pid != workspace_.ownProcessIdentifier()) previousApp_ = front;

  // The old query stays until the first edit: over "abc", typing x gives "x", then y gives "xy".
  replaceQueryOnType_ = true;
  keyCatcher().start();
  workspace_.activateIgnoringOtherApps();
  panel().show();
  if (isOpen()) requestScan();

  // A second open without a close would otherwise leave two monitors reporting each scroll.
  if (scrollMonitor_) eventMonitors_.removeMonitor(*scrollMonitor_);
  Liveness weak = liveness();
  scrollMonitor_ = eventMonitors_.addGlobalScrollMonitor([this, weak] {
    MainThread::check("the scroll monitor");
    if (!weak.expired()) didScroll();
  });
}

void FindController::close() {
  ++session_;
  isOpen_.set(false);
  // A scan asked for in this session is not owed to the next one.
  scanRequested_ = false;
  if (refreshWork_) refreshWork_->cancel();
  panel().orderOut();
  keyCatcher().stop();
  AccessibilityReader& reader = reader_;
  // The worker is serial, so the reset starts after the search passes already queued.
  worker_->async([&reader] { reader.resetEnhancedInterfaces(); });
  if (previousApp_) {
    workspace_.activate(*previousApp_);
    previousApp_.reset();
  }
  overlay_->hide();
  if (scrollMonitor_) {
    eventMonitors_.removeMonitor(*scrollMonitor_);
    scrollMonitor_.reset();
  }
  matches_.set({});
  currentIndex_.set(std::nullopt);
  clearSettingsHits();
  settingsFocusDeadline_.reset();
  followUpQuery_.reset();
  settingsNodes_.clear();
}

void FindController::handleEarlyKey(const KeyEvent& event) {
  switch (event.keyCode) {
    case kKeyReturn:
    case kKeyKeypadEnter:
      step(+1);
      break;
    case kKeyEscape:
      close();
      break;
    case kKeyDelete:
      if (replaceQueryOnType_) {
        setQuery(std::string());
      } else if (!query().empty()) {
        auto characters = characterRanges(query());
        // Cuts at the start of the last character, not the last byte: "né" with a two-byte é is
        // three bytes long, and cutting at offset 1 leaves "n".
        setQuery(characters.empty() ? std::string() : query().substr(0, characters.back().begin));
      }
      break;
    default: {
      std::string kept = typedText(event.characters);
      // Returning instead of breaking keeps replaceQueryOnType_ set, so an arrow key or a command
      // shortcut does not use up the replacement of the old query.
      if (kept.empty() || (event.modifierFlags & (kModifierCommand | kModifierControl)) != 0)
        return;
      setQuery(replaceQueryOnType_ ? kept : query() + kept);
      break;
    }
  }
  replaceQueryOnType_ = false;
}

}  // namespace tarvolen
