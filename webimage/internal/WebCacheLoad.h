#pragma once
// The manager's delegate on behalf of a view: a platform view adopts no
// protocol of ours, so each view that loads a URL gets one of these, found
// again by the view for cancelling. It holds the view weakly and ignores
// failures, leaving the placeholder in place.

#include <functional>
#include <map>
#include <memory>

#include "platform/ui/UIView.h"
#include "webimage/PXWebImageManager.h"

class WebCacheLoad : public NSObject, public PXWebImageManagerDelegate {
 public:
  using Show = std::function<void(UIView& view, const UIImagePtr& image)>;
  WebCacheLoad(std::weak_ptr<UIView> view, Show show) : view_(std::move(view)), show_(std::move(show)) {}
  NS_DECLARE_CLASS(WebCacheLoad)

  // The view's load; made on first use.
  static std::shared_ptr<WebCacheLoad> forView(UIView& view, Show show);
  // Cancels the view's pending request, if it has a load.
  static void cancelForView(UIView& view);

  void webImageManagerDidFinishWithImage(PXWebImageManager*, UIImagePtr image) override {
    if (auto view = view_.lock()) show_(*view, image);
  }
  bool respondsToSelector(const std::string& selector) const override { return selector == kDidFinishWithImage; }

 private:
  using Table = std::map<std::weak_ptr<UIView>, std::shared_ptr<WebCacheLoad>, std::owner_less<>>;
  static Table& loads();

  std::weak_ptr<UIView> view_;
  Show show_;
};
