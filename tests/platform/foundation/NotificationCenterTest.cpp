/*
 * Registers observers with an NSNotificationCenter, posts to it, and checks who was called, in
 * what order and with what. Results are read as soon as a post returns, so the tests rely on
 * observers being called on the posting thread before that. Filtering and removal come first, then
 * observers that die or are known only by address, and last changes made while a post is under way
 * or from several threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"

namespace {
// Logs names in order of arrival and keeps repeats, so a test can compare a whole run of
// deliveries. The log has no lock; hear() must not run on two threads at once.
class Listener : public NSObject {
 public:
  std::vector<std::string> heard;
  void hear(const NSNotificationPtr& n) { heard.push_back(n->name()); }
};

class NotificationCenterTest : public testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so no registration carries over from one to the
  // next.
  std::shared_ptr<NSNotificationCenter> center = std::make_shared<NSNotificationCenter>();
};

TEST_F(NotificationCenterTest, FiltersByNameAndSenderIdentity) {
  auto listener = std::make_shared<Listener>();
  auto sender = NSStr("web view");
  auto equalButOther = NSStr("web view");
  // The sender filter is an address. Leaving it out, as the next registration does, accepts posts
  // from any sender.
  center->addObserver(listener, &Listener::hear, "loadAdURL", sender.get());
  center->addObserver(listener, &Listener::hear, "anySender");
  // Hears all four posts below, whatever their name or sender; the prefix tells its entries from
  // those of the member function.
  center->addObserver(listener, [&](const NSNotificationPtr& n) { listener->heard.push_back("all:" + n->name()); }, "");

  center->postNotificationName("loadAdURL", sender);
  center->postNotificationName("loadAdURL", equalButOther);  // equal text, another object
  center->postNotificationName("anySender", equalButOther);
  center->postNotificationName("other");
  // The second post leaves only its "all:" entry, because equalButOther is not the registered
  // sender. Within one post, observers are called in the order they registered.
  EXPECT_EQ(listener->heard, (std::vector<std::string>{"loadAdURL", "all:loadAdURL", "all:loadAdURL", "anySender",
                                                       "all:anySender", "all:other"}));
}

TEST_F(NotificationCenterTest, CarriesObjectAndUserInfo) {
  auto sender = NSStr("s");
  NSNotificationPtr received;
  // No observer is passed in, so the returned token is what removeObserver needs later. The null
  // sender lets any sender through.
  auto token = center->addObserverForName("n", nullptr, [&](const NSNotificationPtr& n) { received = n; });
  center->postNotificationName("n", sender, NSDictionary::withStringKeys({{"u", NSStr("x")}}));
  ASSERT_TRUE(received);
  EXPECT_EQ(received->object(), sender);
  EXPECT_EQ(received->userInfo()->objectForKey("u")->description(), "x");
  EXPECT_NE(received->description().find("name = n"), std::string::npos);
  center->removeObserver(token);
  // Cleared so that a value found after the next post could only have come from that post.
  received = nullptr;
  center->postNotificationName("n");
  EXPECT_FALSE(received);
}

TEST_F(NotificationCenterTest, RemovesByNameAndSender) {
  auto listener = std::make_shared<Listener>();
  auto a = NSStr("a");
  auto b = NSStr("b");
  center->addObserver(listener, &Listener::hear, "x", a.get());
  center->addObserver(listener, &Listener::hear, "x", b.get());
  center->addObserver(listener, &Listener::hear, "y");

  // Takes out just the registration for a; the one for b stays and accounts for the single "x"
  // heard.
  center->removeObserver(listener.get(), "x", a.get());
  center->postNotificationName("x", a);
  center->postNotificationName("x", b);
  EXPECT_EQ(listener->heard, (std::vector<std::string>{"x"}));

  // With no sender given, the remaining "x" registration goes whatever its sender, while "y"
  // stays.
  center->removeObserver(listener.get(), "x");
  center->postNotificationName("x", b);
  center->postNotificationName("y");
  EXPECT_EQ(listener->heard, (std::vector<std::string>{"x", "y"}));

  center->removeObserver(listener.get());
  center->postNotificationName("y");
  EXPECT_EQ(listener->heard.size(), 2u);
}

TEST_F(NotificationCenterTest, DeadObserversAreNeverCalled) {
  int calls = 0;
  {
    auto listener = std::make_shared<Listener>();
    // The block captures the counter and not the listener; a captured shared pointer would keep
    // the listener alive past the scope and defeat the test.
    center->addObserver(listener, [&calls](const NSNotificationPtr&) { ++calls; }, "n");
    center->postNotificationName("n");
  }
  center->postNotificationName("n");
  EXPECT_EQ(calls, 1);
}

TEST_F(NotificationCenterTest, UnretainedObserverByAddress) {
  Listener listener;  // not owned by a shared pointer
  // The cast selects the form that takes a bare address. Such a registration has to be removed
  // before the listener goes out of scope.
  center->addObserver(static_cast<const NSObject*>(&listener),
                      [&listener](const NSNotificationPtr& n) { listener.hear(n); }, "n");
  center->postNotificationName("n");
  center->removeObserver(&listener);
  center->postNotificationName("n");
  EXPECT_EQ(listener.heard.size(), 1u);
}

TEST_F(NotificationCenterTest, ChangesDuringAPost) {
  auto first = std::make_shared<Listener>();
  auto second = std::make_shared<Listener>();
  auto late = std::make_shared<Listener>();
  center->addObserver(first, [&](const NSNotificationPtr& n) {
    first->hear(n);
    center->removeObserver(second.get());  // removed before its turn: not called
    center->addObserver(late, &Listener::hear, "n");  // added: hears the next post only
    center->removeObserver(first.get());  // removing itself while running is fine
  }, "n");
  center->addObserver(second, &Listener::hear, "n");
  center->postNotificationName("n");
  EXPECT_EQ(first->heard.size(), 1u);
  EXPECT_TRUE(second->heard.empty());
  EXPECT_TRUE(late->heard.empty());
  center->postNotificationName("n");
  // The second post finds first and second gone and late in place, so only late's count goes up.
  EXPECT_EQ(first->heard.size(), 1u);
  EXPECT_EQ(late->heard.size(), 1u);
}

TEST_F(NotificationCenterTest, PostsFromManyThreads) {
  std::atomic<int> calls{0};
  auto token = center->addObserverForName("tick", nullptr, [&](const NSNotificationPtr&) { ++calls; });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        // Short-lived observers come and go on each thread while the other threads post, so the
        // center's list changes during posts.
        auto observer = std::make_shared<Listener>();
        center->addObserver(observer, [](const NSNotificationPtr&) {}, "tick");
        center->postNotificationName("tick");
        center->removeObserver(observer.get());
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Four threads post 500 times each, and the observer behind the token must hear each post
  // exactly once.
  EXPECT_EQ(calls.load(), 2000);
  center->removeObserver(token);
}

TEST(NotificationCenter, DefaultCenterIsOneObject) {
  EXPECT_EQ(NSNotificationCenter::defaultCenter(), NSNotificationCenter::defaultCenter());
}
}  // namespace
