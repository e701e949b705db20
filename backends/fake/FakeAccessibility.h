#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Accessibility.h"
#include "runtime/Clock.h"

namespace tarvolen::fake {

class FakeAccessibility;

// One element of an in-memory accessibility tree. Built fluently in tests:
//   auto& win = app.addWindow(Rect(0, 0, 800, 600));
//   win.add("AXStaticText").value("Merhaba").frame(Rect(10, 10, 80, 20));
// Attributes set here are what the element answers; "AXChildren", "AXParent", "AXWindows" and
// "AXRows" follow the tree unless set or failed explicitly.
class FakeElement : public std::enable_shared_from_this<FakeElement> {
 public:
  using ActionEffect = std::function<void(FakeElement&)>;
  using WriteHandler = std::function<AXError(FakeElement&, const AXValue&)>;
  using BoundsHandler = std::function<AXValue(AXRange)>;

  FakeElement(FakeAccessibility& owner, ProcessID pid, std::string role);

  // A new last child with that role.
  FakeElement& add(const std::string& role);
  // A new window (role "AXWindow") of this application, listed in "AXWindows" and "AXChildren".
  FakeElement& addWindow(Rect frame);
  // A new row (role "AXRow") listed in "AXRows" and "AXChildren".
  FakeElement& addRow();
  // The vertical scroll bar (role "AXScrollBar", value 0), made on first use.
  FakeElement& verticalScrollBar();

  FakeElement& set(const std::string& attribute, AXValue value);
  FakeElement& unset(const std::string& attribute);
  FakeElement& title(std::string text) { return set(kAXTitleAttribute, std::move(text)); }
  FakeElement& value(AXValue v) { return set(kAXValueAttribute, std::move(v)); }
  FakeElement& description(std::string text) {
    return set(kAXDescriptionAttribute, std::move(text));
  }
  FakeElement& subrole(std::string s) { return set(kAXSubroleAttribute, std::move(s)); }
  FakeElement& frame(Rect r);
  FakeElement& minimized(bool m) { return set(kAXMinimizedAttribute, m); }
  FakeElement& contentSize(Size s) { return set(kAXContentSizeAttribute, s); }
  FakeElement& disclosing(bool d) { return set(kAXDisclosingAttribute, d); }

  // Every read and write of the attribute answers this error.
  FakeElement& fail(const std::string& attribute, AXError error = AXError::failure);
  // Every read or write of the attribute, or performing the action of that name, costs the
  // messaging time-out on the clock and answers "cannotComplete"; inside a several-attribute
  // request the whole request times out.
  FakeElement& timeOut(const std::string& attribute);
  // The several-attribute request fails as a whole (an empty list), costing nothing.
  FakeElement& failMultiple();

  // "AXBoundsForRange" answers this rectangle for exactly this range (other ranges: noValue)...
  FakeElement& boundsForRange(AXRange range, AXValue answer);
  // ...or whatever the handler answers for any range.
  FakeElement& boundsForRange(BoundsHandler handler);

  // The action is accepted with `result`; on success `effect` runs (moving frames, say).
  FakeElement& action(const std::string& name, AXError result = AXError::success,
                      ActionEffect effect = {});
  // Writes of the attribute go through the handler instead of being stored.
  FakeElement& onWrite(const std::string& attribute, WriteHandler handler);

  // The element goes away: every request to it answers "invalidUIElement".
  void destroy();

  AXElement handle();
  ProcessID pid() const { return pid_; }
  const std::string& role() const { return role_; }
  FakeElement* parent() const { return parent_; }
  const std::vector<std::shared_ptr<FakeElement>>& children() const { return children_; }
  // The stored value of an attribute, as a read would see it (without failures or costs).
  AXValue attribute(const std::string& name) const;

 private:
  friend class FakeAccessibility;
  FakeElement& adopt(std::shared_ptr<FakeElement> child);

