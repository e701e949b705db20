#pragma once

#include <atspi/atspi-constants.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "geometry/Geometry.h"

typedef struct _GDBusConnection GDBusConnection;

namespace tarvolen::linux_backend {

// What a walk reads live of an element (never in Cache.GetItems); read ahead for the children of
// an element the walk has just read.
struct AtspiLiveParts {
  bool extentsRead = false;
  std::optional<Rect> frame;
  // GTK's G_MININT extents: scrolled out of a list, with the row's size but no position.
  std::optional<Size> placelessSize;
  bool textRead = false;
  std::optional<std::string> text;
  bool numberRead = false;
  // A scroll bar's scrolled fraction, or the current value of another element with a value.
  std::optional<double> number;
};

// One element's structure as an application's Cache.GetItems reports it, or as a walk read it.
struct AtspiSnapshotNode {
  AtspiRole role = ATSPI_ROLE_INVALID;
  std::string name;
  std::string description;
  std::vector<std::string> interfaces;
  std::uint64_t states = 0;
  // Child paths by index; absent when the snapshot does not hold all of them.
  std::optional<std::vector<std::string>> children;
  // -1 when unknown.
  int childCount = -1;
  AtspiLiveParts live;
};

// The structure of one application by object path.
using AtspiSnapshot = std::unordered_map<std::string, AtspiSnapshotNode>;

// The structure of one application, read in one Cache.GetItems call when a walk starts (at its
// "AXWindows" read). GTK answers it from live widgets, so names and states are as fresh as a read
// of each element; only extents and text, which it does not carry, stay per-element calls.
//
// Each entry serves one request and is then gone, so a snapshot never answers past the walk that
// took it; a snapshot nobody asked for a while is dropped.
class AtspiSnapshots {
 public:
  // The element's entry, taken out of its application's snapshot.
  std::optional<AtspiSnapshotNode> take(const std::string& busName, const std::string& path);
  // Keeps an element read ahead of the walk's request for it.
  void put(const std::string& busName, const std::string& path, AtspiSnapshotNode node);
  // The children a walk's request listed, in the order the walk listed them: the order it goes on
  // to ask for them, breadth first. The walk's request for one reads the next ones with it.
  void keepSiblings(const std::string& busName, const std::vector<std::string>& children);
  // At most `n` of the elements listed after `path`: its next siblings, then the children of the
  // elements after its parent. Where each element holds one child (the label of each row of a
  // list), siblings alone would cost the walk a round trip per row.
  std::vector<std::string> listedAfter(const std::string& busName, const std::string& path,
                                       std::size_t n);
  // Drops what is left of the application's last snapshot.
  void forget(const std::string& busName);
  // One element request of a walk of the application, and the children it found.
  void countRequest(const std::string& busName);
  void countChildren(const std::string& busName, std::size_t children);
  // Whether the application's last walk saw its whole tree, and found it small. Only such an
  // application is asked for anything that makes its bridge build a cache of its whole tree (its
  // structure, its own bus address): GTK does that with a search per element that is linear in its
  // siblings, which took a container of 30,000 labels 30 s.
  bool isKnownSmall(const std::string& busName);
  // Whether the application may be asked for its own bus address: its last walk, whole or not,
  // met no container too big to list and not too many elements. The cache GTK then builds costs it
  // a search per element that is linear in its siblings only: 20,000 labels in rows of 100 took
  // it well under a second, one container of 30,000 labels 30 s.
  bool mayConnectDirectly(const std::string& busName);
  // A walk of the application starts: what is left of its last snapshot goes. True when the
  // application is to be asked for a new one: only once a walk has shown its tree to be small.
  // GTK builds the reply with a search per element that is linear in its siblings, so a big tree
  // keeps the application busy for seconds to minutes, long after our time-out, and every request
  // meanwhile fails.
  bool startWalk(const std::string& busName);
  // The texts a walk read, kept until the walk after the application's next one starts: the boxes
  // of its hits are asked for with offsets into these texts, which need not be read again for
  // each, also while the next walk runs.
  void keepText(const std::string& busName, const std::string& path, std::string text);
  std::shared_ptr<const std::string> keptText(const std::string& busName, const std::string& path);
  // A walk met a container too big to list: the application's tree is big, whatever the number
  // of elements the walk asked for.
  void noteLargeContainer(const std::string& busName);
  // Reads the application's structure (without any lock) and keeps it for the walk.
  void read(GDBusConnection* bus, const std::string& busName, int timeoutMs);

 private:
  struct Entry {
    AtspiSnapshot nodes;
    std::chrono::steady_clock::time_point lastUse;
  };
  std::mutex mutex_;
  std::map<std::string, Entry> byBusName_;
  using Texts = std::unordered_map<std::string, std::shared_ptr<const std::string>>;
  // The texts of the application's current walk, and of the one before.
  std::map<std::string, Texts> texts_, lastTexts_;
  // Applications that did not answer GetItems (no cache interface, or a tree too big for the
  // time-out) are walked element by element for a while rather than made to wait again.
  std::map<std::string, std::chrono::steady_clock::time_point> refusals_;
  bool isKnownSmallLocked(const std::string& busName);
  // Element requests of the walk in progress, and the size the last walk saw, by application.
  std::map<std::string, long> requests_;
  std::map<std::string, long> lastWalkRequests_;
  std::map<std::string, long> discovered_;
  std::map<std::string, long> lastDiscovered_;
  // The children the walk in progress listed, one list after another, and where each one is.
  struct Listed {
    std::vector<std::string> order;
    std::unordered_map<std::string, std::size_t> index;
  };
  std::map<std::string, Listed> listed_;
  // Applications with a container too big to list; never small again.
  std::set<std::string> large_;
};

// The structure of an application; absent when it does not answer GetItems in time (toolkits
// without the cache interface, or a reply too big for the time-out).
// An AT-SPI interface's name without "org.a11y.atspi." ("Text", "Component").
std::string shortInterfaceName(const char* name);

std::optional<AtspiSnapshot> readAtspiSnapshot(GDBusConnection* bus, const std::string& busName,
                                               int timeoutMs);

}  // namespace tarvolen::linux_backend
