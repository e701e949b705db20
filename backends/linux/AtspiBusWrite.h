#pragma once

#include <optional>
#include <string>

#include "backends/linux/AtspiCallBatch.h"
#include "backends/linux/AtspiElement.h"
#include "backends/linux/AtspiSnapshots.h"
#include "platform/Accessibility.h"

namespace tarvolen::linux_backend {

// Actions and attribute writes of one element, over our own connections like a walk's
// reads (see `AtspiBusRead`): libatspi's first contact with an application asks it for its whole
// structure, which kept a big GTK application busy for 25-30 s before a press or a reveal.
class AtspiBusWrite {
 public:
  // `route` is where the element's application is reached; `knownText` its text as the last walk
  // read it, when kept.
  AtspiBusWrite(const AtspiElement& element, AtspiRoute route, int timeoutMs,
                std::shared_ptr<const std::string> knownText);

  // The actions and attribute writes there are.
  static bool coversAction(const std::string& action);
  static bool coversWrite(const std::string& attribute);

  AXError perform(const std::string& action);
  AXError write(const std::string& attribute, const AXValue& value);
  // Whether the application let a call run into its time-out, or has gone.
  bool stalled() const { return stalled_; }

 private:
  // The element's role, states and interfaces, read once.
  const AtspiSnapshotNode* node();
  bool has(const char* interface);
  bool hasState(AtspiStateType state);
  // One call and its reply (null on any error).
  GVariant* call(const char* interface, const char* method, GVariant* parameters,
                 const char* replyType, const std::string* path = nullptr);
  // A method answering with one boolean: whether it answered true.
  bool callTrue(const char* interface, const char* method, GVariant* parameters);
  std::optional<double> number(const char* property);

  AXError doAction(std::initializer_list<const char*> names);
  AXError scrollToVisible();
  AXError writeValue(const AXValue& value);
  AXError writeSelectedTextRange(const AXValue& value);
  AXError writeSelectedRows(const AXValue& value);
  AXError writeDisclosing(const AXValue& value);

  const AtspiElement& element_;
  AtspiRoute route_;
  int timeoutMs_;
  std::shared_ptr<const std::string> knownText_;
  bool read_ = false;
  std::optional<AtspiSnapshotNode> node_;
  bool stalled_ = false;
};

}  // namespace tarvolen::linux_backend
