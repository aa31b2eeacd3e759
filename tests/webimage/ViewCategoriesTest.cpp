/*
 * Drives the image-loading calls of an image view and a button against a local picture server and
 * checks which image each shows as requests arrive, fail, are held back or are cancelled. The
 * fixture gives the tests a server, a placeholder, a view and a button. Answers are handled on the
 * main run loop, so a test has to turn it before a loaded image can show. Where an image must not
 * change there is no event to wait for, and the test runs the loop for a fixed time instead.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/servers/PictureTestServer.h"
#include "tests/webimage/ManagerDelegates.h"
#include "webimage/UIButton+WebCache.h"
#include "webimage/UIImageView+WebCache.h"

namespace {

class ViewCategoriesTest : public testing::Test {
 protected:
  // Every URL of a test is its own: the manager and the cache outlive it.
  NSURLPtr url(const char* path) {
    // The static outlives the fixture, which gtest builds anew for each test, so no number comes
    // up twice in one run.
    static int serial = 0;
    return NSURL::URLWithString(server.url(path) + "?view=" + std::to_string(++serial));
  }

  // Declared first and so destroyed last, after the view and the button.
  PictureTestServer server;
  UIImagePtr placeholder = UIImage::imageWithData(NSData::dataWithString(PictureTestServer::jpegBytes()));
  std::shared_ptr<UIImageView> view = std::make_shared<UIImageView>(CGRectMake(0, 0, 40, 30));
  std::shared_ptr<UIButton> button = std::make_shared<UIButton>(CGRectMake(0, 0, 40, 30));
};

TEST_F(ViewCategoriesTest, AnImageViewShowsThePlaceholderUntilTheImageArrives) {
  // The placeholder is checked before the loop has turned, so the call itself must set it.
  setImageWithURL(*view, url(PictureTestServer::kGIF), placeholder);
  EXPECT_EQ(view->image(), placeholder);
  ASSERT_TRUE(runMainLoopUntil([&] { return view->image() != placeholder; }));
  EXPECT_EQ(describeImage(view->image()), "image 2x2");
}

TEST_F(ViewCategoriesTest, WithoutAURLOnlyThePlaceholderIsShown) {
  view->setImage(placeholder);
  setImageWithURL(*view, nullptr);
  EXPECT_FALSE(view->image()) << "no placeholder clears the view";
  setImageWithURL(*view, nullptr, placeholder);
  runMainLoopFor(0.2);
  EXPECT_EQ(view->image(), placeholder);
  EXPECT_TRUE(server.http().requests().empty());
}

TEST_F(ViewCategoriesTest, AFailedLoadLeavesThePlaceholder) {
  for (const char* path : {PictureTestServer::kBroken, PictureTestServer::kMissing, PictureTestServer::kCutShort}) {
    setImageWithURL(*view, url(path), placeholder);
    // The count only tells that the request arrived; the extra 0.3 s gives the failure time to
    // reach the view.
    ASSERT_TRUE(runMainLoopUntil([&] { return server.requestCount(path) == 1; })) << path;
    runMainLoopFor(0.3);
    EXPECT_EQ(view->image(), placeholder) << path;
  }
}

TEST_F(ViewCategoriesTest, ASecondURLReplacesAFirstThatHasNotArrived) {
  setImageWithURL(*view, url(PictureTestServer::kHeld), placeholder);
  ASSERT_TRUE(runMainLoopUntil([&] { return server.requestCount(PictureTestServer::kHeld) == 1; }));
  setImageWithURL(*view, url(PictureTestServer::kGIF), placeholder);
  ASSERT_TRUE(runMainLoopUntil([&] { return view->image() != placeholder; }));
  // Released only once the second image shows, so the first answer is certain to be the late one.
  server.releaseHeld();
  runMainLoopFor(0.3);
  EXPECT_EQ(describeImage(view->image()), "image 2x2") << "the first image never shows";
}

TEST_F(ViewCategoriesTest, AButtonTakesTheImageForItsNormalState) {
  setImageWithURL(*button, url(PictureTestServer::kPNG), placeholder);
  EXPECT_EQ(button->imageForState(UIControlStateNormal), placeholder);
  ASSERT_TRUE(runMainLoopUntil([&] { return button->imageForState(UIControlStateNormal) != placeholder; }));
  EXPECT_EQ(describeImage(button->imageForState(UIControlStateNormal)), "image 4x3");
}

TEST_F(ViewCategoriesTest, CancellingTheLoadKeepsThePlaceholder) {
  setImageWithURL(*button, url(PictureTestServer::kHeld), placeholder);
  setImageWithURL(*view, url(PictureTestServer::kHeld), placeholder);
  // Both requests must be under way before the cancels, or there would be no load to stop.
  ASSERT_TRUE(runMainLoopUntil([&] { return server.requestCount(PictureTestServer::kHeld) == 2; }));
  cancelCurrentImageLoad(*button);
  cancelCurrentImageLoad(*view);
  server.releaseHeld();
  runMainLoopFor(0.3);
  EXPECT_EQ(button->imageForState(UIControlStateNormal), placeholder);
  EXPECT_EQ(view->image(), placeholder);
}

TEST_F(ViewCategoriesTest, AViewGoneBeforeItsImageArrivesIsNotKeptAlive) {
  std::weak_ptr<UIImageView> gone = view;
  setImageWithURL(*view, url(PictureTestServer::kSlow), placeholder);
  // Drops the test's only strong reference; the check that follows fails if the pending load holds
  // the view.
  view.reset();
  EXPECT_TRUE(gone.expired());
  ASSERT_TRUE(runMainLoopUntil([&] { return server.requestCount(PictureTestServer::kSlow) == 1; }));
  runMainLoopFor(0.8);
}

}  // namespace
