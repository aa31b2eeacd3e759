// The application's main road, driven in-process through touches on its
// window: launch, the list, the category picker, a category, an article and
// back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Classes/BannerExampleAppDelegate.h"
#include "Classes/DetailViewController.h"
#include "Classes/MenuV2.h"
#include "Classes/tableViewControllerList.h"
#include "ads/foundation/ORVRequestError.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/UIDevice.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIWindow.h"
#include "tests/Classes/AppRoadFixture.h"

namespace {

// A list of three groups with 2, 0 and 3 items, a second group named "精华"
// and a group whose name is not a category, with the articles they name.
const char* const kFixtureList = R"([
  {"name": "精华", "list": [{"title": "甲", "file": "a.json"}, {"title": "乙", "file": "b.json"}]},
  {"name": "推荐", "list": []},
  {"name": "其他", "list": [{"title": "丙", "file": "c.json"}, {"title": "丁", "file": "missing.json"},
                           {"title": "戊", "file": "empty.json"}]},
  {"name": "精华", "list": [{"title": "己", "file": "a.json"}]}
])";

// The start type is "-1", which stands for no chosen category, so the list holds the articles of
// all categories. The order check lets other log lines come between the wanted ones, so a new line
// elsewhere in the launch does not break it, while a change of order does.
TEST_F(ShippedContent, LaunchLogsInOrderAndListsEveryCategory) {
  launch();
  const std::string documents = resources.documents();
  EXPECT_TRUE(holdsInOrder(log.lines(), {"目录创建成功", documents, "self.contentTypeId=-1", "螢幕直立",
                                         "contentTypeId=-1"}))
      << testing::PrintToString(log.lines());
  EXPECT_TRUE(NSFileManager::defaultManager()->fileExistsAtPath(documents + "/RuvImgCache"));
  EXPECT_EQ(window.get(), UIWindow::keyWindow());
  EXPECT_FALSE(delegate->nav());
  EXPECT_EQ(menu->navigationItem()->title(), "Quorlin");
  EXPECT_EQ(menu->contentTypeId()->str(), "-1");

  auto titles = rowTitles(menu->tableView());
  EXPECT_EQ(titles.size(), 45u) << "three articles in each of the fifteen categories";
  EXPECT_EQ(titles.front(), "大熊猫");
  EXPECT_EQ(titles.back(), "地图的秘密");

  // A later launch finds the folder.
  log.clear();
  // The launch method runs a second time on the same application and the same documents folder.
  // The folder made by the first run is still there, so creating it now fails and the other line
  // is logged. The log was cleared just before, so the line can come from this run alone.
  delegate->applicationDidFinishLaunchingWithOptions(application.get(), nullptr);
  EXPECT_TRUE(log.contains("目录创建失败"));
}

// The index of the tapped row serves as the category's type: row 7, the eighth, logs "tid=7", and
// the menu then reads its list again with "contentTypeId=7" and puts the category's name after
// "Quorlin-" in its title.
TEST_F(ShippedContent, SearchButtonOpensThePickerAndAChoiceNarrowsTheList) {
  launch();
  tapSearchButton();
  auto picker = presentedPicker();
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->navigationItem()->title(), "Quorlin");
  EXPECT_TRUE(picker->navigationItem()->rightBarButtonItems().empty());
  auto categories = rowTitles(picker->tableView());
  ASSERT_EQ(categories.size(), 15u);
  EXPECT_EQ(categories.front(), "生物王国");
  EXPECT_EQ(categories.back(), "百科全书");

  // The launch has already logged a contentTypeId line; clearing here leaves just what the tap on
  // the picker causes.
  log.clear();
  tapRow(picker->tableView(), 7);
  EXPECT_TRUE(holdsInOrder(log.lines(), {"testtest", "tid=7", "contentTypeId=7"}));
  EXPECT_FALSE(navigation->presentedViewController()) << "the picker went away as a whole";
  EXPECT_EQ(menu->navigationItem()->title(), "Quorlin-历史的长河");
  EXPECT_EQ(rowTitles(menu->tableView()), (std::vector<std::string>{"秦始皇统一中国", "郑和下西洋", "古代的计时"}));

  // Choosing again reloads that category again.
  tapSearchButton();
  // The first picker was dismissed with its navigation controller, so the presented one is looked
  // up afresh instead of reusing the variable above.
  ASSERT_TRUE(presentedPicker());
  tapRow(presentedPicker()->tableView(), 0);
  EXPECT_EQ(menu->navigationItem()->title(), "Quorlin-生物王国");
  EXPECT_EQ(rowTitles(menu->tableView()).front(), "大熊猫");
}

