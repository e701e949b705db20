/*
 * Simulates an accessibility service over trees of in-memory nodes that answer with configured
 * values, errors and delays. The building methods fill a node's maps and return a node for
 * chaining. A read, write or action made through a handle is recorded, charged on the clock,
 * resolved back to its node, checked for a refusal and only then carried out, so refused requests
 * appear in the records too. The three kinds of record draw on one sequence counter, and simulated
 * time passes only through the shared clock.
 */
#include "backends/fake/FakeAccessibility.h"

#include <functional>

namespace tarvolen::fake {
namespace {

// Shares ownership of the node, so a handle keeps it in memory. Equality and hash both use the
// node's address: two handles made separately for one node are equal, while two nodes with the
// same attributes are not.
class FakeElementRef final : public AXElementRef {
 public:
  explicit FakeElementRef(std::shared_ptr<FakeElement> node) : node_(std::move(node)) {}
  bool equals(const AXElementRef& other) const override {
    auto* o = dynamic_cast<const FakeElementRef*>(&other);
    return o && o->node_ == node_;
  }
  std::size_t hash() const override { return std::hash<const void*>()(node_.get()); }
  FakeElement* node() const { return node_.get(); }

 private:
  std::shared_ptr<FakeElement> node_;
};

AXArray handles(const std::vector<FakeElement*>& elements) {
  AXArray out;
  out.reserve(elements.size());
  for (auto* e : elements) out.emplace_back(e->handle());
  return out;
}

}  // namespace

// The role is kept both in role_ and as an attribute; set() keeps the two in step.
FakeElement::FakeElement(FakeAccessibility& owner, ProcessID pid, std::string role)
    : owner_(owner), pid_(pid), role_(std::move(role)) {
  attributes_[kAXRoleAttribute] = role_;
}

// The parent owns the child and the child points back with a raw pointer, which avoids an
// ownership cycle. The returned reference survives growth of children_, since only the shared
// pointers move.
FakeElement& FakeElement::adopt(std::shared_ptr<FakeElement> child) {
  child->parent_ = this;
  children_.push_back(child);
  return *child;
}

FakeElement& FakeElement::add(const std::string& role) {
  return adopt(std::make_shared<FakeElement>(owner_, pid_, role));
}

// windows_ holds plain pointers; ownership lies with children_, where add() has put the window.
FakeElement& FakeElement::addWindow(Rect r) {
  auto& window = add(kAXWindowRole).frame(r);
  windows_.push_back(&window);
  return window;
}

FakeElement& FakeElement::addRow() {
  auto& row = add(kAXRowRole);
  rows_.push_back(&row);
  return row;
}

// Later calls return the same bar and leave its current value alone.
FakeElement& FakeElement::verticalScrollBar() {
  if (!scrollBar_) scrollBar_ = &add(kAXScrollBarRole).value(0.0);
  return *scrollBar_;
}

FakeElement& FakeElement::set(const std::string& attribute, AXValue v) {
  if (attribute == kAXRoleAttribute) {
    // A role that is not a string is stored as an attribute but leaves role_ unchanged. The copy
    // must come before the move below empties v.
    if (auto* s = v.string()) role_ = *s;
  }
  attributes_[attribute] = std::move(v);
  return *this;
}

// Removing an explicit "AXChildren" or similar uncovers the answer derived from the tree again.
FakeElement& FakeElement::unset(const std::string& attribute) {
  attributes_.erase(attribute);
  return *this;
}

FakeElement& FakeElement::frame(Rect r) {
  set(kAXPositionAttribute, r.origin);
  return set(kAXSizeAttribute, r.size);
}

FakeElement& FakeElement::fail(const std::string& attribute, AXError error) {
  failures_[attribute] = error;
  return *this;
}

FakeElement& FakeElement::timeOut(const std::string& attribute) {
  timeOuts_.insert(attribute);
  return *this;
}

FakeElement& FakeElement::failMultiple() {
  failsMultiple_ = true;
  return *this;
}

// Answers are searched in the order added, so for a repeated range the first one wins.
FakeElement& FakeElement::boundsForRange(AXRange range, AXValue answer) {
  bounds_.emplace_back(range, std::move(answer));
  return *this;
}

FakeElement& FakeElement::boundsForRange(BoundsHandler handler) {
  boundsHandler_ = std::move(handler);
  return *this;
}

FakeElement& FakeElement::action(const std::string& name, AXError result, ActionEffect effect) {
  actions_[name] = {result, std::move(effect)};
  return *this;
}

FakeElement& FakeElement::onWrite(const std::string& attribute, WriteHandler handler) {
  writeHandlers_[attribute] = std::move(handler);
  return *this;
}

// Marks this node alone: it stays in its parent's lists, and its descendants go on answering.
void FakeElement::destroy() { alive_ = false; }

// shared_from_this needs a node already owned by a shared_ptr, so nodes are created with
// make_shared.
AXElement FakeElement::handle() {
  return AXElement(std::make_shared<FakeElementRef>(shared_from_this()));
}

// Stored attributes win over those derived from the tree. An application without windows answers
// an empty list, whereas an element without rows answers noValue.
AXValue FakeElement::attribute(const std::string& name) const {
  if (auto it = attributes_.find(name); it != attributes_.end()) return it->second;
  if (name == kAXChildrenAttribute) {
    AXArray out;
    out.reserve(children_.size());
    for (auto& c : children_) out.emplace_back(c->handle());
    return out;
  }
  if (name == kAXParentAttribute && parent_) return parent_->handle();
  if (name == kAXWindowsAttribute && role_ == kAXApplicationRole) return handles(windows_);
  if (name == kAXRowsAttribute && !rows_.empty()) return handles(rows_);
  if (name == kAXVerticalScrollBarAttribute && scrollBar_) return scrollBar_->handle();
  return AXError::noValue;
}

FakeAccessibility::FakeAccessibility(Clock& clock) : clock_(clock) {}

// Also revives a destroyed application or the dead placeholder left by applicationElement. The
// node is reused, so handles given out earlier start working.
FakeElement& FakeAccessibility::addApplication(ProcessID pid) {
  auto& app = applications_[pid];
  if (!app) app = std::make_shared<FakeElement>(*this, pid, kAXApplicationRole);
  app->alive_ = true;
  return *app;
}

// Counts mentions, not requests: one request that names the attribute twice adds two.
std::size_t FakeAccessibility::readCount(const std::string& attribute) const {
  std::size_t n = 0;
  for (auto& r : reads_)
    for (auto& a : r.attributes)
      if (a == attribute) ++n;
  return n;
}

std::vector<FakeAccessibility::Write> FakeAccessibility::writesOf(
    const std::string& attribute) const {
  std::vector<Write> out;
  for (auto& w : writes_)
    if (w.attribute == attribute) out.push_back(w);
  return out;
}

// Reports only the element's own setting, without the fallbacks that timeoutFor applies.
std::optional<double> FakeAccessibility::messagingTimeout(const AXElement& element) const {
  auto* e = resolve(element);
  if (!e) return std::nullopt;
  if (auto it = timeouts_.find(e); it != timeouts_.end()) return it->second;
  return std::nullopt;
}

// nextSeq_ is not reset, so later records still sort after any copied out before. Time-outs and
// the trees stay as well.
void FakeAccessibility::clearRecords() {
  reads_.clear();
  writes_.clear();
  actions_.clear();
  requestCount_ = 0;
}

FakeElement* FakeAccessibility::resolve(const AXElement& element) const {
  auto* ref = element.as<FakeElementRef>();
  return ref ? ref->node() : nullptr;
}

// With 0.5 set on the application and 2 on one of its buttons, the button waits 2 and its siblings
// 0.5; with neither set, each waits 6.
double FakeAccessibility::timeoutFor(const FakeElement& element) const {
  if (auto it = timeouts_.find(&element); it != timeouts_.end()) return it->second;
  if (auto app = applications_.find(element.pid_); app != applications_.end()) {
    if (auto it = timeouts_.find(app->second.get()); it != timeouts_.end()) return it->second;
  }
  return kDefaultMessagingTimeout;
}

// The cost comes on top of a time-out: a cost of 0.1 and a time-out of 6 add up to 6.1 seconds.
void FakeAccessibility::spendRequest() {
  ++requestCount_;
  if (requestCost_ > 0) clock_.sleep(requestCost_);
}

// Only sets timedOut to true, so the caller must start it at false. The sleep is left to
// copyAttributes, which charges it once for the whole request.
AXValue FakeAccessibility::answer(FakeElement& element, const std::string& attribute,
                                  bool& timedOut) {
  if (element.timeOuts_.count(attribute)) {
    timedOut = true;
    return AXError::cannotComplete;
  }
  if (auto it = element.failures_.find(attribute); it != element.failures_.end()) return it->second;
  return element.attribute(attribute);
}

// The null test must precede the first dereference. A time-out takes precedence over a failure
// configured for the same name, and names cover attributes and actions alike.
std::optional<AXError> FakeAccessibility::refusal(FakeElement* element, const std::string& name) {
  if (!element) return AXError::illegalArgument;
  if (!element->alive_) return AXError::invalidUIElement;
  if (element->timeOuts_.count(name)) {
    clock_.sleep(timeoutFor(*element));
    return AXError::cannotComplete;
  }
  if (auto it = element->failures_.find(name); it != element->failures_.end()) return it->second;
  return std::nullopt;
}

AXElement FakeAccessibility::applicationElement(ProcessID pid) {
  auto& app = applications_[pid];
  if (!app) {
    // A process that does not exist still gets an element; its requests fail.
    app = std::make_shared<FakeElement>(*this, pid, kAXApplicationRole);
    app->alive_ = false;
  }
  return app->handle();
}

std::optional<ProcessID> FakeAccessibility::processID(const AXElement& element) {
  auto* e = resolve(element);
  if (!e || !e->alive_) return std::nullopt;
  return e->pid_;
}

// Zero removes the element's own setting, which brings back the application's or the default. Dead
// elements are accepted.
AXError FakeAccessibility::setMessagingTimeout(const AXElement& element, double seconds) {
  auto* e = resolve(element);
  if (!e || seconds < 0) return AXError::illegalArgument;
  if (seconds == 0)
    timeouts_.erase(e);
  else
    timeouts_[e] = seconds;
  return AXError::success;
}

AXValue FakeAccessibility::copyAttribute(const AXElement& element, const std::string& attribute) {
  if (recording_) reads_.push_back({nextSeq_++, element, {attribute}, std::nullopt});
  spendRequest();
  auto* e = resolve(element);
  if (auto refused = refusal(e, attribute)) return *refused;
  return e->attribute(attribute);
}

std::vector<AXValue> FakeAccessibility::copyAttributes(const AXElement& element,
                                                       const std::vector<std::string>& attributes) {
  if (recording_) reads_.push_back({nextSeq_++, element, attributes, std::nullopt});
  spendRequest();
  auto* e = resolve(element);
  // An empty list means the whole request failed; otherwise the values match the requested names
  // by position, with errors such as noValue filling their own slots.
  if (!e || !e->alive_ || e->failsMultiple_) return {};
  std::vector<AXValue> out;
  out.reserve(attributes.size());
  for (auto& a : attributes) {
    bool timedOut = false;
    out.push_back(answer(*e, a, timedOut));
    // Returning at the first time-out drops the values gathered so far and charges one time-out
    // even if several attributes would time out.
    if (timedOut) {
      clock_.sleep(timeoutFor(*e));
      return {};
    }
  }
  return out;
}

AXValue FakeAccessibility::copyParameterizedAttribute(const AXElement& element,
                                                      const std::string& attribute,
                                                      const AXValue& parameter) {
  if (recording_) reads_.push_back({nextSeq_++, element, {attribute}, parameter});
  spendRequest();
  auto* e = resolve(element);
  // Comes before the check for a supported name, so configured failures and time-outs apply to any
  // parameterised attribute.
  if (auto refused = refusal(e, attribute)) return *refused;
  if (attribute != kAXBoundsForRangeParameterizedAttribute)
    return AXError::parameterizedAttributeUnsupported;
  auto* range = parameter.range();
  if (!range) return AXError::illegalArgument;
  if (e->boundsHandler_) return e->boundsHandler_(*range);
  for (auto& [r, v] : e->bounds_)
    if (r == *range) return v;
  return AXError::noValue;
}

AXError FakeAccessibility::setAttribute(const AXElement& element, const std::string& attribute,
                                        const AXValue& value) {
  if (recording_) writes_.push_back({nextSeq_++, element, attribute, value});
  spendRequest();
  auto* e = resolve(element);
  if (auto refused = refusal(e, attribute)) return *refused;
  // A handler's result is returned as it is, and the value is stored only if the handler does so
  // itself.
  if (auto it = e->writeHandlers_.find(attribute); it != e->writeHandlers_.end())
    return it->second(*e, value);
  e->set(attribute, value);
  return AXError::success;
}

AXError FakeAccessibility::performAction(const AXElement& element, const std::string& action) {
  if (recording_) actions_.push_back({nextSeq_++, element, action});
  spendRequest();
  auto* e = resolve(element);
  if (auto refused = refusal(e, action)) return *refused;
  auto it = e->actions_.find(action);
  if (it == e->actions_.end()) return AXError::actionUnsupported;
  // Copies the entry, so an effect that redefines this same action does not destroy the function
  // while it runs.
  auto [result, effect] = it->second;
  if (result == AXError::success && effect) effect(*e);
  return result;
}

bool FakeAccessibility::isProcessTrusted(bool) { return trusted_; }

}  // namespace tarvolen::fake
