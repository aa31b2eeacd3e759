#pragma once
// A view controller whose view is a table, with itself as the table's data
// source and delegate. The table loads its data when it first appears, and
// the selected row is cleared at each appearance.

#include <memory>

#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

class UITableViewController : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
 public:
  // `initWithStyle:`.
  explicit UITableViewController(UITableViewStyle style = UITableViewStylePlain);
  NS_DECLARE_CLASS(UITableViewController)

  std::shared_ptr<UITableView> tableView();
  void setTableView(const std::shared_ptr<UITableView>& tableView);
  UITableViewStyle tableViewStyle() const { return style_; }
  bool clearsSelectionOnViewWillAppear() const { return clearsSelectionOnViewWillAppear_; }
  void setClearsSelectionOnViewWillAppear(bool clears) { clearsSelectionOnViewWillAppear_ = clears; }

  void loadView() override;
  void viewWillAppear(bool animated) override;

  // An empty table until a subclass says otherwise.
  long tableViewNumberOfRowsInSection(UITableView* tableView, long section) override { return 0; }
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                  const NSIndexPathPtr& indexPath) override {
    return nullptr;
  }

 private:
  UITableViewStyle style_;
  bool clearsSelectionOnViewWillAppear_ = true;
};
