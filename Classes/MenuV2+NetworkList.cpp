// The list screen's client for the content server's paged article list.

#include "Classes/ContentServerHost.h"
#include "Classes/MenuV2.h"
#include "http/RQHTTPRequest.h"
#include "json/JSONCategories.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSURL.h"
#include "widgets/DRRefreshFooterView.h"
#include "widgets/DRRefreshHeaderView.h"

// Asks for the list from the start when nothing is held or a refresh is pending; otherwise starNo_
// keeps its last value. A call made while a load is running is dropped.
void MenuV2::requestOrderListInit() {
  if (isLoading_) return;
  isLoading_ = true;
  if (dataSourceArr_->count() == 0) starNo_ = NSStr("0");
  if (isRefresh_) starNo_ = NSStr("0");
  startListRequest(&MenuV2::requestDoneInit, "requestDoneInit:");
}

// The number of items held is the next start: with 40 held the URL asks for start=40, and
// requestDone appends what comes back. A pending refresh puts the start back to 0.
void MenuV2::requestOrderListOld() {
  if (isLoading_) return;
  isLoading_ = true;
  const auto held = static_cast<long>(dataSourceArr_->count());
  NSLog("[self.arrList count]=%d", held);
  starNo_ = held != 0 ? NSStr(stringWithFormat("%d", held)) : NSStr("0");
  if (isRefresh_) starNo_ = NSStr("0");
  startListRequest(&MenuV2::requestDone, "requestDone:");
}

// Both callers set isLoading_ first. Until a callback or forgetListRequest clears it, they return
// at once, so each way a request can end has to clear it.
void MenuV2::startListRequest(void (MenuV2::*done)(RQHTTPRequest*), const char* doneName) {
  const std::string url = stringWithFormat("%@%@?start=%@&size=%@&subtypeid=%@", ContentServerHost::listBaseURL(),
                                           "list.php", starNo_, pageSize_, contentTypeId_);
  // A password in the configured host stays out of the log.
  auto shown = NSURL::URLWithString(url);
  NSLog("urlstring=%@", shown ? shown->absoluteStringWithoutUserInfo() : url);
  // If the old request still reports after formrequest_ is replaced below, isForgottenListRequest
  // turns it away.
  if (formrequest_) formrequest_->cancel();
  // A text that is no URL makes a request that fails at once, as a
  // transport failure does.
  formrequest_ = RQHTTPRequest::requestWithURL(ContentServerHost::URLWithString(url));
  formrequest_->setDidFinishSelector(RQRequestSelector::of(doneName, done));
  formrequest_->setDidFailSelector(RQRequestSelector::of("requestWentWrong:", &MenuV2::requestWentWrong));
  formrequest_->setDelegate(this);
  formrequest_->startAsynchronous();
}

void MenuV2::requestDoneInit(RQHTTPRequest* request) {
  if (isForgottenListRequest(request)) return;
  isLoading_ = false;
  // The page is stored before reloadData, so the table redraws from the updated array.
  storeListPage(false);
  tableView()->reloadData();
  endRefreshViews();
}

void MenuV2::requestDone(RQHTTPRequest* request) {
  if (isForgottenListRequest(request)) return;
  isLoading_ = false;
  storeListPage(true);
  tableView()->reloadData();
  endRefreshViews();
}

void MenuV2::storeListPage(bool append) {
  // Reads formrequest_ and not the callback's argument; the callbacks have already turned away a
  // request that is a different one.
  if (!formrequest_ || formrequest_->error()) return;
  auto body = formrequest_->responseString();
  // A body that is not JSON, or JSON of another shape, changes nothing.
  auto response = body ? as<NSDictionary>(JSONValue(*body)) : nullptr;
  auto page = response ? as<NSArray>(response->objectForKey("list")) : nullptr;
  // An empty "list" stops here too, so the items, totalCount_ and a pending refresh stay as they
  // were.
  if (!page || page->count() == 0) return;
  isRefresh_ = false;
  if (dataSourceArr_->count() == 0) {
    // A mutable copy is needed because later pages are added to this array.
    dataSourceArr_ = page->mutableCopy();
  } else if (append) {
    dataSourceArr_->addObjectsFromArray(*page);
  }
  totalCount_ = response->objectForKey("totalCount");
}

