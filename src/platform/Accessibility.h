#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "geometry/Geometry.h"
#include "platform/ProcessID.h"

namespace tarvolen {

// Attribute, action and role names of the accessibility vocabulary that the logic and the backends
// share.
inline constexpr const char* kAXRoleAttribute = "AXRole";
inline constexpr const char* kAXSubroleAttribute = "AXSubrole";
inline constexpr const char* kAXTitleAttribute = "AXTitle";
inline constexpr const char* kAXValueAttribute = "AXValue";
inline constexpr const char* kAXDescriptionAttribute = "AXDescription";
inline constexpr const char* kAXChildrenAttribute = "AXChildren";
inline constexpr const char* kAXParentAttribute = "AXParent";
inline constexpr const char* kAXPositionAttribute = "AXPosition";
inline constexpr const char* kAXSizeAttribute = "AXSize";
inline constexpr const char* kAXWindowsAttribute = "AXWindows";
inline constexpr const char* kAXMinimizedAttribute = "AXMinimized";
// True for an element its application does not show (scrolled away inside a box, in a hidden
// tab); unsupported where the application does not say.
inline constexpr const char* kAXHiddenAttribute = "AXHidden";
inline constexpr const char* kAXVerticalScrollBarAttribute = "AXVerticalScrollBar";
inline constexpr const char* kAXContentSizeAttribute = "AXContentSize";
inline constexpr const char* kAXRowsAttribute = "AXRows";
inline constexpr const char* kAXSelectedRowsAttribute = "AXSelectedRows";
inline constexpr const char* kAXDisclosingAttribute = "AXDisclosing";
inline constexpr const char* kAXSelectedTextRangeAttribute = "AXSelectedTextRange";
inline constexpr const char* kAXManualAccessibilityAttribute = "AXManualAccessibility";
inline constexpr const char* kAXEnhancedUserInterfaceAttribute = "AXEnhancedUserInterface";
inline constexpr const char* kAXBoundsForRangeParameterizedAttribute = "AXBoundsForRange";
inline constexpr const char* kAXPressAction = "AXPress";
inline constexpr const char* kAXScrollToVisibleAction = "AXScrollToVisible";
inline constexpr const char* kAXApplicationRole = "AXApplication";
inline constexpr const char* kAXWindowRole = "AXWindow";
inline constexpr const char* kAXScrollAreaRole = "AXScrollArea";
inline constexpr const char* kAXScrollBarRole = "AXScrollBar";
inline constexpr const char* kAXTabGroupRole = "AXTabGroup";
inline constexpr const char* kAXSheetRole = "AXSheet";
inline constexpr const char* kAXOutlineRole = "AXOutline";
inline constexpr const char* kAXTableRole = "AXTable";
inline constexpr const char* kAXRowRole = "AXRow";
// Both a role and a subrole: password fields, whose value is never read into the program's data.
inline constexpr const char* kAXSecureTextFieldRole = "AXSecureTextField";

// A backend's element; equality and hash say whether two handles name the same element.
class AXElementRef {
 public:
  virtual ~AXElementRef() = default;
  virtual bool equals(const AXElementRef& other) const = 0;
  virtual std::size_t hash() const = 0;
};

// A reference-counted handle to an accessibility element of some process; empty when default-made.
class AXElement {
 public:
  AXElement() = default;
  explicit AXElement(std::shared_ptr<const AXElementRef> ref) : ref_(std::move(ref)) {}

  explicit operator bool() const { return ref_ != nullptr; }
  bool operator==(const AXElement& other) const {
    if (ref_ == other.ref_) return true;
    if (!ref_ || !other.ref_) return false;
    return ref_->equals(*other.ref_);
  }
  std::size_t hash() const { return ref_ ? ref_->hash() : 0; }

  template <class T>
  const T* as() const {
    return dynamic_cast<const T*>(ref_.get());
  }
  const std::shared_ptr<const AXElementRef>& ref() const { return ref_; }

