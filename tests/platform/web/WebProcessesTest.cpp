// Web views work in web processes kept for reuse; after a burst of views
// only a few idle processes stay, each of which holds memory for nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/MainContextSpin.h"
#include "platform/web/UIWebView.h"
#include "tests/support/web/WebTestDeadline.h"

namespace {

// This program's child processes that are web processes.
int runningWebProcesses() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // "pid (name) state ppid ...": the name may hold spaces, not ')'.
    const auto nameStart = line.find('(');
    const auto nameEnd = line.rfind(')');
    if (nameStart == std::string::npos || nameEnd == std::string::npos) continue;
    const std::string name = line.substr(nameStart + 1, nameEnd - nameStart - 1);
    char state = 0;
    long parent = 0;
    std::sscanf(line.c_str() + nameEnd + 1, " %c %ld", &state, &parent);
    if (parent == getpid() && state != 'Z' && name.starts_with("WebKitWebProc")) ++count;
  }
  return count;
}

class CountingDelegate : public UIWebViewDelegate {
 public:
  void webViewDidFinishLoad(const std::shared_ptr<UIWebView>&) override { ++ended; }
  void webViewDidFailLoadWithError(const std::shared_ptr<UIWebView>&, const NSErrorPtr&) override { ++ended; }
  int ended = 0;
};

TEST(WebProcesses, AfterManyViewsAtOnceOnlyAFewIdleProcessesStay) {
  constexpr int kViews = 10;
  constexpr int kMostIdleProcesses = 4;
  auto delegate = std::make_shared<CountingDelegate>();
  std::vector<std::shared_ptr<UIWebView>> views;
  for (int i = 0; i < kViews; ++i) {
    views.push_back(std::make_shared<UIWebView>());
    views.back()->setDelegate(delegate);
    views.back()->loadHTMLString("<p>view</p>", NSURL::URLWithString("http://127.0.0.1/view.html"));
  }
  ASSERT_TRUE(spinMainContextUntil([&] { return delegate->ended == kViews; }, kDeadlineSeconds));
  EXPECT_GE(runningWebProcesses(), kViews) << "each live view has a process of its own";

  views.clear();
  EXPECT_TRUE(spinMainContextUntil([&] { return runningWebProcesses() <= kMostIdleProcesses; }, kDeadlineSeconds))
      << runningWebProcesses() << " web processes left";
}

}  // namespace
