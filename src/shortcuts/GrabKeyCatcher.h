#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/KeyboardGrab.h"
#include "runtime/Runtime.h"
#include "search/KeyCatcher.h"

namespace tarvolen {

// The early key catcher for window systems without an event tap: the whole keyboard is grabbed from
// the shortcut press (or from `start`) until the panel has focus or the early window ends; the keys
// caught meanwhile are then sent on to the panel as typed, or, without focus, handed to `deliver`.
// Escape anywhere closes the session while it is open. Main thread.
class GrabKeyCatcher final : public KeyCatcher {
 public:
  static constexpr double kEarlyWindow = 1.5;
  static constexpr double kFocusPoll = 0.01;
  // A marker that never comes back (its window went away) stops the draining after this long.
  static constexpr double kDrainLimit = 0.5;

  enum class State {
    stopped,  // nothing held
    pending,  // the shortcut was pressed; the keyboard is held until `start` or the next turn
    early,    // a session is open and the keyboard is held
    // The keyboard went back after the caught keys were sent on: every key that reaches us now,
    // caught late or typed into our own window, waits for the marker so that none overtakes them.
    draining,
    watching,  // a session is open; only Escape is held
  };

  GrabKeyCatcher(KeyboardGrab& grab, Runtime& runtime, KeyCatcherHandlers handlers);
  // Gives back everything it holds.
  ~GrabKeyCatcher() override;
  GrabKeyCatcher(const GrabKeyCatcher&) = delete;
  GrabKeyCatcher& operator=(const GrabKeyCatcher&) = delete;

  void start() override;
  void stop() override;

  // The search shortcut was pressed (before its handler runs), at `time`, with the key
  // `nativeCode`.
  void shortcutPressed(std::uint32_t time, std::optional<std::uint32_t> nativeCode = std::nullopt);
  // A key reported to us because of a grab; false when it is none of ours.
  bool handleKey(const CaughtKey& key);
  // The marker sent behind the keys came back.
  void markerArrived();
  // Whether keys typed into our own windows are to be given to `handleKey` instead.
  bool holdsWindowKeys() const { return state_ == State::draining; }

  State state() const { return state_; }
  bool holdsKeyboard() const { return holdsKeyboard_; }

 private:
  void releaseKeyboard();
  // Sends the caught keys to the focused panel, or delivers them, and gives the keyboard back.
  void handOver(bool focused);
  void forward(const CaughtKey& key);
  // Sends the keys waiting behind the marker, and a new marker behind them.
  void drain();
  void endDraining();
  void armDrainLimit();
  void deliver(const CaughtKey& key);
  void pollFocus(std::uint64_t generation);
  void reset();

  KeyboardGrab& grab_;
  Runtime& runtime_;
  KeyCatcherHandlers handlers_;
  State state_ = State::stopped;
  bool holdsKeyboard_ = false;
  bool holdsEscape_ = false;
  bool sendsToFocus_ = false;  // how keys that arrive after the hand-over go on
  std::vector<CaughtKey> caught_;
  std::set<std::uint32_t> pressedWhileHeld_;  // keys whose press we took, by native code
  std::optional<std::uint32_t> shortcutCode_;
  TimePoint earlyDeadline_ = distantPast;
  // Timers of an earlier grab or session find a newer generation and do nothing.
  std::uint64_t generation_ = 0;
  std::uint64_t marker_ = 0;  // the marker last sent; its time limit finds a later one and stops
  std::shared_ptr<GrabKeyCatcher*> self_ = std::make_shared<GrabKeyCatcher*>(this);
};

}  // namespace tarvolen