// A person scrolls the list of every article far down, then chooses a
// category of three articles: they show from the top, and a tap where the
// first row is drawn under the bar opens the category's first article.
TEST_F(ShippedContent, ACategoryChosenFromAScrolledListShowsItsFirstRowAtTheTop) {
  launch();
  auto table = menu->tableView();
  // One drag moves the finger 400 points, less than the 500 asked for below, so two are made.
  // finishScrolling then brings the movement to its end, so that the offset no longer changes
  // while the picker is opened.
  window->drag(CGPointMake(160, 500), CGPointMake(160, 100));
  window->drag(CGPointMake(160, 500), CGPointMake(160, 100));
  table->finishScrolling();
  // A precondition of the test: from an offset near the top, the list would show its first row
  // after the choice even if the offset were left as it was.
  ASSERT_GT(table->contentOffset().y, 500);
  tapSearchButton();
  ASSERT_TRUE(presentedPicker());
  tapRow(presentedPicker()->tableView(), 7);
  ASSERT_EQ(rowTitles(table).size(), 3u);
  // At rest at the top, the offset is the negative of the top inset, not zero: with an inset of 64
  // it is -64, which puts the first row directly under the bar.
  EXPECT_EQ(table->contentOffset(), CGPointMake(0, -table->contentInset().top));
  saveScreenshot("category-after-scrolled-list");

  log.clear();
  // The point is worked out from the bar's lower edge and not with rowMiddle, which asks the table
  // itself and so would follow a wrong offset to wherever the row had gone. The tap thus checks
  // what a person sees under the bar.
  const CGFloat firstRowMiddle = CGRectGetMaxY(navigation->navigationBar()->frame()) + table->rowHeight() / 2;
  window->tap(CGPointMake(160, firstRowMiddle));
  settle();
  auto detail = std::dynamic_pointer_cast<DetailViewController>(navigation->topViewController());
  ASSERT_TRUE(detail) << "no row under the finger";
  // The screen builds its text in later main loop work and has no title until then, so the title
  // can be read only after this wait.
  ASSERT_TRUE(runMainLoopUntil([&] { return detail->textLabel() != nullptr; }));
  EXPECT_EQ(detail->navigationItem()->title(), "秦始皇统一中国");
}

// The parameter is the screen's height in points; the width stays 320, as launch() sets it.
class DetailScreen : public ShippedContent, public testing::WithParamInterface<CGFloat> {};

