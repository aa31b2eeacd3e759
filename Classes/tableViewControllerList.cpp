/*
 * Copies the category titles into an array when the view loads and serves them as the rows of one
 * section. The row number doubles as the category's index, so the array must keep the order of
 * categoryTitles.
 */
#include "Classes/tableViewControllerList.h"

#include "Classes/BannerExampleAppDelegate.h"
#include "Classes/CategoryTable.h"
#include "platform/foundation/NSFormat.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITableViewCell.h"

namespace {
const char* const kListCellIdentifier = "Cell";
}  // namespace

void tableViewControllerList::viewDidLoad() {
  UITableViewController::viewDidLoad();
  // A new array each time keeps a repeated load from doubling the rows.
  myarray_ = NSMutableArray::array();
  for (const std::string& title : categoryTitles()) myarray_->addObject(NSStr(title));
  navigationItem()->setTitle("Quorlin");
}

long tableViewControllerList::tableViewNumberOfRowsInSection(UITableView*, long) {
  // No rows until viewDidLoad has made the array.
  return myarray_ ? static_cast<long>(myarray_->count()) : 0;
}

std::shared_ptr<UITableViewCell> tableViewControllerList::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                         const NSIndexPathPtr& indexPath) {
  auto cell = tableView->dequeueReusableCellWithIdentifier(kListCellIdentifier);
  if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, kListCellIdentifier);
  auto title = as<NSString>(myarray_->objectAtIndex(indexPath->row()));
  // Set for recycled cells too, which still carry another row's title.
  cell->textLabel()->setText(title ? title->str() : std::string());
  return cell;
}

void tableViewControllerList::tableViewDidSelectRowAtIndexPath(UITableView*, const NSIndexPathPtr& indexPath) {
  auto delegate = BannerExampleAppDelegate::shared();
  // The index travels as decimal text: the third row sends "2".
  auto index = NSStr(stringWithFormat("%i", static_cast<std::int32_t>(indexPath->row())));
  if (delegate) delegate->showImageList(index);
  dismissViewControllerAnimated(true, nullptr);
}
