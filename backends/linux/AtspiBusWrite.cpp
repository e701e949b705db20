/*
 * Turns AX-style actions and attribute writes into AT-SPI method calls on one element and maps the
 * outcome to an AXError. perform and write pick a handler by name; the handler checks the
 * element's interfaces or states through node, which reads them at most once, before it sends its
 * requests through call. The handlers share stalled_: once a time-out or a vanished application
 * has set it, further calls return null at once, and a failed check is reported as cannotComplete
 * instead of as unsupported. Replies handed back by call are owned by the caller, who must unref
 * them.
 */
#include "backends/linux/AtspiBusWrite.h"

#include <atspi/atspi-constants.h>
#include <gio/gio.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "backends/linux/AtspiBusFill.h"
#include "backends/linux/AtspiRequest.h"

namespace tarvolen::linux_backend {

namespace {

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

// Lets action names be matched whatever their case. The lambda takes unsigned char because
// std::tolower is undefined for negative char values, which UTF-8 bytes can give.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

AtspiBusWrite::AtspiBusWrite(const AtspiElement& element, AtspiRoute route, int timeoutMs,
                             std::shared_ptr<const std::string> knownText)
    : element_(element),
      route_(std::move(route)),
      timeoutMs_(timeoutMs),
      knownText_(std::move(knownText)) {}

bool AtspiBusWrite::coversAction(const std::string& action) {
  return action == "AXPress" || action == "AXScrollToVisible";
}

bool AtspiBusWrite::coversWrite(const std::string& attribute) {
  return attribute == "AXValue" || attribute == "AXSelectedTextRange" ||
         attribute == "AXSelectedRows" || attribute == "AXDisclosing";
}

// Null when the element could not be read. read_ is set before the attempt, so a failed read is
// not repeated, and an object that has already stalled does not try at all. The states are those
// of that one read and do not follow changes made by later calls.
const AtspiSnapshotNode* AtspiBusWrite::node() {
  if (!read_ && !stalled_) {
    read_ = true;
    std::vector<AtspiFillItem> items{{element_.path(), std::nullopt}};
    stalled_ = !fillNodes(route_, items, AtspiWants{}, timeoutMs_);
    node_ = std::move(items[0].node);
  }
  return node_ ? &*node_ : nullptr;
}

bool AtspiBusWrite::has(const char* interface) {
  const AtspiSnapshotNode* n = node();
  return n && hasInterface(*n, interface);
}

// States are a bit mask indexed by the enum value: state 3 is tested as (states >> 3) & 1. An
// unread element has no state.
bool AtspiBusWrite::hasState(AtspiStateType state) {
  const AtspiSnapshotNode* n = node();
  return n && ((n->states >> state) & 1);
}

GVariant* AtspiBusWrite::call(const char* interface, const char* method, GVariant* parameters,
                              const char* replyType, const std::string* path) {
  // Parameters usually arrive as a floating GVariant that the callee consumes. When no call is
  // made they still have to be sunk and released here, or they would leak.
  if (stalled_) {
    if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
    return nullptr;
  }
  return AtspiCallBatch::callOne(route_, timeoutMs_, path ? *path : element_.path(), interface,
                                 method, parameters, replyType, stalled_);
}

// False covers both a refusal and a missing answer; callers that must tell them apart look at
// stalled_ afterwards.
bool AtspiBusWrite::callTrue(const char* interface, const char* method, GVariant* parameters) {
  GVariant* reply = call(interface, method, parameters, "(b)");
  if (!reply) return false;
  gboolean done = FALSE;
  g_variant_get(reply, "(b)", &done);
  g_variant_unref(reply);
  return done;
}

std::optional<double> AtspiBusWrite::number(const char* property) {
  GVariant* reply =
      call(kProperties, "Get", g_variant_new("(ss)", "org.a11y.atspi.Value", property), "(v)");
  // Null-tolerant, so a failed call and a property that is not a double both end as nullopt. The
  // returned value holds its own reference, so the reply can be dropped first.
  GVariant* value = AtspiCallBatch::propertyValue(reply, "d");
  if (reply) g_variant_unref(reply);
  if (!value) return std::nullopt;
  double result = g_variant_get_double(value);
  g_variant_unref(value);
  return result;
}

AXError AtspiBusWrite::perform(const std::string& action) {
  if (action == "AXPress") return doAction({"press", "click", "activate", "jump"});
  if (action == "AXScrollToVisible") return scrollToVisible();
  return AXError::actionUnsupported;
}

// The order of names is the preference, not the order in which the application lists its actions.
// With {"press", "click"} wanted and "Click", "Press" offered, "press" wins and DoAction gets
// index 1. Only the first match is tried; if it fails, the remaining names are not.
AXError AtspiBusWrite::doAction(std::initializer_list<const char*> names) {
  if (!has("Action")) return stalled_ ? AXError::cannotComplete : AXError::actionUnsupported;
  GVariant* reply = call("org.a11y.atspi.Action", "GetActions", nullptr, "(a(sss))");
  if (!reply) return AXError::cannotComplete;
  std::vector<std::string> available;
  GVariantIter* iter = nullptr;
  g_variant_get(reply, "(a(sss))", &iter);
  const gchar* name = nullptr;
  // The &s formats borrow the strings from the reply, so they are copied into available before the
  // reply is released. The list keeps the application's order, because DoAction takes a position
  // in it.
  while (g_variant_iter_next(iter, "(&s&s&s)", &name, nullptr, nullptr))
    available.push_back(lower(name ? name : ""));
  g_variant_iter_free(iter);
  g_variant_unref(reply);
  for (const char* wanted : names) {
    auto found = std::find(available.begin(), available.end(), wanted);
    if (found == available.end()) continue;
    const auto index = static_cast<gint32>(found - available.begin());
    return callTrue("org.a11y.atspi.Action", "DoAction", g_variant_new("(i)", index))
               ? AXError::success
               : AXError::cannotComplete;
  }
  return AXError::actionUnsupported;
}

AXError AtspiBusWrite::scrollToVisible() {
  if (!has("Component")) return stalled_ ? AXError::cannotComplete : AXError::actionUnsupported;
  constexpr const char* kComponent = "org.a11y.atspi.Component";
  // The cast matters: g_variant_new is variadic, and "u" reads exactly a 32-bit unsigned argument.
  bool done =
      callTrue(kComponent, "ScrollTo", g_variant_new("(u)", guint32(ATSPI_SCROLL_ANYWHERE)));
  // GTK 3 refuses to scroll, but a tree view scrolls to a cell that takes the focus.
  if (!done && !stalled_) done = callTrue(kComponent, "GrabFocus", nullptr);
  return done ? AXError::success : AXError::cannotComplete;
}

AXError AtspiBusWrite::write(const std::string& attribute, const AXValue& value) {
  if (attribute == "AXValue") return writeValue(value);
  if (attribute == "AXSelectedTextRange") return writeSelectedTextRange(value);
  if (attribute == "AXSelectedRows") return writeSelectedRows(value);
  if (attribute == "AXDisclosing") return writeDisclosing(value);
  return AXError::attributeUnsupported;
}

AXError AtspiBusWrite::writeValue(const AXValue& value) {
  const double* wanted = value.number();
  if (!wanted) return AXError::attributeUnsupported;
  if (!has("Value")) return stalled_ ? AXError::cannotComplete : AXError::attributeUnsupported;
  double target = *wanted;
  // node() cannot be null here, since has("Value") has just succeeded on it.
  if (node()->role == ATSPI_ROLE_SCROLL_BAR) {
    // A scroll bar's value is the scrolled fraction, as it is read.
    auto min = number("MinimumValue");
    auto max = min ? number("MaximumValue") : std::nullopt;
    if (!min || !max) return AXError::cannotComplete;
    // With a minimum of 10 and a maximum of 210, a wanted 0.25 becomes 10 + 0.25 * 200 = 60.
    // Fractions outside 0 to 1 are clamped to the ends.
    target = *min + std::clamp(*wanted, 0.0, 1.0) * (*max - *min);
  }
  // Set answers with an empty body, which the batch turns into an empty tuple, so null still means
  // failure.
  GVariant* reply = call(
      kProperties, "Set",
      g_variant_new("(ssv)", "org.a11y.atspi.Value", "CurrentValue", g_variant_new_double(target)),
      "()");
  if (!reply) return AXError::cannotComplete;
  g_variant_unref(reply);
  return AXError::success;
}

// Placing the caret scrolls a GTK text view to it; the selection then marks the hit.
AXError AtspiBusWrite::writeSelectedTextRange(const AXValue& value) {
  const AXRange* range = value.range();
  if (!range || range->location < 0 || range->length < 0) return AXError::illegalArgument;
  const AtspiSnapshotNode* n = node();
  if (!n || !isTextReadable(*n))
    return stalled_ ? AXError::cannotComplete : AXError::attributeUnsupported;
  constexpr const char* kText = "org.a11y.atspi.Text";
  // The text is needed to turn the range into the character offsets AT-SPI counts in. Text kept
  // from the last walk saves fetching it all again.
  std::shared_ptr<const std::string> text = knownText_;
  if (!text) {
    GVariant* reply = call(kText, "GetText", g_variant_new("(ii)", 0, -1), "(s)");
    if (!reply) return AXError::cannotComplete;
    const gchar* raw = nullptr;
    g_variant_get(reply, "(&s)", &raw);
    text = std::make_shared<const std::string>(raw ? raw : "");
    g_variant_unref(reply);
  }
  auto offsets = AtspiRequest::characterOffsets(*text, *range);
  if (!offsets) return AXError::illegalArgument;
  const auto [start, end] = *offsets;
  // The caret decides the result: what the selection calls answer below is not looked at. An empty
  // range only moves the caret.
  if (!callTrue(kText, "SetCaretOffset", g_variant_new("(i)", start)))
    return AXError::cannotComplete;
  if (end > start) {
    gint32 selections = 0;
    if (GVariant* reply = call(kText, "GetNSelections", nullptr, "(i)")) {
      g_variant_get(reply, "(i)", &selections);
      g_variant_unref(reply);
    }
    // An existing selection is changed in place as number 0, where AddSelection would ask for a
    // further one.
    if (selections > 0)
      callTrue(kText, "SetSelection", g_variant_new("(iii)", 0, start, end));
    else
      callTrue(kText, "AddSelection", g_variant_new("(ii)", start, end));
  }
  return AXError::success;
}

AXError AtspiBusWrite::writeSelectedRows(const AXValue& value) {
  const AXArray* rows = value.array();
  if (!rows) return AXError::attributeUnsupported;
  if (!has("Selection")) return stalled_ ? AXError::cannotComplete : AXError::attributeUnsupported;
  constexpr const char* kSelection = "org.a11y.atspi.Selection";
  // Only an answer is required; its boolean is ignored. Clearing first makes the given rows
  // replace the old selection, and an empty array just clears it.
  GVariant* cleared = call(kSelection, "ClearSelection", nullptr, "(b)");
  if (!cleared) return AXError::cannotComplete;
  g_variant_unref(cleared);
  for (const AXValue& row : *rows) {
    const AXElement* element = row.element();
    const AtspiElement* e = element ? element->as<AtspiElement>() : nullptr;
    // Object paths mean something only within one application, so a row from another bus name is
    // rejected.
    if (!e || e->busName() != element_.busName()) return AXError::illegalArgument;
    // Asked of the row, not of this element. The index counts within the row's own parent, so it
    // fits SelectChild only for rows that are direct children of this container.
    GVariant* reply = call(kAccessible, "GetIndexInParent", nullptr, "(i)", &e->path());
    if (!reply) return AXError::cannotComplete;
    gint32 index = -1;
    g_variant_get(reply, "(i)", &index);
    g_variant_unref(reply);
    if (index < 0 || !callTrue(kSelection, "SelectChild", g_variant_new("(i)", index)))
      return AXError::cannotComplete;
  }
  return AXError::success;
}

AXError AtspiBusWrite::writeDisclosing(const AXValue& value) {
  const bool* wanted = value.boolean();
  if (!wanted) return AXError::illegalArgument;
  if (!hasState(ATSPI_STATE_EXPANDABLE))
    return stalled_ ? AXError::cannotComplete : AXError::attributeUnsupported;
  // Returning early is needed as well as cheap: a toggling action sent to an element already in
  // the wanted state would reverse it.
  if (hasState(ATSPI_STATE_EXPANDED) == *wanted) return AXError::success;
  // The state differs from the wish, so a toggling action (a GTK expander's "activate") does what
  // is asked.
  AXError result = *wanted ? doAction({"expand", "expand or contract", "toggle", "activate"})
                           : doAction({"collapse", "expand or contract", "toggle", "activate"});
  // doAction speaks of actions, but the caller wrote an attribute, so a missing action is reported
  // as an unsupported attribute.
  return result == AXError::actionUnsupported ? AXError::attributeUnsupported : result;
}

}  // namespace tarvolen::linux_backend