TEST_P(DetailScreen, TapOpensTheArticleBetweenTheBarAndTheBannerStrip) {
  const CGFloat height = GetParam();
  launch(height);
  // Taken before the tap, so that the check on dicShare compares pointers with the object the list
  // held, and an equal copy would not pass.
  auto item = as<NSDictionary>(menu->myArr()->objectAtIndex(1));
  log.clear();
  // Tapped directly and not through tapRow, whose settle() runs the main loop: the text could then
  // be built before the checks below that the screen is still untitled and has no label.
  window->tap(rowMiddle(menu->tableView(), 1));
  EXPECT_TRUE(log.contains("dic=" + item->description()));
  EXPECT_EQ(delegate->dicShare(), item) << "the very item of the list";

  auto detail = std::dynamic_pointer_cast<DetailViewController>(navigation->topViewController());
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->navigationItem()->title(), "") << "untitled until the text is built";
  EXPECT_FALSE(detail->textLabel());
  ASSERT_TRUE(runMainLoopUntil([&] { return detail->textLabel() != nullptr; }));
  // Ends the push transition before frames are compared.
  settle();

  EXPECT_EQ(detail->navigationItem()->title(), "蜜蜂的舞蹈");
  auto label = detail->textLabel();
  auto scroll = detail->textScrollView();
  EXPECT_EQ(label->superview(), scroll.get());
  EXPECT_EQ(label->numberOfLines(), 0);
  EXPECT_EQ(label->frame().origin, CGPointZero);
  EXPECT_EQ(label->frame().size.width, 312);
  const CGFloat h = label->frame().size.height;
  EXPECT_GT(h, 100);
  // The logged height is narrowed to float, rounded up and printed with six decimals: a label 240
  // points high gives "240.000000".
  EXPECT_TRUE(log.contains(stringWithFormat("%f", std::ceil(static_cast<float>(h)))));
  // The text fills what the 64 points down to the bar's lower edge and the 50 of the banner leave:
  // 480 - 64 - 50 = 366 on the short screen and 568 - 64 - 50 = 454 on the tall one.
  EXPECT_EQ(scroll->frame(), CGRectMake(0, 64, 320, height - 64 - 50));
  EXPECT_EQ(scroll->contentSize(), CGSizeMake(312, h));
  EXPECT_EQ(detail->view()->backgroundColor()->isEqual(UIColor::whiteColor().get()), true);

  // The banner along the bottom edge, above the text.
  auto banner = detail->adBanner();
  ASSERT_TRUE(banner);
  // The strip begins where the text area ends: on the short screen 480 - 50 = 430, which is also
  // 64 + 366, so the two neither overlap nor leave a gap.
  EXPECT_EQ(banner->frame(), CGRectMake(0, height - 50, 320, 50));
  EXPECT_TRUE(ORVAdSizesEqual(banner->adSize(), kORVAdSizeBanner));
  EXPECT_EQ(detail->view()->subviews().back(), banner);
  EXPECT_EQ(banner->adUnitID(), "ov-app-pub-4817290365518024/6152093847");
  EXPECT_EQ(banner->delegate().get(), static_cast<ORVBannerViewDelegate*>(detail.get()));
  EXPECT_EQ(banner->rootViewController(), detail);
  // The log was last cleared before the tap that opened the screen, so this covers the banner's
  // whole setup.
  EXPECT_FALSE(log.contains("Must set the rootViewController")) << "set before the request";
}

INSTANTIATE_TEST_SUITE_P(Screens, DetailScreen, testing::Values(480.0, 568.0));

// The short screen leaves 366 points for the text, which makes it easier for the article to
// overflow. The test rests on that overflow, so it is checked before the drag.
TEST_F(ShippedContent, LongArticleScrollsAndBackReturnsToTheList) {
  launch(480);
  // Sets the category directly, without the picker; row 0 is then the first article of category 7.
  menu->goType(NSStr("7"));
  tapRow(menu->tableView(), 0);
  auto detail = std::dynamic_pointer_cast<DetailViewController>(navigation->topViewController());
  ASSERT_TRUE(detail);
  ASSERT_TRUE(runMainLoopUntil([&] { return detail->textLabel() != nullptr; }));
  auto scroll = detail->textScrollView();
  EXPECT_GT(scroll->contentSize().height, scroll->frame().size.height) << "long enough to scroll";
  window->drag(CGPointMake(160, 400), CGPointMake(160, 150));
  scroll->finishScrolling();
  EXPECT_GT(scroll->contentOffset().y, 100);

  // Both the launch and goType logged contentTypeId lines. Without this clearing, the check that
  // the return does not read the list again would fail on those.
  log.clear();
  tapBackButton();
  EXPECT_EQ(navigation->topViewController(), menu);
  EXPECT_TRUE(log.contains("螢幕直立")) << "every return reads the orientation again";
  EXPECT_FALSE(log.contains("contentTypeId=")) << "and does not read the list again";
  EXPECT_EQ(rowTitles(menu->tableView()).size(), 3u);
}

