/*
 * Checks how a router maps a notification name to the operations listed under it. Operations are
 * added by name, a post runs the matching ones on the receiver, and the returned count is compared
 * with what the recording receiver saw. The two can differ, since the count covers listed
 * operations whether or not they were performed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/web/ORVActionRouter.h"

namespace {

// Answers the operations it was told to and records each one performed.
class RecordingReceiver : public ORVActionReceiving {
 public:
  bool respondsToActionSelector(std::string_view selector) const override { return selector != "unanswered:"; }
  void performActionSelector(std::string_view selector, const ORVActionArguments& arguments) override {
    // Copied into a string, as the view need not outlive the call.
    performed.emplace_back(selector);
    lastNote = arguments.note;
  }
  std::vector<std::string> performed;
  std::shared_ptr<ORVNotification> lastNote;
};

TEST(ActionRouterTest, NeedsAReceiver) { EXPECT_EQ(ORVActionRouter::initWithReceiver(nullptr), nullptr); }

TEST(ActionRouterTest, PerformsEveryListedOperationInOrderAndCountsThem) {
  auto receiver = std::make_shared<RecordingReceiver>();
  auto router = ORVActionRouter::initWithReceiver(receiver);
  router->addSelectorName("first:", "go");
  router->addSelectorName("second:", "go");
  // A repeat is kept, so "go" has three entries and "first:" runs twice; "other:" sits under "Go"
  // and stays out.
  router->addSelectorName("first:", "go");
  router->addSelectorName("other:", "Go");

  auto note = std::make_shared<ORVNotification>("go", NSDictionary::dictionary());
  EXPECT_EQ(router->postNotificationNameArguments("go", {nullptr, note}), 3u);
  EXPECT_EQ(receiver->performed, (std::vector<std::string>{"first:", "second:", "first:"}));
  EXPECT_EQ(receiver->lastNote, note);
  // Names are compared with their letter case.
  EXPECT_EQ(router->postNotificationNameArguments("GO", {}), 0u);
  EXPECT_EQ(router->postNotificationNameArguments("", {}), 0u);
}

TEST(ActionRouterTest, CountsOperationsThatAreNotPerformed) {
  auto receiver = std::make_shared<RecordingReceiver>();
  auto router = ORVActionRouter::initWithReceiver(receiver);
  router->addSelectorName("unanswered:", "go");
  EXPECT_EQ(router->postNotificationNameArguments("go", {}), 1u);
  EXPECT_TRUE(receiver->performed.empty());

  router->addSelectorName("answered:", "gone");
  // Drops the test's own reference before posting; the listed operation still counts as 1.
  receiver.reset();
  EXPECT_EQ(router->postNotificationNameArguments("gone", {}), 1u);
}

}  // namespace
