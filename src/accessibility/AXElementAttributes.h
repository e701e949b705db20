#pragma once

#include <optional>
#include <string>
#include <vector>

#include "geometry/Geometry.h"
#include "platform/Accessibility.h"

namespace tarvolen {

// An element's rectangle from "AXPosition" and "AXSize", two requests; nothing when either fails or
// answers another type.
std::optional<Rect> copyFrame(Accessibility& ax, const AXElement& element);

// The attribute when it is an array of elements; otherwise (error, other type, a non-element entry)
// an empty list.
std::vector<AXElement> copyElements(Accessibility& ax, const AXElement& element,
                                    const std::string& attribute);

// The attribute when it is one element.
std::optional<AXElement> copyElement(Accessibility& ax, const AXElement& element,
                                     const std::string& attribute);

// The attribute when it is a string.
std::optional<std::string> copyString(Accessibility& ax, const AXElement& element,
                                      const std::string& attribute);

// The elements of an attribute value that is an array of elements only.
std::optional<std::vector<AXElement>> elementsOf(const AXValue& value);

}  // namespace tarvolen
