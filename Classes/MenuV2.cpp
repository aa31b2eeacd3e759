/*
 * Turns the category in contentTypeId_ into table rows: requestOrderList filters the content of
 * "list.txt" into myArr_ and reloads the table, and the row count, the cells and the taps all work
 * from that same array. viewDidLoad builds the first rows, and goType builds them again after
 * storing a new category. A tapped item reaches the detail screen through the application
 * delegate. getRate runs before the reloads on appearing and rotating, so isFourPics_ follows the
 * device.
 */
#include "Classes/MenuV2.h"

#include "Classes/ArticleCatalogue.h"
#include "Classes/BannerExampleAppDelegate.h"
#include "Classes/CategoryTable.h"
#include "Classes/ContentFile.h"
#include "Classes/DetailViewController.h"
#include "Classes/DeviceOrientationReport.h"
#include "Classes/TextIntegerValue.h"
#include "Classes/tableViewControllerList.h"
#include "http/RQHTTPRequest.h"
#include "platform/foundation/NSLog.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/foundation/UIDevice.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableViewCell.h"
#include "widgets/ZPProgressHUD.h"

namespace {
const char* const kMenuCellIdentifier = "Cell";
}  // namespace

MenuV2::MenuV2(UITableViewStyle style)
    : UITableViewController(style), dataSourceArr_(NSMutableArray::array()), starNo_(NSStr("0")) {}

// The request holds its delegate without owning it: it must not call a
// screen that is gone.
MenuV2::~MenuV2() {
  // formrequest_ is null while no list request has been set. The delegate is cleared before the
  // cancel, so that nothing the cancel reports can reach an object already being destroyed.
  if (!formrequest_) return;
  formrequest_->setDelegate(nullptr);
  formrequest_->cancel();
}

void MenuV2::viewDidLoad() {
  navigationItem()->setTitle("Quorlin");
  navigationItem()->setRightBarButtonItem(
      UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemSearch, self<MenuV2>(), &MenuV2::actionFilter));
  HUD_ = ZPProgressHUD::initWithView(view());
  view()->addSubview(HUD_);
  NSLog("self.contentTypeId=%@", contentTypeId_);
  getRate();
  flag_ = 0;
  UITableViewController::viewDidLoad();
  dataSourceArr_ = NSMutableArray::array();
  pageSize_ = NSStr("20");
  // contentTypeId_ is read in here, so a category set before the view loads already decides the
  // first rows.
  requestOrderList();
}

void MenuV2::viewWillAppear(bool animated) {
  UITableViewController::viewWillAppear(animated);
  getRate();
  tableView()->reloadData();
}

void MenuV2::didRotateFromInterfaceOrientation(UIInterfaceOrientation) {
  getRate();
  tableView()->reloadData();
}

void MenuV2::requestOrderList() {
  NSLog("contentTypeId=%@", contentTypeId_);
  id groups = readContentFile("list.txt");
  myArr_ = articleItemsForCategory(groups, textIntegerValue(contentTypeId_ ? contentTypeId_->str() : ""));
  // The cells on screen still show the array just replaced, so the table has to ask for its count
  // and cells again.
  tableView()->reloadData();
}

void MenuV2::goType(const std::shared_ptr<NSString>& typeId) {
  NSLog("tid=%@", typeId);
  // Stored first, because requestOrderList takes the category from this member and not from an
  // argument.
  contentTypeId_ = typeId;
  dataSourceArr_ = NSMutableArray::array();
  // A page still loading belongs to the category left behind.
  forgetListRequest();
  requestOrderList();
  const int index = textIntegerValue(typeId ? typeId->str() : "");
  navigationItem()->setTitle(stringWithFormat("Quorlin-%@", categoryTitleAtIndex(index)));
}

void MenuV2::actionFilter(const id&) {
  auto picker = std::make_shared<tableViewControllerList>(UITableViewStylePlain);
  // The picker is presented over this screen, not pushed, so it needs a navigation controller of
  // its own to have a navigation bar.
  auto wrapper = UINavigationController::withRootViewController(picker);
  navigationController()->presentViewController(wrapper, true, nullptr);
}

void MenuV2::getRate() {
  const DeviceOrientationReport report = reportForDeviceOrientation(UIDevice::currentDevice()->orientation());
  isFourPics_ = report.fourPicturesPerRow;
  NSLog("%@", report.logLine);
}

void MenuV2::doHelpAction(const id&) { NSLog("doHelpAction"); }

long MenuV2::tableViewNumberOfRowsInSection(UITableView*, long) {
  // myArr_ may still be null; the zero then keeps the table from asking for cells, which use the
  // array unchecked.
  return myArr_ ? static_cast<long>(myArr_->count()) : 0;
}

std::shared_ptr<UITableViewCell> MenuV2::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                        const NSIndexPathPtr& indexPath) {
  auto cell = tableView->dequeueReusableCellWithIdentifier(kMenuCellIdentifier);
  if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, kMenuCellIdentifier);
  auto item = as<NSDictionary>(myArr_->objectAtIndex(indexPath->row()));
  auto title = item ? as<NSString>(item->objectForKey("title")) : nullptr;
  // A reused cell still carries its former row's title, so the text is set even when the item has
  // none.
  cell->textLabel()->setText(title ? title->str() : std::string());
  return cell;
}

void MenuV2::tableViewDidSelectRowAtIndexPath(UITableView*, const NSIndexPathPtr& indexPath) {
  auto item = as<NSDictionary>(myArr_->objectAtIndex(indexPath->row()));
  NSLog("dic=%@", item);
  // The detail screen is built without arguments, so the item is put in the delegate before that
  // screen exists.
  BannerExampleAppDelegate::shared()->setDicShare(item);
  auto detail = std::make_shared<DetailViewController>();
  navigationController()->pushViewController(detail, true);
}