// The outcomes are handed straight to the banner's slot, so the test does not depend on what the
// ad server answers. Success comes twice in a row to show that a repeated one is logged again.
TEST_F(ShippedContent, EachBannerOutcomeIsOneLogLine) {
  launch();
  tapRow(menu->tableView(), 0);
  auto detail = std::dynamic_pointer_cast<DetailViewController>(navigation->topViewController());
  ASSERT_TRUE(detail);
  ASSERT_TRUE(runMainLoopUntil([&] { return detail->adBanner() != nullptr; }));
  auto slot = detail->adBanner()->slot();

  struct Case {
    std::shared_ptr<NSError> error;  // none: an ad arrived
    const char* line;
  } cases[] = {
      {nullptr, "Received ad successfully"},
      {nullptr, "Received ad successfully"},
      {ORVRequestError::errorWithCode(kORVErrorNoFill), "Failed to receive ad with error: Request Error: No ad to show."},
      {ORVRequestError::errorWithCode(kORVErrorNetworkError, "Connection lost"),
       "Failed to receive ad with error: Connection lost"},
      {NSError::errorWithDomain("elsewhere", 5, nullptr), "Failed to receive ad with error: (null)"},
  };
  // The error cases differ in where their text comes from: a no-fill error brings its own standard
  // text, the network error shows the message it was given, and an error of a foreign domain
  // without user info has none and prints "(null)".
  for (const auto& c : cases) {
    log.clear();
    if (c.error) {
      slot->adFailedToReceiveContentWithError(c.error);
    } else {
      slot->adFinishedLoadingContent();
    }
    // The whole log is compared, so an extra line fails as well as a missing one. The main loop
    // does not run between the clearing and this check, so work queued there adds nothing.
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.line});
  }
}

TEST_F(ShippedContent, APoppedDetailScreenHearsNothingFromItsBanner) {
  launch();
  tapRow(menu->tableView(), 0);
  // Held weakly, since a strong pointer here would keep the screen alive and the wait for its
  // release below would run out.
  std::weak_ptr<DetailViewController> detail =
      std::dynamic_pointer_cast<DetailViewController>(navigation->topViewController());
  ASSERT_TRUE(runMainLoopUntil([&] { return detail.lock() && detail.lock()->adBanner(); }));
  // The banner is held strongly so that it outlives its screen and can still be sent outcomes
  // after the delegate is gone.
  std::shared_ptr<ORVBannerView> banner = detail.lock()->adBanner();
  tapBackButton();
  ASSERT_TRUE(runMainLoopUntil([&] { return detail.expired(); })) << "the popped screen is released";
  EXPECT_FALSE(banner->delegate());
  log.clear();
  banner->slot()->adFinishedLoadingContent();
  banner->slot()->adFailedToReceiveContentWithError(ORVRequestError::errorWithCode(kORVErrorNoFill));
  EXPECT_FALSE(log.contains("Received ad successfully"));
  EXPECT_FALSE(log.contains("Failed to receive ad"));
}

TEST_F(ShippedContent, OrientationLines) {
  launch();
  struct Case {
    long orientation;
    bool fourPics;
    const char* line;
  } cases[] = {
      {0, false, "未知方向"},    {1, false, "螢幕直立"},     {2, false, "螢幕直立，上下顛倒"},
      {3, true, "螢幕向左橫置"}, {4, true, "螢幕向右橫置"}, {5, false, "螢幕朝上平躺"},
      {6, false, "螢幕朝下平躺"}, {7, false, "無法辨識"},
  };
  // Only 3 and 4, the two landscape positions, turn isFourPics on; the portrait case after the
  // unknown one and the flat ones after landscape show that it is also turned off again. The value
  // 7 lies past the last named orientation and takes the fallback line.
  for (const auto& c : cases) {
    UIDevice::currentDevice()->setOrientation(static_cast<UIDeviceOrientation>(c.orientation));
    log.clear();
    menu->getRate();
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.line});
    EXPECT_EQ(menu->isFourPics(), c.fourPics) << c.orientation;
  }
  // The device object outlives this test, so the out-of-range value is not left in it.
  UIDevice::currentDevice()->setOrientation(UIDeviceOrientationPortrait);
}

