#pragma once
// An image as a test log line shows it: its size in points, or its absence.

#include <string>

#include "platform/graphics/UIImage.h"

inline std::string describeImage(const UIImagePtr& image) {
  if (!image) return "no image";
  return "image " + std::to_string(static_cast<int>(image->size().width)) + "x" +
         std::to_string(static_cast<int>(image->size().height));
}
