#pragma once

#include <optional>
#include <string>
#include <vector>

#include "backends/linux/AtspiCallBatch.h"
#include "backends/linux/AtspiSnapshots.h"

namespace tarvolen::linux_backend {

// A container with more children than this is not listed whole: GTK finds each child by walking
// its siblings, so listing a big box takes the application longer than a walk's budget.
constexpr int kLargeContainer = 1000;

// What a request needs of an element besides its structure.
struct AtspiWants {
  bool frame = false;
  bool text = false;
  bool children = false;
};

// One element to read, with what is known of it already.
struct AtspiFillItem {
  std::string path;
  std::optional<AtspiSnapshotNode> node;
};

// Reads what `wants` asks for that the items do not hold yet, the calls of every item at once:
// structure and extents in one round trip, then what depends on the structure (a text only once
// the element is known not to be a password field, a value, the child list) in a second. Items
// that did not answer are left without a node. False when a call ran into the time-out.
bool fillNodes(const AtspiRoute& route, std::vector<AtspiFillItem>& items, AtspiWants wants,
               int timeoutMs);

bool hasInterface(const AtspiSnapshotNode& node, const char* name);
// Whether the element's text may be read: it has one and is no password field.
bool isTextReadable(const AtspiSnapshotNode& node);
// Whether the element's value is a number rather than its text (a scroll bar, a slider).
bool hasNumberValue(const AtspiSnapshotNode& node);

}  // namespace tarvolen::linux_backend
