#pragma once
// The application's main screen: a plain table of article titles read from
// "list.txt", for every category or for the one chosen in the category
// picker. A search button opens the picker; a tap on a row hands the item to
// the application delegate and opens the detail screen.

#include <cstdint>
#include <memory>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSString.h"
#include "platform/ui/UITableViewController.h"

class ZPProgressHUD;
class UIBarButtonItem;

class MenuV2 : public UITableViewController {
 public:
  explicit MenuV2(UITableViewStyle style = UITableViewStylePlain);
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

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override { return true; }
  void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;

  // Rebuilds the rows from "list.txt" for the current category.
  void requestOrderList();
  // Switches to the category with that decimal index and retitles the screen.
  void goType(const std::shared_ptr<NSString>& typeId);
  // Presents the category picker.
  void actionFilter(const id& sender);
  // Reads the device's orientation: four pictures per grid row in landscape.
  void getRate();
  void doHelpAction(const id& sender);

  long numberOfSectionsInTableView(UITableView* tableView) override { return 1; }
  long tableViewNumberOfRowsInSection(UITableView* tableView, long section) override;
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                  const NSIndexPathPtr& indexPath) override;
  void tableViewWillDisplayCellForRowAtIndexPath(UITableView* tableView, const std::shared_ptr<UITableViewCell>& cell,
                                                 const NSIndexPathPtr& indexPath) override {}
  void tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPathPtr& indexPath) override;

 private:
  std::shared_ptr<NSMutableArray> dataSourceArr_;
  std::int64_t flag_ = 0;
  bool isFourPics_ = false;
  std::shared_ptr<NSString> contentTypeId_;
  std::shared_ptr<ZPProgressHUD> HUD_;
  std::shared_ptr<NSMutableArray> myArr_;
  std::shared_ptr<NSString> pageSize_;
};
