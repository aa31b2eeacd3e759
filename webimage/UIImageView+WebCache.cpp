/*
 * Shows a URL's image in an image view, passing the caller's options on to the shared manager.
 */
#include "webimage/UIImageView+WebCache.h"

#include "webimage/internal/WebCacheLoad.h"

void setImageWithURL(UIImageView& view, const NSURLPtr& url, const UIImagePtr& placeholder, int options) {
  // Without this, a slower earlier URL could later replace the new image.
  cancelCurrentImageLoad(view);
  view.setImage(placeholder);
  if (!url) return;
  auto load = WebCacheLoad::forView(view, [](UIView& shown, const UIImagePtr& image) {
    static_cast<UIImageView&>(shown).setImage(image);
  });
  PXWebImageManager::sharedManager()->downloadWithURL(url, load, options);
}

void cancelCurrentImageLoad(UIImageView& view) { WebCacheLoad::cancelForView(view); }
