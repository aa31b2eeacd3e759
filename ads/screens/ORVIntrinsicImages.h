#pragma once
// The images of the full-screen ad screens, built into the program: each is
// decoded once, from the artwork that suits the screen's density, and kept
// for the life of the process. Main thread.

#include <memory>
#include <string>

#include "platform/graphics/UIImage.h"

class ORVIntrinsicImages : public NSObject {
 public:
  static std::shared_ptr<ORVIntrinsicImages> sharedInstance();
  NS_DECLARE_CLASS(ORVIntrinsicImages)

  UIImagePtr browserBackButton();
  UIImagePtr browserForwardButton();
  UIImagePtr closeButton();

  // The first text on a screen of density 1, the second otherwise.
  static const char* chooseImageOrDoubleDensityImage(const char* image, const char* doubleDensityImage);
  // The image the Base64 PNG text holds, at the screen's density; nothing
  // when the text or the image cannot be decoded.
  static UIImagePtr createImageFromEncoding(const std::string& encoding);
};