class FixtureContent : public AppRoad {
 protected:
  // The files are written before a test calls launch(), which reads the list. No missing.json is
  // written, although the list names it: that is the case of an article whose file does not exist.
  void SetUp() override {
    AppRoad::SetUp();
    resources.writeFile("list.txt", kFixtureList);
    resources.writeFile("a.json", R"({"title": "甲", "content": "第一行\n第二行"})");
    resources.writeFile("c.json", "{ not json");
    resources.writeFile("empty.json", R"({"content": ""})");
  }
  // Returns null when the tap opened no detail screen. A wait for the text that runs out is not
  // reported here, so a caller that needs the label must check it.
  std::shared_ptr<DetailViewController> openRow(long row) {
    tapRow(menu->tableView(), row);
    auto detail = std::dynamic_pointer_cast<DetailViewController>(navigation->topViewController());
    if (detail) runMainLoopUntil([&] { return detail->textLabel() != nullptr; });
    return detail;
  }
  TemporaryResources resources;
};

// With type "-1" the groups are joined in file order, whatever their names: 2 + 0 + 3 + 1 = 6
// rows. A chosen type is turned into its category title, and the first group of that name supplies
// the rows, so "己" in the second "精华" group is left out.
TEST_F(FixtureContent, GroupsAreChosenByTheCategoryTitle) {
  launch();
  EXPECT_EQ(rowTitles(menu->tableView()), (std::vector<std::string>{"甲", "乙", "丙", "丁", "戊", "己"}));
  menu->goType(NSStr("4"));
  EXPECT_EQ(rowTitles(menu->tableView()), (std::vector<std::string>{"甲", "乙"})) << "only the first group named 精华";
  EXPECT_EQ(menu->navigationItem()->title(), "Quorlin-精华");
  // The fixture has no group named "视频": the list becomes empty, but the title still changes.
  menu->goType(NSStr("13"));
  EXPECT_TRUE(rowTitles(menu->tableView()).empty());
  EXPECT_EQ(menu->navigationItem()->title(), "Quorlin-视频");
  menu->goType(NSStr("2"));
  EXPECT_TRUE(rowTitles(menu->tableView()).empty()) << "a group with an empty list";
}

TEST_F(FixtureContent, BrokenArticlesShowAnEmptyText) {
  launch();
  struct Case {
    long row;
    const char* title;
  } cases[] = {{2, "丙"}, {3, "丁"}, {4, "戊"}};
  // Row 2 names a file that is not JSON, row 3 one that does not exist and row 4 one whose content
  // is empty. The titles still appear because they come from the list's item, not from the
  // article.
  for (const auto& c : cases) {
    log.clear();
    auto detail = openRow(c.row);
    ASSERT_TRUE(detail) << c.title;
    EXPECT_EQ(detail->navigationItem()->title(), c.title);
    EXPECT_EQ(detail->textLabel()->frame().size.height, 0) << c.title;
    EXPECT_EQ(detail->textScrollView()->contentSize().height, 0) << c.title;
    tapBackButton();
    ASSERT_EQ(navigation->topViewController(), menu);
  }
  // A readable article opened after the three broken ones must still show its text.
  auto detail = openRow(0);
  EXPECT_GT(detail->textLabel()->frame().size.height, 0);
}

