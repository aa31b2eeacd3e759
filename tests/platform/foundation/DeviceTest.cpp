/*
 * Checks the one shared UIDevice: what it says about itself, when it announces a turn, and how its
 * orientation values relate to those of the interface. The orientation test listens through the
 * default notification center and counts begin and end requests. Because the device outlives a
 * test, that test first records its state, then drops all outstanding requests, and puts the
 * orientation back at the end.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/UIDevice.h"

namespace {

TEST(Device, DescribesAPhone) {
  auto device = UIDevice::currentDevice();
  EXPECT_EQ(device, UIDevice::currentDevice());
  EXPECT_EQ(device->model(), "iPhone");
  EXPECT_EQ(device->userInterfaceIdiom(), UIUserInterfaceIdiomPhone);
  EXPECT_FALSE(device->systemName().empty());
  EXPECT_FALSE(device->systemVersion().empty());
  EXPECT_FALSE(UIDevice::machine().empty());
  EXPECT_FALSE(device->name().empty());
}

TEST(Device, OrientationChangesAreAnnouncedOnlyWhileRequested) {
  auto device = UIDevice::currentDevice();
  auto center = NSNotificationCenter::defaultCenter();
  std::vector<UIDeviceOrientation> heard;
  // Naming the device as the sender limits the observer to its notices. The block reads the
  // orientation at delivery, so `heard` also shows that the new value is in place by then.
  auto token = center->addObserverForName(UIDeviceOrientationDidChangeNotification, device.get(),
                                          [&](const NSNotificationPtr&) { heard.push_back(device->orientation()); });
  const UIDeviceOrientation before = device->orientation();
  // Kept because the loop below ends every outstanding request, giving the test a known start at
  // none.
  const bool wasGenerating = device->isGeneratingDeviceOrientationNotifications();
  while (device->isGeneratingDeviceOrientationNotifications()) device->endGeneratingDeviceOrientationNotifications();

  device->setOrientation(UIDeviceOrientationLandscapeLeft);
  // Without a request the orientation still changes; just the notice is left out.
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(device->orientation(), UIDeviceOrientationLandscapeLeft);

  // Requests are counted: two begins and one end leave one open, so the turns below are still
  // announced.
  device->beginGeneratingDeviceOrientationNotifications();
  device->beginGeneratingDeviceOrientationNotifications();
  device->endGeneratingDeviceOrientationNotifications();
  device->setOrientation(UIDeviceOrientationFaceUp);
  device->setOrientation(UIDeviceOrientationFaceUp);  // no change, no notice
  device->setOrientation(UIDeviceOrientationPortrait);
  EXPECT_EQ(heard, (std::vector<UIDeviceOrientation>{UIDeviceOrientationFaceUp, UIDeviceOrientationPortrait}));

  device->endGeneratingDeviceOrientationNotifications();
  device->endGeneratingDeviceOrientationNotifications();  // one too many is harmless
  EXPECT_FALSE(device->isGeneratingDeviceOrientationNotifications());
  // The observer goes before the orientation is restored, as its block writes to the local
  // `heard`.
  center->removeObserver(token);
  device->setOrientation(before);
  if (wasGenerating) device->beginGeneratingDeviceOrientationNotifications();
}

TEST(Device, InterfaceOrientationMirrorsTheDeviceInLandscape) {
  // Left and right swap between the two enumerations, so an interface value cast to a device value
  // names the opposite side.
  EXPECT_EQ(static_cast<long>(UIInterfaceOrientationLandscapeLeft), UIDeviceOrientationLandscapeRight);
  EXPECT_EQ(static_cast<long>(UIInterfaceOrientationLandscapeRight), UIDeviceOrientationLandscapeLeft);
  EXPECT_TRUE(UIInterfaceOrientationIsLandscape(UIInterfaceOrientationLandscapeLeft));
  EXPECT_FALSE(UIInterfaceOrientationIsLandscape(UIInterfaceOrientationPortrait));
}

}  // namespace
