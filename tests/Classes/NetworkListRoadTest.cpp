// The list screen's network list against the loopback content server: the
// pull-down header asks for the first page, the next-page request appends,
// and failures of every kind leave the list as it was with the refresh
// views back to normal. Nothing in the application starts the network
// list, so the tests call its operations themselves.
#include <gtest/gtest.h>

#include "Classes/MenuV2.h"
#include "http/RQHTTPRequest.h"
#include "platform/foundation/NSLocale.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/UIDevice.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "tests/Classes/ContentRoadFixture.h"
#include "widgets/DRRefreshFooterView.h"
#include "widgets/DRRefreshHeaderView.h"

namespace {

long totalCountOf(const MenuV2& menu) {
  auto total = as<NSNumber>(menu.totalCount());
  return total ? static_cast<long>(total->integerValue()) : -1;
}

std::string statusText(const DRRefreshBaseView& view) {
  auto text = view.statusLabel() ? view.statusLabel()->text() : nullptr;
  return text ? text->str() : "";
}

TEST_F(ContentRoad, PullingTheHeaderDownLoadsTheFirstPage) {
  launch();
  menu->addHeader();
  ASSERT_TRUE(menu->header());
  EXPECT_EQ(menu->header()->superview(), menu->tableView().get());
  const std::vector<std::string> shippedRows = rowTitles(menu->tableView());

  log.clear();
  const CGFloat insetBeforeRefresh = menu->tableView()->contentInset().top;
  pullAndRelease(100);
  waitForListRequest();
  saveScreenshot("network-list-after-refresh");

  EXPECT_EQ(listTargets(), std::vector<std::string>{listTarget(0)});
  EXPECT_TRUE(holdsInOrder(log.lines(), {
                                            "DRRefreshHeaderView----切换到：松开即可刷新的状态",
                                            "urlstring=http://" + contentServer.host() + listTarget(0),
                                            "DRRefreshHeaderView----开始进入刷新状态",
                                            "DRRefreshHeaderView----切换到：正在刷新状态",
                                            "DRRefreshHeaderView----刷新完毕",
                                        }))
      << testing::PrintToString(log.lines());
  EXPECT_EQ(heldListIDs(), expectedListIDs(20));
  auto first = as<NSDictionary>(menu->dataSourceArr()->objectAtIndex(0));
  EXPECT_EQ(as<NSString>(first->objectForKey("title"))->str(), ContentServer::title(0)) << "Chinese text arrives whole";
  EXPECT_EQ(totalCountOf(*menu), ContentServer::kArticleCount);
  EXPECT_FALSE(menu->isRefresh()) << "a page with items ends the pending refresh";
  EXPECT_FALSE(menu->isLoading());
  EXPECT_EQ(menu->header()->state(), RefreshViewStateNormal);
  EXPECT_EQ(statusText(*menu->header()), "上拉可以刷新");
  EXPECT_EQ(rowTitles(menu->tableView()), shippedRows) << "the table keeps showing the shipped list";
  // The list's first row comes back right under the bars (the inset the
  // list had before the header added its band).
  auto table = menu->tableView();
  EXPECT_EQ(table->contentInset().top, insetBeforeRefresh);
  EXPECT_TRUE(runMainLoopUntil([&] { return table->contentOffset().y == -insetBeforeRefresh; }, 3))
      << "the header's band stays in sight: the list's offset is " << table->contentOffset().y;
}

TEST_F(ContentRoad, NextPagesAppendUntilTheLastShortOneAndAnEmptyOneChangesNothing) {
  launch();
  loadFirstPage();
  struct Page {
    long heldBefore;
    long heldAfter;
  } pages[] = {{20, 40}, {40, 45}, {45, 45}};
  for (const Page& page : pages) {
    log.clear();
    menu->requestOrderListOld();
    waitForListRequest();
    EXPECT_TRUE(holdsInOrder(log.lines(), {"[self.arrList count]=" + std::to_string(page.heldBefore),
                                           "urlstring=http://" + contentServer.host() +
                                               listTarget(static_cast<int>(page.heldBefore))}))
        << testing::PrintToString(log.lines());
    EXPECT_EQ(menu->starNo()->str(), std::to_string(page.heldBefore));
    EXPECT_EQ(heldListIDs(), expectedListIDs(static_cast<int>(page.heldAfter)));
    EXPECT_EQ(totalCountOf(*menu), ContentServer::kArticleCount);
  }
  EXPECT_EQ(listTargets(), (std::vector<std::string>{listTarget(0), listTarget(20), listTarget(40), listTarget(45)}));
}

TEST_F(ContentRoad, ARefreshOfAFullListAsksFromTheStartAndKeepsTheItemsHeld) {
  launch();
  menu->addHeader();
  loadFirstPage();
  menu->requestOrderListOld();
  waitForListRequest();
  ASSERT_EQ(menu->dataSourceArr()->count(), 40u);

  pullAndRelease(100);
  waitForListRequest();
  EXPECT_EQ(listTargets().back(), listTarget(0));
  EXPECT_EQ(heldListIDs(), expectedListIDs(40)) << "the first page is not put in front again";
  EXPECT_FALSE(menu->isRefresh());
}

TEST_F(ContentRoad, ACategoryAsksForItsOwnItems) {
  launch();
  menu->goType(NSStr("7"));
  loadFirstPage();
  EXPECT_EQ(listTargets(), std::vector<std::string>{listTarget(0, "7")});
  EXPECT_EQ(heldListIDs(), (std::vector<std::string>{ContentServer::listID(7), ContentServer::listID(22),
                                                     ContentServer::listID(37)}));
  EXPECT_EQ(totalCountOf(*menu), 3);
}

// What a caller sets is what the list goes on from: the start offset of a
// first-page request for a list that holds items, the total until the
// server tells another, and a request that the next one cancels.
TEST_F(ContentRoad, TheListGoesOnFromWhatTheCallerSet) {
  launch();
  loadFirstPage();
  ASSERT_EQ(heldListIDs().size(), 20u);

  auto pictures = NSMutableArray::array();
  menu->setPhototemp(pictures);
  EXPECT_EQ(menu->phototemp(), pictures);
  menu->setTotalCount(NSNumber::numberWithInt(7));
  EXPECT_EQ(totalCountOf(*menu), 7);
  auto callers = RQHTTPRequest::requestWithURL(NSURL::URLWithString("http://" + contentServer.host() + "/other"));
  menu->setFormrequest(callers);
  EXPECT_EQ(menu->formrequest(), callers);
  menu->setStarNo(NSStr("40"));

  menu->requestOrderListInit();
  EXPECT_TRUE(runMainLoopUntil([&] { return callers->isCancelled(); }, kRequestTimeout))
      << "the list's own request takes its place";
  waitForListRequest();
  EXPECT_EQ(listTargets().back(), listTarget(40));
  EXPECT_EQ(totalCountOf(*menu), ContentServer::kArticleCount);
}

// A category chosen in the picker while a page of the list loads: that
// page belongs to the category left behind and is dropped, the refresh it
// stood for ends, and the list goes on with the chosen category's items.
TEST_F(ContentRoad, ACategoryChosenWhileAPageLoadsShowsOnlyItsOwnItems) {
  launch();
  menu->addHeader();
  contentServer.setScenario("slow:1500");
  pullAndRelease(100);
  ASSERT_TRUE(menu->isLoading());
  std::shared_ptr<RQHTTPRequest> leftBehind = menu->formrequest();

  tapSearchButton();
  ASSERT_TRUE(presentedPicker());
  tapRow(presentedPicker()->tableView(), 7);
  ASSERT_EQ(menu->contentTypeId()->str(), "7");
  EXPECT_FALSE(menu->isLoading());
  EXPECT_EQ(menu->header()->state(), RefreshViewStateNormal);
  contentServer.setScenario("ok");
  ASSERT_TRUE(runMainLoopUntil([&] { return leftBehind->isFinished(); }, kRequestTimeout));
  ASSERT_TRUE(runMainLoopThroughQueuedActions()) << "whatever the ended request reported has arrived";
  EXPECT_TRUE(heldListIDs().empty()) << "the page of every category is dropped";

  const std::vector<std::string> seventh = {ContentServer::listID(7), ContentServer::listID(22),
                                            ContentServer::listID(37)};
  menu->requestOrderListOld();
  waitForListRequest();
  EXPECT_EQ(listTargets().back(), listTarget(0, "7"));
  EXPECT_EQ(heldListIDs(), seventh);

  pullAndRelease(100);
  waitForListRequest();
  EXPECT_EQ(listTargets().back(), listTarget(0, "7"));
  EXPECT_EQ(heldListIDs(), seventh);
  EXPECT_FALSE(menu->isRefresh());
}

// The list request introduces itself with the default user agent: the
// application's name and version, then the device's model, system and
// version and the locale, in the fixed layout servers parse.
TEST_F(ContentRoad, TheListRequestCarriesTheApplicationsDefaultUserAgent) {
  launch();
  loadFirstPage();
  const auto requests = contentServer.requestsTo(ContentServer::kListPath);
  ASSERT_FALSE(requests.empty());
  const auto& headers = requests.back().headers;
  ASSERT_TRUE(headers.count("user-agent"));
  auto device = UIDevice::currentDevice();
  EXPECT_EQ(headers.at("user-agent"), "Quorlin 1.0 (" + device->model() + "; " + device->systemName() + " " +
                                          device->systemVersion() + "; " +
                                          NSLocale::currentLocale()->localeIdentifier() + ")");
}

TEST_F(ContentRoad, ARequestAskedForWhileOneIsUnderWayIsDropped) {
  launch();
  menu->addHeader();
  contentServer.setScenario("slow:2500");
  log.clear();
  pullAndRelease(100);
  ASSERT_TRUE(menu->isLoading());
  EXPECT_EQ(menu->header()->state(), RefreshViewStateRefreshing);
  EXPECT_EQ(statusText(*menu->header()), "正在帮你刷新...");
  saveScreenshot("network-list-refreshing");
  // The arrow and the spinner's room come from the bundle the application ships.
  ASSERT_TRUE(menu->header()->arrowImage() && menu->header()->arrowImage()->image());
  EXPECT_GE(menu->header()->activityView()->bounds().size.width, 10) << "a spinner, not a dot";
  EXPECT_TRUE(menu->header()->activityView()->isAnimating());
  auto underWay = menu->formrequest();

  menu->requestOrderListInit();
  menu->requestOrderListOld();
  EXPECT_EQ(menu->formrequest(), underWay);
  EXPECT_FALSE(log.contains("[self.arrList count]"));

  waitForListRequest();
  EXPECT_EQ(listTargets().size(), 1u);
  EXPECT_EQ(heldListIDs(), expectedListIDs(20)) << "a slow answer still arrives";
  EXPECT_EQ(menu->header()->state(), RefreshViewStateNormal);
}

// Whatever goes wrong, the items and the total stay as they were, the
// refresh views go back to normal and a later request is possible.
TEST_F(ContentRoad, FailuresLeaveTheListAsItWas) {
  const char* const scenarios[] = {"broken", "cut", "malformed", "status:500", "empty"};
  launch();
  menu->addHeader();
  menu->addFooter();
  loadFirstPage();
  for (const char* scenario : scenarios) {
    SCOPED_TRACE(scenario);
    contentServer.setScenario(scenario);
    pullAndRelease(100);
    waitForListRequest();
    EXPECT_EQ(heldListIDs(), expectedListIDs(20));
    EXPECT_EQ(totalCountOf(*menu), ContentServer::kArticleCount);
    EXPECT_TRUE(menu->isRefresh()) << "the refresh stays pending until a page with items arrives";
    EXPECT_EQ(menu->header()->state(), RefreshViewStateNormal);
    EXPECT_EQ(menu->footer()->state(), RefreshViewStateNormal);

    menu->requestOrderListOld();
    waitForListRequest();
    EXPECT_EQ(listTargets().back(), listTarget(0)) << "a pending refresh asks from the start";
    EXPECT_EQ(heldListIDs(), expectedListIDs(20));
  }
}

TEST_F(ContentRoad, WithoutAConfiguredHostTheRequestFailsAndTheListStaysEmpty) {
  launch();
  ContentServerHost::setHost("");
  menu->addHeader();
  pullAndRelease(100);
  waitForListRequest();
  EXPECT_TRUE(listTargets().empty());
  EXPECT_EQ(menu->dataSourceArr()->count(), 0u);
  EXPECT_EQ(menu->header()->state(), RefreshViewStateNormal);
}

// The request holds the screen without owning it: a screen that goes while
// its request runs must not be called when the answer comes.
TEST_F(ContentRoad, AScreenThatGoesWhileItsRequestRunsIsNotCalled) {
  launch();
  contentServer.setScenario("slow:500");
  auto other = std::make_shared<MenuV2>();
  other->setContentTypeId(NSStr("-1"));
  ASSERT_TRUE(other->view());
  other->requestOrderListInit();
  std::shared_ptr<RQHTTPRequest> request = other->formrequest();
  ASSERT_TRUE(request);
  other.reset();
  ASSERT_TRUE(runMainLoopUntil([&] { return request->isFinished(); }, kRequestTimeout));
  ASSERT_TRUE(runMainLoopThroughQueuedActions()) << "whatever the ended request reported has arrived";
  EXPECT_TRUE(request->error()) << "the request went with its screen";
}

TEST_F(ContentRoad, PullingTheFooterRereadsTheShippedListAndStaysUntilARequestEnds) {
  launch();
  menu->addFooter();
  ASSERT_EQ(menu->footer()->superview(), menu->tableView().get());
  log.clear();
  pullAndRelease(-100);
  ASSERT_TRUE(runMainLoopUntil([&] { return menu->footer()->state() == RefreshViewStateRefreshing; }, kRequestTimeout));
  settle();
  saveScreenshot("network-list-load-more");
  EXPECT_TRUE(holdsInOrder(log.lines(), {"contentTypeId=-1", "DRRefreshFooterView----开始进入刷新状态"}))
      << testing::PrintToString(log.lines());
  EXPECT_TRUE(listTargets().empty()) << "the footer reads the shipped list, not the server";
  EXPECT_EQ(menu->footer()->state(), RefreshViewStateRefreshing);
  EXPECT_EQ(statusText(*menu->footer()), "正在帮你加载数据...");

  menu->requestOrderListOld();
  waitForListRequest();
  saveScreenshot("network-list-after-load-more");
  EXPECT_EQ(menu->footer()->state(), RefreshViewStateNormal);
  EXPECT_EQ(heldListIDs(), expectedListIDs(20));

  pullAndRelease(-100);
  ASSERT_EQ(menu->footer()->state(), RefreshViewStateRefreshing);
  menu->doneWithView(menu->footer().get());
  EXPECT_TRUE(runMainLoopUntil([&] { return menu->footer()->state() == RefreshViewStateNormal; }, 3));
}

TEST_F(ContentRoad, GridRowsCountThreeOrFourItemsARow) {
  launch();
  struct Case {
    std::size_t items;
    UIDeviceOrientation orientation;
    long rows;
  } cases[] = {
      {7, UIDeviceOrientationPortrait, 3},      {7, UIDeviceOrientationLandscapeLeft, 2},
      {0, UIDeviceOrientationPortrait, 0},      {20, UIDeviceOrientationPortrait, 7},
      {20, UIDeviceOrientationLandscapeRight, 5},
  };
  for (const Case& c : cases) {
    auto items = NSMutableArray::array();
    for (std::size_t i = 0; i < c.items; ++i) items->addObject(NSDictionary::dictionary());
    menu->setDataSourceArr(items);
    UIDevice::currentDevice()->setOrientation(c.orientation);
    menu->getRate();
    EXPECT_EQ(menu->getRows(), c.rows) << c.items << " items, orientation " << c.orientation;
  }
  UIDevice::currentDevice()->setOrientation(UIDeviceOrientationPortrait);
}

}  // namespace
