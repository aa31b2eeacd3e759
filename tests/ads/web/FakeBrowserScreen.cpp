/*
 * Registers the browser screen double, a UIViewController, with the class registry.
 */
#include "tests/ads/web/FakeBrowserScreen.h"

#include "platform/foundation/NSClass.h"

NS_REGISTER_CLASS(NSClassDescription::of<FakeBrowserScreen, UIViewController>());
