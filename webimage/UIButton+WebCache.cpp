/*
 * Loads a button's normal-state image through the shared manager, using one reusable load object
 * per button.
 */
#include "webimage/UIButton+WebCache.h"

#include "webimage/internal/WebCacheLoad.h"

void setImageWithURL(UIButton& button, const NSURLPtr& url, const UIImagePtr& placeholder) {
  cancelCurrentImageLoad(button);
  // Set before the request, which may deliver a cached image before returning.
  button.setImage(placeholder, UIControlStateNormal);
  if (!url) return;
  auto load = WebCacheLoad::forView(button, [](UIView& shown, const UIImagePtr& image) {
    static_cast<UIButton&>(shown).setImage(image, UIControlStateNormal);
  });
  PXWebImageManager::sharedManager()->downloadWithURL(url, load);
}

void cancelCurrentImageLoad(UIButton& button) { WebCacheLoad::cancelForView(button); }
