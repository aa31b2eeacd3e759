/*
 * Makes a table the controller's view and answers for it as data source and delegate. loadView()
 * builds and connects the table but does not load it; viewWillAppear() does that later, which
 * leaves a subclass time to prepare its data.
 */
#include "platform/ui/UITableViewController.h"

#include "platform/foundation/NSClass.h"
#include "platform/ui/UIScreen.h"

NS_REGISTER_CLASS(NSClassDescription::of<UITableViewController, UIViewController>()
                      .protocols({"UITableViewDataSource", "UITableViewDelegate"}));

UITableViewController::UITableViewController(UITableViewStyle style) : style_(style) {}

std::shared_ptr<UITableView> UITableViewController::tableView() { return as<UITableView>(view()); }

void UITableViewController::setTableView(const std::shared_ptr<UITableView>& tableView) { setView(tableView); }

void UITableViewController::loadView() {
  auto table = std::make_shared<UITableView>(UIScreen::mainScreen()->bounds(), style_);
  table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  auto self = this->self<UITableViewController>();
  // The casts pick out the right base: the class has three, and a pointer to one is not
  // interchangeable with a pointer to another.
  table->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
  table->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
  setView(table);
}

void UITableViewController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  auto table = tableView();
  if (!table) return;
  // Skipped once the table has its data, so a subclass whose data changes later must reload the
  // table itself.
  if (!table->hasLoadedData()) table->reloadData();
  if (clearsSelectionOnViewWillAppear_) table->deselectRowAtIndexPath(table->indexPathForSelectedRow(), animated);
}
