// The list screen opens an item's pictures in a photo browser and is the
// browser's data source.

#include <cstdint>

#include "Classes/ContentServerHost.h"
#include "Classes/MenuV2.h"
#include "Classes/RuvPVPhotoBrowser.h"
#include "http/RQHTTPRequest.h"
#include "json/JSONCategories.h"
#include "photobrowser/PVPhoto.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSURL.h"
#include "platform/ui/UINavigationController.h"
#include "widgets/ZPProgressHUD.h"

namespace {
constexpr std::int32_t kItemTagBase = 1000000;
}  // namespace

void MenuV2::viewAction(const id& sender) {
  auto control = as<UIView>(sender);
  const std::int32_t index = static_cast<std::int32_t>(control ? control->tag() : 0) - kItemTagBase;
  HUD_->show(true);
  // A tag that names no item held is the caller's mistake: nothing opens.
  if (index < 0 || static_cast<std::size_t>(index) >= dataSourceArr_->count()) {
    HUD_->hide(true);
    return;
  }
  auto item = as<NSDictionary>(dataSourceArr_->objectAtIndex(index));
  id listID = item ? item->objectForKey("listid") : nullptr;
  const std::string url =
      stringWithFormat("%@%@?listid=%@", ContentServerHost::detailBaseURL(), "detail.php", listID);
  auto request = RQHTTPRequest::requestWithURL(ContentServerHost::URLWithString(url));
  std::weak_ptr<RQHTTPRequest> weakRequest = request;
  std::weak_ptr<MenuV2> weakSelf = self<MenuV2>();
  request->setCompletionBlock([weakSelf, weakRequest] {
    auto self = weakSelf.lock();
    auto finished = weakRequest.lock();
    if (!self || !finished) return;
    auto body = finished->responseString();
    id result = body ? JSONValue(*body) : nullptr;
    NSLog("dic=%@", result);
    self->HUD_->hide(true);
    // A body that is not JSON, or has no "list", opens a browser without pictures.
    auto response = as<NSDictionary>(result);
    self->setPhotoArray(response ? as<NSArray>(response->objectForKey("list")) : nullptr);
    auto browser = PVPhotoBrowser::initWithDelegate<RuvPVPhotoBrowser>(self);
    browser->setWantsFullScreenLayout(true);
    browser->setDisplayActionButton(true);
    if (auto navigation = self->navigationController()) navigation->pushViewController(browser, true);
  });
  request->setFailedBlock([weakSelf] {
    if (auto self = weakSelf.lock()) self->HUD_->hide(true);
  });
  request->startAsynchronous();
}

std::size_t MenuV2::numberOfPhotosInPhotoBrowser(PVPhotoBrowser*) { return photoArray_ ? photoArray_->count() : 0; }

PVPhotoPtr MenuV2::photoBrowserPhotoAtIndex(PVPhotoBrowser*, std::size_t index) {
  auto entry = photoArray_ && index < photoArray_->count() ? as<NSDictionary>(photoArray_->objectAtIndex(index))
                                                           : nullptr;
  auto text = entry ? as<NSString>(entry->objectForKey("url")) : nullptr;
  // An entry without a usable address still gets its photo, one without a URL.
  return PVPhoto::photoWithURL(text ? NSURL::URLWithString(text->str()) : nullptr);
}
