/*
 * Value types for points, sizes and rectangles, plus the flip between top-left and bottom-left
 * coordinate spaces. A rectangle may carry a negative width or height; the edge accessors resolve
 * the sign, and the set operations are built on those edges instead of the raw fields. An infinite
 * origin marks the null rectangle, which the operations test first so that infinities don't enter
 * their arithmetic.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarvolen {

struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

// A rectangle with the semantics of CoreGraphics: operations work on the standardised form, and the
// null rectangle (the result of intersecting rectangles that do not meet) has an infinite origin.
struct Rect {
  Point origin;
  Size size;

  constexpr Rect() = default;
  constexpr Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
  constexpr Rect(Point o, Size s) : origin(o), size(s) {}

  static Rect null() {
    constexpr double inf = std::numeric_limits<double>::infinity();
    return Rect(inf, inf, 0, 0);
  }
  static Rect zero() { return Rect(); }

  bool isNull() const { return std::isinf(origin.x) || std::isinf(origin.y); }
  // A negative size is not empty, since it still spans an area once standardised.
  bool isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }

  // With origin.x 10 and width -4 the edges come out as minX 6 and maxX 10.
  double minX() const { return std::min(origin.x, origin.x + size.width); }
  double maxX() const { return std::max(origin.x, origin.x + size.width); }
  double minY() const { return std::min(origin.y, origin.y + size.height); }
  double maxY() const { return std::max(origin.y, origin.y + size.height); }
  double midX() const { return (minX() + maxX()) / 2; }
  double midY() const { return (minY() + maxY()) / 2; }
  double width() const { return std::abs(size.width); }
  double height() const { return std::abs(size.height); }
  double area() const { return isNull() ? 0 : width() * height(); }
  Point center() const { return {midX(), midY()}; }

  Rect standardized() const {
    if (isNull()) return *this;
    return Rect(minX(), minY(), width(), height());
  }

  // Half-open on the far edges, as CGRectContainsPoint.
  bool contains(Point p) const {
    if (isNull()) return false;
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
  }

  bool contains(const Rect& r) const {
    if (isNull() || r.isNull()) return false;
    return r.minX() >= minX() && r.maxX() <= maxX() && r.minY() >= minY() && r.maxY() <= maxY();
  }

  Rect intersection(const Rect& r) const {
    if (isNull() || r.isNull()) return null();
    double x0 = std::max(minX(), r.minX());
    double y0 = std::max(minY(), r.minY());
    double x1 = std::min(maxX(), r.maxX());
    double y1 = std::min(maxY(), r.maxY());
    // The strict comparison keeps rectangles that merely touch: 0..10 and 10..20 give a zero-width
    // result at x = 10, not null. intersects() then turns that down through isEmpty().
    if (x1 < x0 || y1 < y0) return null();
    return Rect(x0, y0, x1 - x0, y1 - y0);
  }

  bool intersects(const Rect& r) const {
    Rect i = intersection(r);
    return !i.isNull() && !i.isEmpty();
  }

  Rect unionWith(const Rect& r) const {
    // Null is the neutral element here, so a union can be accumulated starting from null().
    if (isNull()) return r.standardized();
    if (r.isNull()) return standardized();
    double x0 = std::min(minX(), r.minX());
    double y0 = std::min(minY(), r.minY());
    double x1 = std::max(maxX(), r.maxX());
    double y1 = std::max(maxY(), r.maxY());
    return Rect(x0, y0, x1 - x0, y1 - y0);
  }

  // Positive values shrink, negative values grow, as CGRectInset.
  Rect insetBy(double dx, double dy) const {
    if (isNull()) return *this;
    Rect s = standardized();
    Rect r(s.origin.x + dx, s.origin.y + dy, s.size.width - 2 * dx, s.size.height - 2 * dy);
    // A width of 10 inset by 5 leaves a valid zero width, while an inset of 6 gives -2 and so
    // null.
    if (r.size.width < 0 || r.size.height < 0) return null();
    return r;
  }

  bool operator==(const Rect& r) const {
    // Two nulls are equal whatever their other fields hold. Otherwise the raw fields are compared,
    // so (10, 0, -4, 2) differs from (6, 0, 4, 2) although both cover the same area.
    if (isNull() || r.isNull()) return isNull() == r.isNull();
    return origin == r.origin && size == r.size;
  }
};

// Global top-left space to the bottom-left screen space, H being the height of the first display.
inline Rect flipToBottomLeft(const Rect& r, double firstDisplayHeight) {
  // The far edge in one space becomes the origin in the other: with H = 900, y = 100 and height 50
  // the new y is 750, and flipping again gives 100. An infinite origin stays infinite, so null
  // remains null.
  return Rect(r.origin.x, firstDisplayHeight - (r.origin.y + r.size.height), r.size.width,
              r.size.height);
}

// The flip is its own inverse.
inline Rect flipToTopLeft(const Rect& r, double firstDisplayHeight) {
  return flipToBottomLeft(r, firstDisplayHeight);
}

}  // namespace tarvolen