  FakeAccessibility& owner_;
  ProcessID pid_;
  std::string role_;
  FakeElement* parent_ = nullptr;
  bool alive_ = true;
  bool failsMultiple_ = false;
  std::vector<std::shared_ptr<FakeElement>> children_;
  std::vector<FakeElement*> windows_;
  std::vector<FakeElement*> rows_;
  FakeElement* scrollBar_ = nullptr;
  std::map<std::string, AXValue> attributes_;
  std::map<std::string, AXError> failures_;
  std::set<std::string> timeOuts_;
  std::map<std::string, std::pair<AXError, ActionEffect>> actions_;
  std::map<std::string, WriteHandler> writeHandlers_;
  std::vector<std::pair<AXRange, AXValue>> bounds_;
  BoundsHandler boundsHandler_;
};

// An in-memory accessibility interface over trees of FakeElement. Every request, write and action
// is recorded; time-outs and the optional per-request cost are spent on the given clock. One
// thread.
class FakeAccessibility final : public Accessibility {
 public:
  // `seq` orders records of all three kinds.
  struct Read {
    std::size_t seq = 0;
    AXElement element;
    std::vector<std::string> attributes;  // one for single and parameterised reads
    std::optional<AXValue> parameter;
  };
  struct Write {
    std::size_t seq = 0;
    AXElement element;
    std::string attribute;
    AXValue value;
  };
  struct Action {
    std::size_t seq = 0;
    AXElement element;
    std::string action;
  };

  // Seconds a timed-out request costs when no messaging time-out was set.
  static constexpr double kDefaultMessagingTimeout = 6.0;

  explicit FakeAccessibility(Clock& clock);

  // The application element of a process (role "AXApplication"), made on first use.
  FakeElement& addApplication(ProcessID pid);

  // Virtual seconds every request costs, to exercise time budgets.
  void setRequestCost(double seconds) { requestCost_ = seconds; }
  void setTrusted(bool trusted) { trusted_ = trusted; }
  // Off by default in benchmarks only; tests keep it on.
  void setRecording(bool on) { recording_ = on; }

  const std::vector<Read>& reads() const { return reads_; }
  const std::vector<Write>& writes() const { return writes_; }
  const std::vector<Action>& actions() const { return actions_; }
  // Reads naming the attribute (single, several-attribute or parameterised).
  std::size_t readCount(const std::string& attribute) const;
  std::size_t requestCount() const { return requestCount_; }
  // Writes of the attribute, in order.
  std::vector<Write> writesOf(const std::string& attribute) const;
  // The time-out last set on an element, if any.
  std::optional<double> messagingTimeout(const AXElement& element) const;
  void clearRecords();

  AXElement applicationElement(ProcessID pid) override;
  std::optional<ProcessID> processID(const AXElement& element) override;
  AXError setMessagingTimeout(const AXElement& element, double seconds) override;
  AXValue copyAttribute(const AXElement& element, const std::string& attribute) override;
  std::vector<AXValue> copyAttributes(const AXElement& element,
                                      const std::vector<std::string>& attributes) override;
  AXValue copyParameterizedAttribute(const AXElement& element, const std::string& attribute,
                                     const AXValue& parameter) override;
  AXError setAttribute(const AXElement& element, const std::string& attribute,
                       const AXValue& value) override;
  AXError performAction(const AXElement& element, const std::string& action) override;
  bool isProcessTrusted(bool prompt) override;

 private:
  FakeElement* resolve(const AXElement& element) const;
  // The time-out of the element, else of its application, else the default.
  double timeoutFor(const FakeElement& element) const;
  // One attribute as a read sees it, without recording or cost.
  AXValue answer(FakeElement& element, const std::string& attribute, bool& timedOut);
  void spendRequest();
  // What a single request answers for a missing or dead element, a time-out (which costs the
  // messaging time-out) or an injected failure; nothing when the request goes ahead.
  std::optional<AXError> refusal(FakeElement* element, const std::string& name);

  Clock& clock_;
  std::map<ProcessID, std::shared_ptr<FakeElement>> applications_;
  std::map<const FakeElement*, double> timeouts_;
  double requestCost_ = 0;
  bool trusted_ = true;
  bool recording_ = true;
  std::size_t requestCount_ = 0;
  std::size_t nextSeq_ = 0;
  std::vector<Read> reads_;
  std::vector<Write> writes_;
  std::vector<Action> actions_;
};

}  // namespace tarvolen::fake
