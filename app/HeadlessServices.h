/*
 * Implements the session's interfaces with objects that do nothing, keep no state and answer at
 * once. runFind gives the controller the panel, overlay, key catcher and settings search, while
 * DesktopServices falls back to the three remaining classes when a text source is off or
 * unavailable. The session can thus run its usual course without testing for missing services.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Accessibility.h"
#include "search/AccessibilityReader.h"
#include "search/FindPanelControl.h"
#include "search/HighlightDisplay.h"
#include "search/KeyCatcher.h"
#include "search/ScreenReader.h"
#include "settingsindex/SettingsSearch.h"

namespace tarvolen::app {

// The stand-ins of `tarvolen find`, which runs a session without windows, keys or suggestions.

class HeadlessPanel final : public FindPanelControl {
 public:
  void show() override {}
  void orderOut() override {}
  void updateHeight(int) override {}
  void makeKeyAndOrderFront() override {}
  // No window exists that could take the keyboard, whatever makeKeyAndOrderFront() was asked to
  // do.
  bool isKeyWindow() override { return false; }
};

class HeadlessOverlay final : public HighlightDisplay {
 public:
  void update(const std::vector<Match>&, std::optional<std::size_t>) override {}
  void hide() override {}
};

class HeadlessKeyCatcher final : public KeyCatcher {
 public:
  void start() override {}
  void stop() override {}
};

class NoSettingsSearch final : public SettingsSearch {
 public:
  void warmUp() override {}
  std::vector<SettingsEntry> search(const FoldedQuery&, std::size_t) override { return {}; }
  // Hands back the entry it was given; search() supplies none of its own.
  SettingsEntry shownEntry(const SettingsEntry& entry) override { return entry; }
};

// Recognition switched off: every scan recognises nothing.
class NoScreenReader final : public ScreenReader {
 public:
  // The completion must be called even with nothing to recognise, as this void method has no other
  // way to report its end. It runs before the method returns, so a caller must be ready for it by
  // then. The other callback is not called.
  void recognizeScreens(UnreadParts, Lines, Lines completion) override { completion({}); }
  std::vector<Match> matchOCRLines(const FoldedQuery&, const std::vector<OCRLine>&) override {
    return {};
  }
};

// Accessibility switched off: no walks, nothing to press.
class NoAccessibilityReader final : public AccessibilityReader {
 public:
  // An empty list is an ordinary result, the same as that of a process without text.
  std::vector<AXNode> collectTextNodes(ProcessID, int, double) override { return {}; }
  std::vector<Match> matchTextNodes(const FoldedQuery&, const std::vector<AXNode>&) override {
    return {};
  }
  void scrollIntoView(const AXElement&) override {}
  void resetEnhancedInterfaces() override {}
  void revealInSettingsSheet(ProcessID, const FoldedQuery&) override {}
  std::optional<AXNode> findSettingsControl(ProcessID, const FoldedQuery&) override {
    return std::nullopt;
  }
};

class NoAccessibility final : public Accessibility {
 public:
  // Returns a default element instead of failing; the error comes when that element is used in one
  // of the calls below.
  AXElement applicationElement(ProcessID) override { return {}; }
  std::optional<ProcessID> processID(const AXElement&) override { return std::nullopt; }
  AXError setMessagingTimeout(const AXElement&, double) override { return AXError::apiDisabled; }
  // AXValue can carry an error in place of a value, so the caller finds the refusal in the result
  // itself.
  AXValue copyAttribute(const AXElement&, const std::string&) override {
    return AXError::apiDisabled;
  }
  std::vector<AXValue> copyAttributes(const AXElement&, const std::vector<std::string>&) override {
    // Empty whatever was asked for: two names give no entries, not two errors.
    return {};
  }
  AXValue copyParameterizedAttribute(const AXElement&, const std::string&,
                                     const AXValue&) override {
    return AXError::apiDisabled;
  }
  AXError setAttribute(const AXElement&, const std::string&, const AXValue&) override {
    return AXError::apiDisabled;
  }
  AXError performAction(const AXElement&, const std::string&) override {
    return AXError::apiDisabled;
  }
  // Refuses for both values of the argument.
  bool isProcessTrusted(bool) override { return false; }
};

}  // namespace tarvolen::app