 private:
  std::shared_ptr<const AXElementRef> ref_;
};

struct AXElementHash {
  std::size_t operator()(const AXElement& e) const { return e.hash(); }
};

// The error codes of the accessibility interface; success is 0.
enum class AXError : std::int32_t {
  success = 0,
  failure = -25200,
  illegalArgument = -25201,
  invalidUIElement = -25202,
  invalidUIElementObserver = -25203,
  cannotComplete = -25204,  // also a messaging time-out
  attributeUnsupported = -25205,
  actionUnsupported = -25206,
  notificationUnsupported = -25207,
  notImplemented = -25208,
  notificationAlreadyRegistered = -25209,
  notificationNotRegistered = -25210,
  apiDisabled = -25211,
  noValue = -25212,
  parameterizedAttributeUnsupported = -25213,
  notEnoughPrecision = -25214,
};

// A range of a text in UTF-16 code units.
struct AXRange {
  std::int64_t location = 0;
  std::int64_t length = 0;
  bool operator==(const AXRange&) const = default;
};

struct AXValue;
using AXArray = std::vector<AXValue>;

// One attribute value, or the error that stands in its place.
struct AXValue {
  using Storage = std::variant<AXError, std::string, double, bool, Point, Size, Rect, AXRange,
                               AXElement, AXArray>;
  Storage storage = AXError::noValue;

  AXValue() = default;
  AXValue(AXError e) : storage(e) {}
  AXValue(std::string s) : storage(std::move(s)) {}
  AXValue(const char* s) : storage(std::string(s)) {}
  AXValue(double d) : storage(d) {}
  AXValue(int i) : storage(static_cast<double>(i)) {}
  AXValue(bool b) : storage(b) {}
  AXValue(Point p) : storage(p) {}
  AXValue(Size s) : storage(s) {}
  AXValue(Rect r) : storage(r) {}
  AXValue(AXRange r) : storage(r) {}
  AXValue(AXElement e) : storage(std::move(e)) {}
  AXValue(AXArray a) : storage(std::move(a)) {}

  bool isError() const { return std::holds_alternative<AXError>(storage); }
  AXError error() const { return isError() ? std::get<AXError>(storage) : AXError::success; }

  template <class T>
  const T* get() const {
    return std::get_if<T>(&storage);
  }
  const std::string* string() const { return get<std::string>(); }
  const double* number() const { return get<double>(); }
  const bool* boolean() const { return get<bool>(); }
  const Point* point() const { return get<Point>(); }
  const Size* size() const { return get<Size>(); }
  const Rect* rect() const { return get<Rect>(); }
  const AXRange* range() const { return get<AXRange>(); }
  const AXElement* element() const { return get<AXElement>(); }
  const AXArray* array() const { return get<AXArray>(); }

  bool operator==(const AXValue&) const = default;
};

// The accessibility interface of other processes. Every call is bounded by the element's messaging
// time-out; failures come back as error values, never as exceptions.
class Accessibility {
 public:
  virtual ~Accessibility() = default;

  virtual AXElement applicationElement(ProcessID pid) = 0;
  virtual std::optional<ProcessID> processID(const AXElement& element) = 0;
  // Seconds; 0 restores the default.
  virtual AXError setMessagingTimeout(const AXElement& element, double seconds) = 0;
  virtual AXValue copyAttribute(const AXElement& element, const std::string& attribute) = 0;
  // One request for several attributes; an unreadable attribute fills its slot with an error value.
  // A failure of the whole request is an empty list.
  virtual std::vector<AXValue> copyAttributes(const AXElement& element,
                                              const std::vector<std::string>& attributes) = 0;
  virtual AXValue copyParameterizedAttribute(const AXElement& element, const std::string& attribute,
                                             const AXValue& parameter) = 0;
  virtual AXError setAttribute(const AXElement& element, const std::string& attribute,
                               const AXValue& value) = 0;
  virtual AXError performAction(const AXElement& element, const std::string& action) = 0;
  // Whether this process may use the interface; with `prompt`, asks the user once.
  virtual bool isProcessTrusted(bool prompt) = 0;
};

}  // namespace tarvolen