// The items held stay on screen; only the loading state ends, so the user can try again.
void MenuV2::requestWentWrong(RQHTTPRequest* request) {
  if (isForgottenListRequest(request)) return;
  endRefreshViews();
  isLoading_ = false;
}

// True for a request that has since been replaced or dropped. A null request counts as current.
bool MenuV2::isForgottenListRequest(const RQHTTPRequest* request) const {
  return request && request != formrequest_.get();
}

// Once the delegates are cleared no callback will come to end the load, so a running one is ended
// here: the flag is cleared and the refresh views are stopped.
void MenuV2::forgetListRequest() {
  if (!formrequest_) return;
  formrequest_->clearDelegatesAndCancel();
  formrequest_.reset();
  if (!isLoading_) return;
  isLoading_ = false;
  endRefreshViews();
}

// Stops both views, whichever of them began the load; either may not have been added yet.
void MenuV2::endRefreshViews() {
  if (footer_) footer_->endRefreshing();
  if (header_) header_->endRefreshing();
}

void MenuV2::addHeader() {
  auto header = DRRefreshHeaderView::header();
  header->setScrollView(tableView());
  // The header keeps this block and header_ keeps the header, so a strong pointer here would form
  // a cycle and the screen would never be released.
  std::weak_ptr<MenuV2> weakSelf = self<MenuV2>();
  header->setBeginRefreshingBlock([weakSelf](DRRefreshBaseView* refreshView) {
    auto self = weakSelf.lock();
    if (!self) return;
    // The start and the refresh flag are set before the call, because the URL is built inside it.
    // If a load is already running the call does nothing, and the header stops when that load
    // ends.
    self->starNo_ = NSStr("0");
    self->isRefresh_ = true;
    self->requestOrderListInit();
    NSLog("%@----开始进入刷新状态", refreshView->className());
  });
  header->setEndStateChangeBlock(
      [](DRRefreshBaseView* refreshView) { NSLog("%@----刷新完毕", refreshView->className()); });
  header->setRefreshStateChangeBlock([](DRRefreshBaseView* refreshView, RefreshViewState state) {
    switch (state) {
      case RefreshViewStatePulling:
        NSLog("%@----切换到：松开即可刷新的状态", refreshView->className());
        break;
      case RefreshViewStateNormal:
        NSLog("%@----切换到：普通状态", refreshView->className());
        break;
      case RefreshViewStateRefreshing:
        NSLog("%@----切换到：正在刷新状态", refreshView->className());
        break;
      default:
        break;
    }
  });
  header_ = header;
}

void MenuV2::addFooter() {
  auto footer = DRRefreshFooterView::footer();
  footer->setScrollView(tableView());
  footer_ = footer;
  // Weak for the same reason as in addHeader: this object owns the footer that keeps the block.
  std::weak_ptr<MenuV2> weakSelf = self<MenuV2>();
  footer->setBeginRefreshingBlock([weakSelf](DRRefreshBaseView* refreshView) {
    auto self = weakSelf.lock();
    if (!self) return;
    self->requestOrderList();
    NSLog("%@----开始进入刷新状态", refreshView->className());
  });
}

// Without a view this only reloads the table.
void MenuV2::doneWithView(DRRefreshBaseView* refreshView) {
  tableView()->reloadData();
  if (refreshView) refreshView->endRefreshing();
}

// Rows needed at 3 or 4 pictures each, rounded up: 10 items at 4 a row give 10 / 4 = 2, plus 1 for
// the 2 left over, so 3. With 9 items at 3 a row nothing is left over and the result is 3. No
// array counts as no items and gives 0.
long MenuV2::getRows() const {
  const long perRow = isFourPics_ ? 4 : 3;
  const auto count = static_cast<long>(dataSourceArr_ ? dataSourceArr_->count() : 0);
  return count / perRow + (count % perRow != 0 ? 1 : 0);
}
