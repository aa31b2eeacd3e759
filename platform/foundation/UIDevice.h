#pragma once
// The device the application runs on: a phone-sized handset whose model and
// system version are fixed values, whose machine name comes from the
// kernel, and whose physical orientation is set by whoever drives the device
// (a test, a tour, or the window's rotate keys).

#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/NSObject.h"

enum UIDeviceOrientation : long {
  UIDeviceOrientationUnknown = 0,
  UIDeviceOrientationPortrait = 1,
  UIDeviceOrientationPortraitUpsideDown = 2,
  UIDeviceOrientationLandscapeLeft = 3,
  UIDeviceOrientationLandscapeRight = 4,
  UIDeviceOrientationFaceUp = 5,
  UIDeviceOrientationFaceDown = 6,
};

// The orientation of the application's interface; the landscape values are
// the device's swapped, as turning the device left turns the interface right.
enum UIInterfaceOrientation : long {
  UIInterfaceOrientationUnknown = UIDeviceOrientationUnknown,
  UIInterfaceOrientationPortrait = UIDeviceOrientationPortrait,
  UIInterfaceOrientationPortraitUpsideDown = UIDeviceOrientationPortraitUpsideDown,
  UIInterfaceOrientationLandscapeLeft = UIDeviceOrientationLandscapeRight,
  UIInterfaceOrientationLandscapeRight = UIDeviceOrientationLandscapeLeft,
};

inline bool UIInterfaceOrientationIsLandscape(UIInterfaceOrientation o) {
  return o == UIInterfaceOrientationLandscapeLeft || o == UIInterfaceOrientationLandscapeRight;
}

enum UIUserInterfaceIdiom : long {
  UIUserInterfaceIdiomUnspecified = -1,
  UIUserInterfaceIdiomPhone = 0,
  UIUserInterfaceIdiomPad = 1,
};

inline bool UIDeviceOrientationIsLandscape(UIDeviceOrientation o) {
  return o == UIDeviceOrientationLandscapeLeft || o == UIDeviceOrientationLandscapeRight;
}
inline bool UIDeviceOrientationIsPortrait(UIDeviceOrientation o) {
  return o == UIDeviceOrientationPortrait || o == UIDeviceOrientationPortraitUpsideDown;
}

extern const char* const UIDeviceOrientationDidChangeNotification;

class UIDevice : public NSObject {
 public:
  static std::shared_ptr<UIDevice> currentDevice();

  NS_DECLARE_CLASS(UIDevice)

  // The device's name: the machine's host name.
  std::string name() const;
  std::string model() const;
  std::string localizedModel() const { return model(); }
  std::string systemName() const;
  std::string systemVersion() const;
  UIUserInterfaceIdiom userInterfaceIdiom() const;
  // The application keeps running while it is not in front.
  bool isMultitaskingSupported() const { return true; }
  // The hardware name of the kernel's uname record ("x86_64" and the like).
  static std::string machine();

  // Portrait until something turns the device.
  UIDeviceOrientation orientation() const;
  // Turns the device; posts UIDeviceOrientationDidChangeNotification with
  // the device as object when the orientation changed and notifications
  // are being generated.
  void setOrientation(UIDeviceOrientation orientation);
  // Counted: notifications flow while more begin calls than end calls were made.
  void beginGeneratingDeviceOrientationNotifications();
  void endGeneratingDeviceOrientationNotifications();
  bool isGeneratingDeviceOrientationNotifications() const;

 private:
  mutable std::mutex lock_;
  UIDeviceOrientation orientation_ = UIDeviceOrientationPortrait;
  int orientationNotificationRequests_ = 0;
};
