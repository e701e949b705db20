/*
 * Reads accessibility attributes as typed values. Each copy function sends its request, then asks
 * the answer for the one type it needs; a missing type becomes an empty result, so a failed read
 * and a wrong type look alike. The array rule lives in elementsOf, which sends no request itself.
 */
#include "accessibility/AXElementAttributes.h"

namespace tarvolen {

std::optional<Rect> copyFrame(Accessibility& ax, const AXElement& element) {
  auto position = ax.copyAttribute(element, kAXPositionAttribute);
  auto* p = position.point();
  if (!p) return std::nullopt;
  // Asked for only once the position is known, which saves a request on elements without one.
  auto size = ax.copyAttribute(element, kAXSizeAttribute);
  auto* s = size.size();
  if (!s) return std::nullopt;
  return Rect(*p, *s);
}

std::optional<std::vector<AXElement>> elementsOf(const AXValue& value) {
  auto* array = value.array();
  if (!array) return std::nullopt;
  std::vector<AXElement> out;
  out.reserve(array->size());
  for (auto& v : *array) {
    auto* e = v.element();
    // One empty entry among five rejects all five, so a caller never gets a shortened list.
    if (!e || !*e) return std::nullopt;
    out.push_back(*e);
  }
  return out;
}

std::vector<AXElement> copyElements(Accessibility& ax, const AXElement& element,
                                    const std::string& attribute) {
  auto elements = elementsOf(ax.copyAttribute(element, attribute));
  // A failed read and an empty array merge here; call elementsOf to tell them apart.
  return elements ? std::move(*elements) : std::vector<AXElement>{};
}

std::optional<AXElement> copyElement(Accessibility& ax, const AXElement& element,
                                     const std::string& attribute) {
  auto value = ax.copyAttribute(element, attribute);
  auto* e = value.element();
  if (!e || !*e) return std::nullopt;
  return *e;
}

std::optional<std::string> copyString(Accessibility& ax, const AXElement& element,
                                      const std::string& attribute) {
  auto value = ax.copyAttribute(element, attribute);
  auto* s = value.string();
  if (!s) return std::nullopt;
  return *s;
}

}  // namespace tarvolen