// An item without a "file", with an empty one, or an item that is only a
// text names no article: its detail screen shows an empty text (the
// resources folder itself is never read as an article), and the list goes
// on working.
TEST_F(FixtureContent, ItemsThatNameNoArticleOpenAnEmptyText) {
  // Replaces the list that SetUp wrote, so it has to come before launch().
  resources.writeFile("list.txt", R"([{"name": "精华", "list": [
    {"title": "无文件"}, {"title": "空名", "file": ""}, "只是文字", {"title": "甲", "file": "a.json"}]}])");
  launch();
  // The item that is only a text still takes up a row, with an empty title. Rows and items
  // therefore keep the same numbering, and row 3 is the good article.
  ASSERT_EQ(rowTitles(menu->tableView()), (std::vector<std::string>{"无文件", "空名", "", "甲"}));
  const char* titles[] = {"无文件", "空名", ""};
  for (long row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    // Cleared for each row, so that a line logged for an earlier row cannot satisfy the check for
    // this one.
    log.clear();
    auto detail = openRow(row);
    ASSERT_TRUE(detail);
    ASSERT_TRUE(detail->textLabel());
    EXPECT_EQ(detail->navigationItem()->title(), titles[row]);
    EXPECT_EQ(detail->textLabel()->frame().size.height, 0);
    EXPECT_TRUE(log.contains("Cannot read the content file " + resources.path())) << testing::PrintToString(log.lines());
    tapBackButton();
    ASSERT_EQ(navigation->topViewController(), menu);
  }
  EXPECT_GT(openRow(3)->textLabel()->frame().size.height, 0);
}

// The engine that lays text out stops at a NUL: an article holding one
// still shows the text after it.
TEST_F(FixtureContent, AnArticleWithANULShowsTheTextAfterIt) {
  resources.writeFile("list.txt", R"([{"name": "精华", "list": [
    {"title": "零", "file": "nul.json"}, {"title": "空格", "file": "blank.json"}]}])");
  resources.writeFile("nul.json", R"({"content": "第一行\u0000第二行\n第三行"})");
  resources.writeFile("blank.json", R"({"content": "第一行 第二行\n第三行"})");
  launch();
  const CGFloat withNUL = openRow(0)->textLabel()->frame().size.height;
  tapBackButton();
  const CGFloat withBlank = openRow(1)->textLabel()->frame().size.height;
  // Two empty texts would be equally high too, so equality alone would prove nothing.
  EXPECT_GT(withBlank, 0);
  // The two articles differ just in the NUL and the blank. If the text stopped at the NUL, "第三行"
  // would be lost and the label would be one line high instead of two.
  EXPECT_EQ(withNUL, withBlank);
}

TEST_F(FixtureContent, MissingOrMalformedListGivesAnEmptyListAndOneLine) {
  struct Case {
    const char* what;
    const char* text;  // none: no file
    bool folder;       // a folder in the file's place
  } cases[] = {{"missing", nullptr, false}, {"not JSON", "[{", false}, {"empty", "", false}, {"a folder", nullptr, true}};
  // Launched with the good list, so the first case also shows that rows already in the table are
  // removed when the list can no longer be read.
  launch();
  for (const auto& c : cases) {
    // Clears away what SetUp or the case before left at this path. An empty text is still a
    // non-null pointer, so the "empty" case writes a file of no bytes, while the "missing" case
    // writes none.
    NSFileManager::defaultManager()->removeItemAtPath(resources.path() + "/list.txt");
    if (c.text) resources.writeFile("list.txt", c.text);
    if (c.folder) NSFileManager::defaultManager()->createDirectoryAtPath(resources.path() + "/list.txt", false);
    log.clear();
    menu->requestOrderList();
    EXPECT_TRUE(rowTitles(menu->tableView()).empty()) << c.what;
    const auto lines = log.lines();
    auto at = std::find(lines.begin(), lines.end(), std::string("contentTypeId=-1"));
    ASSERT_NE(at, lines.end()) << c.what;
    // The distance counts the contentTypeId line itself: with that line and one message after it
    // the result is 2, with no message 1, and with two messages 3.
    EXPECT_EQ(lines.end() - at, 2) << c.what << ": one line about the file";
  }
}

}  // namespace
