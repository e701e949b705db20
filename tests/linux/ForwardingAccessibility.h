/*
 * Wraps an accessibility interface so that a test can act in the middle of a tree walk. Every call
 * goes straight to the wrapped object and its result comes back unchanged; the batch attribute
 * request alone first runs the test's callback. No state is kept between calls.
 */
#pragma once

#include <functional>

#include "platform/Accessibility.h"

namespace tarvolen::testing {

// Passes every request on to another accessibility interface, calling `beforeElementRequest` with
// the element before each request of several attributes (one per element in a walk).
class ForwardingAccessibility final : public Accessibility {
 public:
  explicit ForwardingAccessibility(Accessibility& inner,
                                   std::function<void(const AXElement&)> beforeElementRequest)
      : inner_(inner), before_(std::move(beforeElementRequest)) {}

  AXElement applicationElement(ProcessID pid) override { return inner_.applicationElement(pid); }
  std::optional<ProcessID> processID(const AXElement& e) override { return inner_.processID(e); }
  AXError setMessagingTimeout(const AXElement& e, double s) override {
    return inner_.setMessagingTimeout(e, s);
  }
  AXValue copyAttribute(const AXElement& e, const std::string& a) override {
    return inner_.copyAttribute(e, a);
  }
  std::vector<AXValue> copyAttributes(const AXElement& e,
                                      const std::vector<std::string>& a) override {
    // Runs synchronously on the caller's thread, so whatever the callback does has taken effect
    // before the wrapped interface is asked. It must hold a callable: an empty std::function
    // throws std::bad_function_call here.
    before_(e);
    return inner_.copyAttributes(e, a);
  }
  AXValue copyParameterizedAttribute(const AXElement& e, const std::string& a,
                                     const AXValue& p) override {
    return inner_.copyParameterizedAttribute(e, a, p);
  }
  AXError setAttribute(const AXElement& e, const std::string& a, const AXValue& v) override {
    return inner_.setAttribute(e, a, v);
  }
  AXError performAction(const AXElement& e, const std::string& a) override {
    return inner_.performAction(e, a);
  }
  bool isProcessTrusted(bool p) override { return inner_.isProcessTrusted(p); }

 private:
  // Held by reference, not owned: the wrapped interface must outlive this object.
  Accessibility& inner_;
  std::function<void(const AXElement&)> before_;
};

}  // namespace tarvolen::testing
