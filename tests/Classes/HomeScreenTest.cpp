// The home grid and the help screen inside the running application. The
// application opens neither, so each test puts the screen on the window
// itself, as an interface that showed it would, and drives it with touches.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "Classes/ArticleCatalogue.h"
#include "Classes/CategoryTable.h"
#include "Classes/ContentFile.h"
#include "Classes/HelpViewController.h"
#include "Classes/HomeVC.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFormat.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationItem.h"
#include "tests/Classes/AppRoadFixture.h"

namespace {

// Puts a home screen in its own navigation controller on the window.
template <class Fixture>
class WithHomeScreen : public Fixture {
 protected:
  // Replaces the fixture's navigation too, so tests that call this read the controller around the
  // home screen there, not the one the application launched with.
  void showHome(CGFloat screenHeight) {
    this->launch(screenHeight);
    home = std::make_shared<HomeVC>();
    this->navigation = UINavigationController::withRootViewController(home);
    this->window->setRootViewController(this->navigation);
    this->settle();
  }

  // The caption labels, in the order they were added.
  std::vector<std::shared_ptr<UILabel>> captions() const {
    // Looks at direct subviews only, so a label nested inside another view is not counted. Callers
    // index the result by button, which makes the order significant.
    std::vector<std::shared_ptr<UILabel>> labels;
    for (const auto& view : home->view()->subviews()) {
      if (auto label = std::dynamic_pointer_cast<UILabel>(view)) labels.push_back(label);
    }
    return labels;
  }

  void saveScreenshot(const std::string& name) {
    const auto shot = std::filesystem::current_path() / name;
    // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test runs
    // on.
    ASSERT_TRUE(this->window->writePNG(shot.string()));
  }

