#pragma once
// Finds what assistive technology would find on screen, and taps it as a
// finger would: through the window, at the middle of the element.

#include <string>

#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

// The first accessibility element with the label in the view's tree (the
// view first, then its subviews in order), after laying the tree out; none
// when there is no such element.
UIViewPtr accessibleElement(const UIViewPtr& root, const std::string& label);

// A touch down and up at the element's middle, in its window.
void tapElement(UIWindow& window, const UIView& element);
