#pragma once
// An image view that shows the image of a URL, with a placeholder until it
// arrives. A failed load leaves the placeholder. Main thread.

#include "platform/foundation/NSURL.h"
#include "platform/ui/UIImageView.h"

// Drops the view's pending load, shows the placeholder (nil clears the
// image) and, for a URL, asks the shared image manager for its image.
void setImageWithURL(UIImageView& view, const NSURLPtr& url, const UIImagePtr& placeholder = nullptr,
                     int options = 0);
void cancelCurrentImageLoad(UIImageView& view);
