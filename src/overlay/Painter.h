#pragma once

#include "geometry/Geometry.h"

namespace tarvolen {

// An RGB colour with alpha, each component 0...1, not premultiplied.
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
  bool operator==(const Color&) const = default;
};

struct RoundedRect {
  Rect rect;
  double radius = 0;  // the same in both directions
  bool operator==(const RoundedRect&) const = default;
};

// How a fill combines with what is already painted.
enum class Compositing { copy = 1, sourceOver = 2 };

// 2-D painting in a view's own space: origin at the bottom-left, y upwards, in points. A painter
// starts with source-over compositing.
class Painter {
 public:
  virtual ~Painter() = default;
  virtual void setCompositing(Compositing operation) = 0;
  virtual void fillRect(const Rect& rect, const Color& color) = 0;
  virtual void fillRoundedRect(const RoundedRect& box, const Color& color) = 0;
  virtual void strokeRoundedRect(const RoundedRect& box, const Color& color, double lineWidth) = 0;
};

}  // namespace tarvolen
