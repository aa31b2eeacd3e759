/*
 * Decodes the built-in Base64 artwork on first request and keeps each image in a file-level slot,
 * so the shared instance itself holds no image. The slots have no lock, which is why the getters
 * belong to the main thread.
 */
#include "ads/screens/ORVIntrinsicImages.h"

#include <mutex>

#include "ads/foundation/ORVDevice.h"
#include "ads/foundation/ORV_GTMStringEncoding.h"
#include "ads/screens/ORVIntrinsicImageArtwork.h"

namespace {

UIImagePtr cached(UIImagePtr& slot, const char* image, const char* doubleDensityImage) {
  // An empty slot means not decoded yet or failed, so a failure is tried again on the next call.
  if (!slot) slot = ORVIntrinsicImages::createImageFromEncoding(
                   ORVIntrinsicImages::chooseImageOrDoubleDensityImage(image, doubleDensityImage));
  return slot;
}

UIImagePtr backButtonImage;
UIImagePtr forwardButtonImage;
UIImagePtr closeButtonImage;

}  // namespace

std::shared_ptr<ORVIntrinsicImages> ORVIntrinsicImages::sharedInstance() {
  static std::once_flag once;
  static std::shared_ptr<ORVIntrinsicImages> instance;
  std::call_once(once, [] { instance = std::make_shared<ORVIntrinsicImages>(); });
  return instance;
}

UIImagePtr ORVIntrinsicImages::browserBackButton() {
  return cached(backButtonImage, kORVBackButtonArtwork, kORVBackButtonDoubleDensityArtwork);
}

UIImagePtr ORVIntrinsicImages::browserForwardButton() {
  return cached(forwardButtonImage, kORVForwardButtonArtwork, kORVForwardButtonDoubleDensityArtwork);
}

UIImagePtr ORVIntrinsicImages::closeButton() {
  return cached(closeButtonImage, kORVCloseButtonArtwork, kORVCloseButtonDoubleDensityArtwork);
}

const char* ORVIntrinsicImages::chooseImageOrDoubleDensityImage(const char* image, const char* doubleDensityImage) {
  return ORVDevice::screenDensity() == 1.0 ? image : doubleDensityImage;
}

UIImagePtr ORVIntrinsicImages::createImageFromEncoding(const std::string& encoding) {
  auto png = ORV_GTMStringEncoding::rfc4648Base64StringEncoding()->decode(encoding);
  if (!png) return nullptr;
  // The density turns pixels into points: the 54-pixel arrow at density 2 and the 27-pixel one at
  // density 1 both measure 27 points.
  return UIImage::imageWithData(png, ORVDevice::screenDensity());
}
