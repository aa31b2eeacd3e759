#pragma once
// The modal category picker: the fifteen category titles; a choice goes to
// the article list through the application delegate and closes the picker.

#include <memory>

#include "platform/foundation/NSArray.h"
#include "platform/ui/UITableViewController.h"

class tableViewControllerList : public UITableViewController {
 public:
  explicit tableViewControllerList(UITableViewStyle style = UITableViewStylePlain) : UITableViewController(style) {}
  NS_DECLARE_CLASS(tableViewControllerList)

  std::shared_ptr<NSMutableArray> myarray() const { return myarray_; }
  void setMyarray(const std::shared_ptr<NSMutableArray>& titles) { myarray_ = titles; }

  void viewDidLoad() override;

  long numberOfSectionsInTableView(UITableView* tableView) override { return 1; }
  long tableViewNumberOfRowsInSection(UITableView* tableView, long section) override;
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                  const NSIndexPathPtr& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPathPtr& indexPath) override;

 private:
  std::shared_ptr<NSMutableArray> myarray_;
};
