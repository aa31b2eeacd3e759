// A program with a banner view, as the application's detail screen has, that
// has not made a slot or a request yet: the host's launch alone runs the
// client's early activities, the MRAID interceptor allowed and in place
// before the first ad page loads, and the registry of adapter classes built
// with the built-in adapters.
#include <gtest/gtest.h>

#include "ads/foundation/ORVApplication.h"
#include "ads/mediation/ORVMAdNetworkAdapter.h"
#include "ads/slot/ORVBannerView.h"
#include "ads/web/ORVMRAIDInterceptor.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/net/NSURLProtocol.h"
#include "platform/ui/UIApplication.h"

namespace {

[[gnu::used]] const auto programsBannerView = &ORVBannerView::initWithAdSize;

TEST(EarlyActivities, TheHostsLaunchRunsThemWithoutASlotOrRequest) {
  ASSERT_FALSE(NSURLProtocol::hasRegisteredClasses());
  NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidFinishLaunchingNotification);
  EXPECT_TRUE(ORVApplication::sharedApplication()->appFinishedLaunching());
  EXPECT_TRUE(NSURLProtocol::hasRegisteredClasses());
  EXPECT_TRUE(ORVMRAIDInterceptor::isAllowed());
  auto names = ORVMAdNetworkAdapter::availableAdapterNames();
  ASSERT_TRUE(names);
  EXPECT_TRUE(names->count("ORVMAdapterHTML"));
  EXPECT_TRUE(names->count("ORVMAdapterCustomEvents"));
}

}  // namespace
