#include "platform/graphics/UIGeometry.h"

std::string NSStringFromUIEdgeInsets(UIEdgeInsets i) {
  // Reuses the point and size forms: "{a, b}" each, joined.
  std::string first = NSStringFromCGPoint({i.top, i.left});
  std::string second = NSStringFromCGPoint({i.bottom, i.right});
  return first.substr(0, first.size() - 1) + ", " + second.substr(1);
}
