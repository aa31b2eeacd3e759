#pragma once
// What a navigation bar shows for its top item after a layout pass, found
// among the views the bar made: the back button, the title label, and the
// views of the item's left and right buttons.

#include <memory>
#include <vector>

#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/internal/BarItemView.h"

// None when the bar shows no back button.
std::shared_ptr<BarItemView> backButtonView(UINavigationBar& bar);
// None when the top item has a title view of its own.
std::shared_ptr<UILabel> titleLabel(UINavigationBar& bar);
// The views of the top item's left and right buttons (custom views aside), left to right.
std::vector<std::shared_ptr<BarItemView>> buttonViews(UINavigationBar& bar);
