#include "shortcuts/GrabKeyCatcher.h"

#include "runtime/MainThread.h"

namespace tarvolen {

GrabKeyCatcher::GrabKeyCatcher(KeyboardGrab& grab, Runtime& runtime, KeyCatcherHandlers handlers)
    : grab_(grab), runtime_(runtime), handlers_(std::move(handlers)) {}

GrabKeyCatcher::~GrabKeyCatcher() {
  *self_ = nullptr;
  reset();
}

void GrabKeyCatcher::reset() {
  ++generation_;
  releaseKeyboard();
  if (holdsEscape_) grab_.releaseEscape();
  holdsEscape_ = false;
  caught_.clear();
  pressedWhileHeld_.clear();
  shortcutCode_.reset();
  state_ = State::stopped;
}

void GrabKeyCatcher::releaseKeyboard() {
  if (holdsKeyboard_) grab_.releaseKeyboard();
  holdsKeyboard_ = false;
}

void GrabKeyCatcher::shortcutPressed(std::uint32_t time, std::optional<std::uint32_t> nativeCode) {
  MainThread::check("GrabKeyCatcher::shortcutPressed");
  if (state_ != State::stopped) {
    // The press closes the session (or cancels the one about to open): give the keyboard back now.
    if (state_ == State::pending) {
      reset();
    } else {
      ++generation_;
      releaseKeyboard();
      caught_.clear();
      state_ = State::watching;
    }
    return;
  }
  state_ = State::pending;
  shortcutCode_ = nativeCode;
  holdsKeyboard_ = grab_.grabKeyboard(time);
  // The press's handler is queued before this check; when it did not start a session, nothing
  // else would give the keyboard back.
  std::weak_ptr<GrabKeyCatcher*> weak = self_;
  std::uint64_t generation = ++generation_;
  runtime_.mainQueue().async([weak, generation] {
    auto self = weak.lock();
    if (!self || !*self) return;
    GrabKeyCatcher& catcher = **self;
    if (catcher.generation_ == generation && catcher.state_ == State::pending) catcher.reset();
  });
}

void GrabKeyCatcher::start() {
  MainThread::check("GrabKeyCatcher::start");
  bool pressed = state_ == State::pending;
  if (!pressed) reset();
  std::uint64_t generation = ++generation_;
  if (!holdsKeyboard_) holdsKeyboard_ = grab_.grabKeyboard(0);
  grab_.grabEscape();
  holdsEscape_ = true;
  earlyDeadline_ = runtime_.now() + kEarlyWindow;
  sendsToFocus_ = false;
  if (!holdsKeyboard_) {
    caught_.clear();
    state_ = State::watching;
    return;
  }
  state_ = State::early;
  // The end of the window gives the keyboard back whatever else happens.
  std::weak_ptr<GrabKeyCatcher*> weak = self_;
  runtime_.mainQueue().asyncAfter(kEarlyWindow, [weak, generation] {
    auto self = weak.lock();
    if (!self || !*self) return;
    GrabKeyCatcher& catcher = **self;
    if (catcher.generation_ == generation && catcher.state_ == State::early)
      catcher.handOver(false);
  });
  pollFocus(generation);
}

void GrabKeyCatcher::stop() {
  MainThread::check("GrabKeyCatcher::stop");
  reset();
}

void GrabKeyCatcher::pollFocus(std::uint64_t generation) {
  if (generation_ != generation || state_ != State::early) return;
  if (runtime_.now() >= earlyDeadline_) {
    handOver(false);
    return;
  }
  if (handlers_.isFocused && handlers_.isFocused()) {
    handOver(true);
    return;
  }
  std::weak_ptr<GrabKeyCatcher*> weak = self_;
  runtime_.mainQueue().asyncAfter(kFocusPoll, [weak, generation] {
    if (auto self = weak.lock(); self && *self) (*self)->pollFocus(generation);
  });
}

void GrabKeyCatcher::handOver(bool focused) {
  ++generation_;
  std::vector<CaughtKey> keys = std::move(caught_);
  caught_.clear();
  // Sent while the keyboard is still ours, so that no key typed later overtakes them.
  sendsToFocus_ = focused && grab_.sendToFocus(keys);
  state_ = State::watching;
  releaseKeyboard();
  if (!sendsToFocus_) {
    for (const auto& key : keys) deliver(key);
    return;
  }
  // Keys typed meanwhile reach us late (caught) or straight in our window, possibly before the
  // sent ones: hold them all until the marker behind the sent keys is back.
  if (grab_.sendMarker()) {
    state_ = State::draining;
    armDrainLimit();
  }
}

void GrabKeyCatcher::armDrainLimit() {
  std::weak_ptr<GrabKeyCatcher*> weak = self_;
  std::uint64_t marker = ++marker_;
  runtime_.mainQueue().asyncAfter(kDrainLimit, [weak, marker] {
    auto self = weak.lock();
    if (!self || !*self) return;
    GrabKeyCatcher& catcher = **self;
    if (catcher.marker_ == marker && catcher.state_ == State::draining) catcher.endDraining();
  });
}

void GrabKeyCatcher::markerArrived() {
  MainThread::check("GrabKeyCatcher::markerArrived");
  if (state_ != State::draining) return;
  if (caught_.empty()) {
    state_ = State::watching;
    return;
  }
  drain();
}

void GrabKeyCatcher::drain() {
  std::vector<CaughtKey> keys = std::move(caught_);
  caught_.clear();
  if (!grab_.sendToFocus(keys)) {
    sendsToFocus_ = false;
    for (const auto& key : keys) deliver(key);
    state_ = State::watching;
    return;
  }
  if (grab_.sendMarker())
    armDrainLimit();
  else
    state_ = State::watching;
}

void GrabKeyCatcher::endDraining() {
  std::vector<CaughtKey> keys = std::move(caught_);
  caught_.clear();
  state_ = State::watching;
  for (const auto& key : keys) forward(key);
}

void GrabKeyCatcher::deliver(const CaughtKey& key) {
  if (key.isPress && key.event && handlers_.deliver) handlers_.deliver(*key.event);
}

void GrabKeyCatcher::forward(const CaughtKey& key) {
  if (sendsToFocus_ && grab_.sendToFocus({key})) return;
  deliver(key);
}

bool GrabKeyCatcher::handleKey(const CaughtKey& key) {
  MainThread::check("GrabKeyCatcher::handleKey");
  if (state_ == State::stopped) return false;
  if (key.event && key.event->keyCode == kKeyEscape) {
    // Closing changes windows and session state, which must not happen inside event handling.
    if (key.isPress && handlers_.escape) runtime_.mainQueue().async(handlers_.escape);
    return true;
  }
  if (key.isPress) {
    pressedWhileHeld_.insert(key.nativeCode);
  } else if (!pressedWhileHeld_.count(key.nativeCode)) {
    // Pressed before the grab: the shortcut's key went to nobody else, its modifiers did (an
    // application that never sees them go up acts as if they were still held).
    if (key.nativeCode != shortcutCode_) grab_.sendToFormerFocus({key});
    return true;
  }
  if (state_ == State::draining) {
    caught_.push_back(key);
    return true;
  }
  if (state_ == State::watching) {
    // Caught before the keyboard went back, reported only now.
    forward(key);
    return true;
  }
  caught_.push_back(key);
  return true;
}

}  // namespace tarvolen
