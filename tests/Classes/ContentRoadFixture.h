#pragma once
// The application with its network list and galleries pointed at a loopback
// content server of our own (every test starts with its normal answers),
// and ways to drive the list's refresh views as a finger does.

#include <memory>
#include <string>
#include <vector>

#include "Classes/ContentServerHost.h"
#include "Classes/MenuV2.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITableView.h"
#include "tests/Classes/AppRoadFixture.h"
#include "tests/support/ui/ScrollViewDrags.h"
#include "tools/adserver/ContentServer.h"
#include "widgets/DRRefreshFooterView.h"
#include "widgets/DRRefreshHeaderView.h"

// One server for the whole program, as for the ads.
inline ContentServer& sharedContentServer() {
  static ContentServer server;
  return server;
}

class ContentRoad : public ShippedContent {
 protected:
  static constexpr double kRequestTimeout = 20;

  void SetUp() override {
    ShippedContent::SetUp();
    contentServer.setScenario("ok");
    ContentServerHost::setHost(contentServer.host());
    listRequestsBefore = contentServer.requestsTo(ContentServer::kListPath).size();
  }

  // Waits until the list request under way has ended and its refresh views
  // have gone back to normal.
  void waitForListRequest() {
    auto normal = [](const auto& view) {
      return !view || view->state() == RefreshViewStateNormal;
    };
    ASSERT_TRUE(runMainLoopUntil(
        [&] { return !menu->isLoading() && normal(menu->header()) && normal(menu->footer()); }, kRequestTimeout));
    settle();
  }
  void loadFirstPage() {
    menu->requestOrderListInit();
    waitForListRequest();
  }

  // The targets of the list requests this test sent.
  std::vector<std::string> listTargets() const {
    std::vector<std::string> targets;
    auto all = contentServer.requestsTo(ContentServer::kListPath);
    for (std::size_t i = listRequestsBefore; i < all.size(); ++i) targets.push_back(all[i].target);
    return targets;
  }
  static std::string listTarget(int start, const std::string& category = "-1") {
    return std::string(ContentServer::kListPath) + "?start=" + std::to_string(start) + "&size=20&subtypeid=" + category;
  }

  // The "listid" of every item the list holds, in order.
  std::vector<std::string> heldListIDs() const {
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < menu->dataSourceArr()->count(); ++i) {
      auto item = as<NSDictionary>(menu->dataSourceArr()->objectAtIndex(i));
      auto listID = item ? as<NSString>(item->objectForKey("listid")) : nullptr;
      ids.push_back(listID ? listID->str() : "");
    }
    return ids;
  }
  static std::vector<std::string> expectedListIDs(int count) {
    std::vector<std::string> ids;
    for (int position = 0; position < count; ++position) ids.push_back(ContentServer::listID(position));
    return ids;
  }

  // A finger pulls the table's content down (or, with a negative distance,
  // up from its end) by that much beyond its edge, then lifts.
  void pullAndRelease(CGFloat distance) {
    auto table = menu->tableView();
    const CGFloat top = -table->contentInset().top;
    const CGFloat bottom = std::max(top, table->contentSize().height - table->bounds().size.height);
    simulateDrag(*table, CGVectorMake(0, UIScrollView::kDragStartDistance + 1), false);
    table->setContentOffset(CGPointMake(0, distance > 0 ? top - distance : bottom - distance));
    simulateRelease(*table);
    runMainLoopUntil([&] { return !table->isDecelerating(); }, 3);
  }

  ContentServer& contentServer = sharedContentServer();
  std::size_t listRequestsBefore = 0;
};
