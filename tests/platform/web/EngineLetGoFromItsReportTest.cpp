// An owner may let a web view go from the very report that its load failed
// or that its web process ended (a slot drops a banner whose page is gone).
// The engine still uses the page after it reported: the page must stay until
// then, and go after. Freed under the engine, it brought the program down.
#include <glib-object.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/MainContextSpin.h"
#include "platform/web/internal/WebViewEngine.h"
#include "tests/support/servers/WebTestServer.h"
#include "tests/support/web/WebProcessEnding.h"
#include "tests/support/web/WebTestDeadline.h"

namespace {

enum class Report { LoadFailed, WebProcessEnded };

// Lets its engine go from the report it waits for, and notes whether the
// engine's page was already freed by then.
class LettingGoObserver : public WebViewEngineObserver {
 public:
  explicit LettingGoObserver(Report letGoOn) : letGoOn_(letGoOn) {}
  ~LettingGoObserver() override {
    engine.reset();
    if (page_ && !pageFreed) g_object_weak_unref(page_, notePageFreed, this);
  }

  void watch(std::unique_ptr<WebViewEngine> watched) {
    engine = std::move(watched);
    page_ = reinterpret_cast<GObject*>(engine->webView());
    g_object_weak_ref(page_, notePageFreed, this);
  }

  bool webEngineShouldStartNavigation(const WebNavigation&) override { return true; }
  void webEngineDidStartLoad() override {}
  void webEngineDidFinishLoad() override { ++finishedLoads; }
  void webEngineDidFailLoad(const WebLoadFailure&) override {
    if (letGoOn_ == Report::LoadFailed) letGo();
  }
  void webEngineWebProcessDidTerminate() override {
    if (letGoOn_ == Report::WebProcessEnded) letGo();
  }

  std::unique_ptr<WebViewEngine> engine;
  int finishedLoads = 0;
  bool letGone = false;
  bool pageFreed = false;
  bool pageFreedWhenLetGo = false;

 private:
  static void notePageFreed(gpointer observer, GObject*) { static_cast<LettingGoObserver*>(observer)->pageFreed = true; }
  void letGo() {
    engine.reset();
    letGone = true;
    pageFreedWhenLetGo = pageFreed;
  }

  Report letGoOn_;
  GObject* page_ = nullptr;
};

TEST(EngineLetGoFromItsReport, ThePageStaysUntilTheEngineIsDoneWithItAndGoesAfter) {
  struct Case {
    const char* name;
    Report letGoOn;
    std::function<void(LettingGoObserver&)> bringReport;
  } cases[] = {
      {"load failed", Report::LoadFailed,
       [](LettingGoObserver& observer) {
         WebLoadRequest unreachable;
         unreachable.url = "http://127.0.0.1:" + std::to_string(WebTestServer::closedPort()) + "/";
         observer.engine->loadRequest(unreachable);
       }},
      {"web process ended", Report::WebProcessEnded,
       [](LettingGoObserver& observer) {
         observer.engine->loadHTML("<p>shown</p>", "http://127.0.0.1/shown.html");
         ASSERT_TRUE(spinMainContextUntilInTime([&] { return observer.finishedLoads == 1; }));
         ASSERT_GE(killWebProcesses(), 1u);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LettingGoObserver observer(c.letGoOn);
    auto engine = std::make_unique<WebViewEngine>(&observer, 100, 100);
    ASSERT_TRUE(engine->isAvailable());
    observer.watch(std::move(engine));
    ASSERT_NO_FATAL_FAILURE(c.bringReport(observer));
    ASSERT_TRUE(spinMainContextUntilInTime([&] { return observer.letGone; }));
    EXPECT_FALSE(observer.pageFreedWhenLetGo) << "freed while the engine was still telling of it";
    EXPECT_TRUE(spinMainContextUntilInTime([&] { return observer.pageFreed; })) << "never let go";
  }
}

}  // namespace