  // Null until showHome() runs.
  std::shared_ptr<HomeVC> home;
};

// One screen height with the y of its three button rows and the name of its background image.
struct GridCase {
  CGFloat screenHeight;
  CGFloat rowY[3];
  const char* background;
};
// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GridCase.
void PrintTo(const GridCase& grid, std::ostream* out) { *out << "a 320 x " << grid.screenHeight << " screen"; }

class HomeGrid : public WithHomeScreen<ShippedContent>, public testing::WithParamInterface<GridCase> {};

TEST_P(HomeGrid, FollowsTheScreenHeight) {
  const GridCase& grid = GetParam();
  showHome(grid.screenHeight);
  // %f prints six decimals, so a height of 480 is looked up as "h=480.000000".
  EXPECT_TRUE(log.contains(stringWithFormat("h=%f", grid.screenHeight)));

  const CGFloat columnX[] = {20, 120, 220};
  for (int index = 0; index < HomeVC::kButtonCount; ++index) {
    SCOPED_TRACE(testing::Message() << "bt" << index + 1);
    // Buttons run row by row: index 5 is column 5 % 3 = 2 and row 5 / 3 = 1, so on the 480 screen
    // it sits at (220, 201).
    EXPECT_TRUE(CGRectEqualToRect(home->bt(index)->frame(),
                                  CGRectMake(columnX[index % 3], grid.rowY[index / 3], 80, 92)));
    EXPECT_EQ(home->bt(index)->tag(), index);
  }
  // The same frame is expected at both heights, so the image reaches down to 588, past the bottom
  // of either screen.
  EXPECT_TRUE(CGRectEqualToRect(home->imageView()->frame(), CGRectMake(0, 20, 320, 568)));
  // Checked before the comparison below, where two missing images would count as equal.
  ASSERT_TRUE(home->imageView()->image());
  EXPECT_EQ(home->imageView()->image(), UIImage::imageNamed(grid.background));

  const auto labels = captions();
  // Stops the test here if the count is off, since the loop below indexes labels without a check.
  ASSERT_EQ(labels.size(), 9u);
  // A third of 320 has no exact binary value, so x and width are compared with a tolerance, while
  // y and height are compared exactly. Caption 7, for example, starts at 1 * 106.67.
  const double third = 320.0 / 3;
  // These rows hold for both screens, although the two lower button rows differ by 20 between
  // them.
  const CGFloat captionY[] = {154.5, 301, 457.5};
  for (int index = 0; index < 9; ++index) {
    SCOPED_TRACE(testing::Message() << "caption " << index);
    EXPECT_EQ(home->array()[index], categoryTitleAtIndex(index)) << "the category the button opens";
    ASSERT_TRUE(labels[index]->text());
    EXPECT_EQ(labels[index]->text()->str(), home->array()[index]);
    const CGRect frame = labels[index]->frame();
    EXPECT_NEAR(frame.origin.x, index % 3 * third, 1e-9);
    EXPECT_EQ(frame.origin.y, captionY[index / 3]);
    EXPECT_NEAR(frame.size.width, third, 1e-9);
    EXPECT_EQ(frame.size.height, 12);
    EXPECT_EQ(labels[index]->textAlignment(), NSTextAlignmentCenter);
    EXPECT_EQ(labels[index]->font()->pointSize(), 12);
  }
  EXPECT_EQ(home->title(), "Quorlin百科");
  EXPECT_EQ(navigation->navigationBar()->barStyle(), UIBarStyleBlack);
  // The height in the name keeps one case from overwriting the other's picture.
  saveScreenshot(stringWithFormat("home-grid-%d.png", static_cast<int>(grid.screenHeight)));
}

INSTANTIATE_TEST_SUITE_P(Screens, HomeGrid,
                         testing::Values(GridCase{480, {74, 201, 368}, "bg"}, GridCase{568, {74, 221, 388}, "bg-568h"}),
                         [](const testing::TestParamInfo<GridCase>& info) {
                           // Test names must be unique and free of dots, so the height is cut to
                           // an integer, giving Height480, and two cases may not share a height.
                           return "Height" + std::to_string(static_cast<int>(info.param.screenHeight));
                         });

class HomeScreen : public WithHomeScreen<ShippedContent> {};

TEST_F(HomeScreen, AButtonOpensTheListOfItsCategory) {
  showHome(568);
  // tap() takes window coordinates, so the button's bounds are converted with a null target view,
  // which stands for the window.
  const CGRect button = home->bt(4)->convertRectToView(home->bt(4)->bounds(), nullptr);
  window->tap(CGPointMake(CGRectGetMidX(button), CGRectGetMidY(button)));
  settle();

  auto list = std::dynamic_pointer_cast<MenuV2>(navigation->topViewController());
  ASSERT_TRUE(list) << "the article list is pushed";
  EXPECT_TRUE(log.contains("Bt=4"));
  ASSERT_TRUE(list->contentTypeId());
  EXPECT_EQ(list->contentTypeId()->str(), "4");
  EXPECT_EQ(categoryTitleAtIndex(4), "精华");
  EXPECT_EQ(list->navigationItem()->title(), "Quorlin") << "the list titles itself once loaded";

  std::vector<std::string> expected;
  const auto items = articleItemsForCategory(readContentFile("list.txt"), 4);
  for (const id& item : *items) {
    expected.push_back(as<NSString>(as<NSDictionary>(item)->objectForKey("title"))->str());
  }
  // With no expected titles, an empty table would pass the comparison below.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(rowTitles(list->tableView()), expected);
}

// Resources whose strings table lacks "type9".
class HomeScreenWithoutACaption : public WithHomeScreen<AppRoad> {
 protected:
  // Runs before the test body, so the strings are in place when showHome() launches the
  // application.
  HomeScreenWithoutACaption() {
    NSFileManager::defaultManager()->createDirectoryAtPath(resources.path() + "/Base.lproj", true);
    std::string strings = "\"AppName\" = \"Home\";\n";
    for (int number = 1; number <= 8; ++number) strings += stringWithFormat("\"type%d\" = \"Caption %d\";\n", number, number);
    resources.writeFile("Base.lproj/Localizable.strings", strings);
  }
  TemporaryResources resources;
};

TEST_F(HomeScreenWithoutACaption, ShowsTheKeyOfAMissingCaption) {
  showHome(568);
  // Array index 7 reads key "type8", the last one written; index 8 falls on the absent key and
  // yields the key itself.
  EXPECT_EQ(home->array()[7], "Caption 8");
  EXPECT_EQ(home->array()[8], "type9");
  ASSERT_EQ(captions().size(), 9u);
  EXPECT_EQ(captions()[8]->text()->str(), "type9");
  EXPECT_EQ(home->title(), "Home");
}

TEST_F(HomeScreen, HelpShowsItsTextBelowTheBars) {
  // Uses the application's own navigation controller; home stays null in this test.
  launch();
  auto help = std::make_shared<HelpViewController>();
  navigation->pushViewController(help, false);
  settle();
  ASSERT_EQ(help->view()->subviews().size(), 1u);
  auto text = std::dynamic_pointer_cast<UILabel>(help->view()->subviews()[0]);
  ASSERT_TRUE(text && text->text());
  EXPECT_EQ(text->text()->str(), NSBundle::mainBundle()->localizedStringForKey("HelpText", ""));
  // A missing key comes back as the key itself, on both sides of the comparison above, so that
  // check alone would pass without any help text.
  EXPECT_NE(text->text()->str(), "HelpText") << "the shipped strings hold the help text";
  EXPECT_EQ(text->frame().origin.y, 84);
  EXPECT_GT(text->frame().size.height, 40);
  EXPECT_LT(CGRectGetMaxY(text->frame()), 568);
  saveScreenshot("help.png");
}

}  // namespace
