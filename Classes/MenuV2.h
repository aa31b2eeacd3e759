#pragma once
// The application's main screen: a plain table of article titles read from
// "list.txt", for every category or for the one chosen in the category
// picker. A search button opens the picker; a tap on a row hands the item to
// the application delegate and opens the detail screen.
//
// It also holds a client for the content server's paged article list (a
// pull-down header asks for the first page, the next-page request appends)
// and opens an item's picture gallery; nothing in the application calls
// either, so they stay idle unless a caller starts them.

#include <cstdint>
#include <memory>

#include "photobrowser/PVPhotoBrowserDelegate.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSString.h"
#include "platform/ui/UITableViewController.h"

class DRRefreshBaseView;
class DRRefreshFooterView;
class DRRefreshHeaderView;
class RQHTTPRequest;
class ZPProgressHUD;
class UIBarButtonItem;

class MenuV2 : public UITableViewController, public PVPhotoBrowserDelegate {
 public:
  explicit MenuV2(UITableViewStyle style = UITableViewStylePlain);
  ~MenuV2() override;
  NS_DECLARE_CLASS(MenuV2)

  std::shared_ptr<NSMutableArray> myArr() const { return myArr_; }
  void setMyArr(const std::shared_ptr<NSMutableArray>& items) { myArr_ = items; }
  // "-1" for every category, else the decimal index of a category.
  std::shared_ptr<NSString> contentTypeId() const { return contentTypeId_; }
  void setContentTypeId(const std::shared_ptr<NSString>& identifier) { contentTypeId_ = identifier; }
  std::shared_ptr<NSMutableArray> dataSourceArr() const { return dataSourceArr_; }
  void setDataSourceArr(const std::shared_ptr<NSMutableArray>& items) { dataSourceArr_ = items; }
  std::shared_ptr<NSString> pageSize() const { return pageSize_; }
  void setPageSize(const std::shared_ptr<NSString>& size) { pageSize_ = size; }
  std::shared_ptr<ZPProgressHUD> HUD() const { return HUD_; }
  bool isFourPics() const { return isFourPics_; }
  bool isLoading() const { return isLoading_; }
  bool isRefresh() const { return isRefresh_; }
  // The zero-based offset of the first item of the last list request; a
  // first-page request of a list that holds items asks from here.
  std::shared_ptr<NSString> starNo() const { return starNo_; }
  void setStarNo(const std::shared_ptr<NSString>& offset) { starNo_ = offset; }
  // The server's total, as the server wrote it.
  id totalCount() const { return totalCount_; }
  void setTotalCount(const id& count) { totalCount_ = count; }
  // The list request under way; the next list request cancels it.
  std::shared_ptr<RQHTTPRequest> formrequest() const { return formrequest_; }
  void setFormrequest(const std::shared_ptr<RQHTTPRequest>& request) { formrequest_ = request; }
  // Kept for callers; the screen itself never reads it.
  std::shared_ptr<NSMutableArray> phototemp() const { return phototemp_; }
  void setPhototemp(const std::shared_ptr<NSMutableArray>& pictures) { phototemp_ = pictures; }
  std::shared_ptr<DRRefreshHeaderView> header() const { return header_; }
  std::shared_ptr<DRRefreshFooterView> footer() const { return footer_; }
  // The pictures of the last gallery opened.
  std::shared_ptr<NSArray> photoArray() const { return photoArray_; }
  void setPhotoArray(const std::shared_ptr<NSArray>& pictures) { photoArray_ = pictures; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override { return true; }
  void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;

  // Rebuilds the rows from "list.txt" for the current category.
  void requestOrderList();
  // Switches to the category with that decimal index and retitles the
  // screen; a network list page still loading is dropped.
  void goType(const std::shared_ptr<NSString>& typeId);
  // Presents the category picker.
  void actionFilter(const id& sender);
  // Reads the device's orientation: four pictures per grid row in landscape.
  void getRate();
  void doHelpAction(const id& sender);

  // --- the network list ---
  // The first page; dropped while a request is under way.
  void requestOrderListInit();
  // The page after the items held; dropped while a request is under way.
  void requestOrderListOld();
  // The finish and failure selectors of those requests.
  void requestDoneInit(RQHTTPRequest* request);
  void requestDone(RQHTTPRequest* request);
  void requestWentWrong(RQHTTPRequest* request);
  void addHeader();
  void addFooter();
  void doneWithView(DRRefreshBaseView* refreshView);
  // Grid rows of the items held: four a row in landscape, three otherwise.
  long getRows() const;

  // --- the gallery ---
  // Opens the pictures of the item at the sender's tag minus 1000000.
  void viewAction(const id& sender);
  std::size_t numberOfPhotosInPhotoBrowser(PVPhotoBrowser* photoBrowser) override;
  PVPhotoPtr photoBrowserPhotoAtIndex(PVPhotoBrowser* photoBrowser, std::size_t index) override;

  long numberOfSectionsInTableView(UITableView* tableView) override { return 1; }
  long tableViewNumberOfRowsInSection(UITableView* tableView, long section) override;
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                  const NSIndexPathPtr& indexPath) override;
  void tableViewWillDisplayCellForRowAtIndexPath(UITableView* tableView, const std::shared_ptr<UITableViewCell>& cell,
                                                 const NSIndexPathPtr& indexPath) override {}
  void tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPathPtr& indexPath) override;

 private:
  // Sends the list request for starNo_, finishing with `done`.
  void startListRequest(void (MenuV2::*done)(RQHTTPRequest*), const char* doneName);
  // Stores a finished list request's page; `append` adds it to items held.
  void storeListPage(bool append);
  void endRefreshViews();
  // Whether the answer is of a list request the screen no longer waits for.
  bool isForgottenListRequest(const RQHTTPRequest* request) const;
  // Cancels the list request under way, whose answer is not wanted, and
  // ends the loading it stood for.
  void forgetListRequest();

  std::shared_ptr<NSMutableArray> dataSourceArr_;
  std::int64_t flag_ = 0;
  bool isFourPics_ = false;
  std::shared_ptr<NSString> contentTypeId_;
  std::shared_ptr<ZPProgressHUD> HUD_;
  std::shared_ptr<NSMutableArray> myArr_;
  std::shared_ptr<NSMutableArray> phototemp_;
  std::shared_ptr<NSString> pageSize_;
  bool isLoading_ = false;
  bool isRefresh_ = false;
  std::shared_ptr<NSString> starNo_;
  id totalCount_;
  std::shared_ptr<RQHTTPRequest> formrequest_;
  std::shared_ptr<DRRefreshHeaderView> header_;
  std::shared_ptr<DRRefreshFooterView> footer_;
  std::shared_ptr<NSArray> photoArray_;
};
