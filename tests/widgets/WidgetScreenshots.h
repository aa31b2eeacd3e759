#pragma once
// With QUORLIN_TEST_SCREENSHOTS naming a folder, a test writes what its
// window shows there, for a person to look at.

#include <cstdlib>
#include <string>

#include "platform/ui/UIWindow.h"

inline void saveWidgetScreenshot(UIWindow& window, const std::string& name) {
  const char* folder = std::getenv("QUORLIN_TEST_SCREENSHOTS");
  if (folder && *folder) window.writePNG(std::string(folder) + "/" + name + ".png", 1);
}
