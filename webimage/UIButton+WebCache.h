#pragma once
// A button whose normal-state image is the image of a URL, with a
// placeholder until it arrives. A failed load leaves the placeholder. Main
// thread.

#include "platform/foundation/NSURL.h"
#include "platform/ui/UIButton.h"

// Drops the button's pending load, sets the placeholder as the normal-state
// image and, for a URL, asks the shared image manager for its image.
void setImageWithURL(UIButton& button, const NSURLPtr& url, const UIImagePtr& placeholder = nullptr);
void cancelCurrentImageLoad(UIButton& button);
