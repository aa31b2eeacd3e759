/*
 * Forwards both changes to the one ScreenMetrics object for the main screen.
 */
#include "tests/support/ui/MainScreen.h"

#include "platform/ui/internal/ScreenMetrics.h"

void setMainScreenSize(CGSize size) { ScreenMetrics::main().setSize(size); }

void setMainScreenScale(CGFloat scale) { ScreenMetrics::main().setScale(scale); }
