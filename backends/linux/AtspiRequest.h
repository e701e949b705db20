#pragma once

#include <atspi/atspi-constants.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/linux/AtspiConnection.h"
#include "backends/linux/AtspiElement.h"
#include "backends/linux/AtspiSnapshots.h"
#include "platform/Accessibility.h"

namespace tarvolen::linux_backend {

struct VariantRelease {
  void operator()(GVariant* value) const;
};
using Variant = std::unique_ptr<GVariant, VariantRelease>;

// One request to one element: everything it reads is read at most once, and after the application
// stops answering the rest of the request fails at once instead of waiting for every attribute.
class AtspiRequest {
 public:
  // `cached` is the element's entry of a walk's snapshot: its structure, read in advance.
  AtspiRequest(const AtspiElement& element, AtspiConnection& connection,
               std::optional<AtspiSnapshotNode> cached = {});
  AtspiRequest(const AtspiRequest&) = delete;
  AtspiRequest& operator=(const AtspiRequest&) = delete;

  // Sends the calls that reading `attributes` needs all at once, so that the application answers
  // them back to back rather than one round trip each; the reads then take their replies.
  void prefetch(const std::vector<std::string>& attributes);
  AXValue read(const std::string& attribute);
  AXValue boundsForRange(const AXRange& range);
  AXError write(const std::string& attribute, const AXValue& value);
  AXError perform(const std::string& action);

 private:
  struct Extents {
    int x, y, width, height;
  };
  struct Range {
    double min, max, current;
  };

  struct Call {
    std::string key;
    const char* interface;
    const char* method;
    GVariant* parameters;
    const char* replyType;
  };
  // Sends `calls` at once and keeps their replies by key; a failed call keeps null.
  void send(const std::vector<Call>& calls);
  // A prefetched reply, taken out; false when there is none under `key`.
  bool takePrefetched(const std::string& key, Variant& reply);

  // One method call to the element, `replyType` a D-Bus signature; null on failure.
  Variant call(const char* interface, const char* method, GVariant* parameters = nullptr,
               const char* replyType = nullptr);
  // A property's value, unboxed; null on failure.
  Variant property(const char* interface, const char* name);
  std::optional<bool> callForBoolean(const char* interface, const char* method,
                                     GVariant* parameters = nullptr);
  // An object reference (so) of this application's process as an element.
  AXElement elementFrom(GVariant* reference) const;
  // A request to another element of the same application.
  AtspiRequest requestFor(const AXElement& element);

  std::optional<AtspiRole> role();
  std::optional<std::uint64_t> states();
  bool hasState(AtspiStateType state);
  bool isPassword() { return role() == ATSPI_ROLE_PASSWORD_TEXT; }
  bool hasInterface(const char* name);
  std::optional<Extents> extents();
  std::optional<std::vector<AXElement>> children();
  std::optional<std::string> text();
  std::optional<AXElement> verticalScrollBar();
  std::optional<double> number(const char* property);
  std::optional<Range> valueRange();
  AXError doAction(const std::vector<std::string>& names);

  // Attribute reads, one per attribute name.
  AXValue readRole();
  AXValue readTitle();
  AXValue readDescription();
  AXValue readName(bool title);
  AXValue readValue();
  AXValue readChildren();
  AXValue readWindows();
  AXValue readPosition();
  AXValue readSize();
  AXValue readMinimized();
  AXValue readParent();
  AXValue readVerticalScrollBar();
  AXValue readContentSize();
  AXValue readRows();
  AXValue readSelectedRows();
  AXValue readDisclosing();

  // Attribute writes and actions.
  AXError writeValue(const AXValue& value);
  AXError writeSelectedRows(const AXValue& value);
  AXError writeDisclosing(const AXValue& value);
  AXError scrollToVisible();

  const AtspiElement& element_;
  AtspiConnection& connection_;
  int timeoutMs_;
  std::optional<AtspiSnapshotNode> cached_;
  bool stalled_ = false;
  std::optional<std::optional<AtspiRole>> role_;
  std::optional<std::optional<std::uint64_t>> states_;
  std::optional<std::optional<Extents>> extents_;
  std::optional<std::vector<std::string>> interfaces_;
  std::map<std::string, Variant> prefetched_;
};

}  // namespace tarvolen::linux_backend
