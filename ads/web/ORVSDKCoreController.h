#pragma once
// The process-wide owner of the active SDK-core page: keeps it fresh
// (reloaded when new, failed or an hour old), queues the clients that want
// an ad URL until the page is ready, calls "ORMA_buildAdURL" and
// "ORMA_getSdkConstants" in it, and receives its answers ("loadAdURL",
// "invalidRequest", "loadSdkConstants") as bridge notifications from that
// page only. It also hands each viewability-measured ad a page of its own
// and keeps finished ones, at most 16, until their unload ping is sent.
//
// Every request ends in one answer. While the page loads, its requests
// wait for the load, whose own time limit (internal/SDKCoreRequestTimeLimit.h)
// also bounds the start of its web process: a busy machine may take most
// of it over that start, and a request counts none of it. A page that never
// loads fails its requests at that limit. Once the load is over, a request
// that the page has not answered within its own time limit (15 s, from
// when it was handed to the page or the load ended without the page) is
// answered failedJavaScriptFile, which the slot reports as a network
// error: a page that never answers, or one whose load ended without it,
// would otherwise leave the client waiting for ever. The page's load is
// never restarted under its requests: on a slow network that would keep
// every later request from being served. The page is loaded again by the
// next request only once its load has failed or has ended without the
// page, once its web process has ended, or once the configured ad server
// is another than the one it was loaded from; an answer that comes after its
// request's time is up finds no request and is dropped. A page whose web
// process ended will answer nothing it was asked: its requests wait, within
// their time limits, for the page loaded anew.
//
// The serial queue "com.orvane.orvmob.sdk-core-controller" is the lock; the
// page's own lock is only ever taken inside it. Scripts run in the page
// after the lock is left: evaluating one runs the main loop until the page
// answers, and that may deliver the page's messages, which take the lock.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/web/ORVSDKCoreControllerDelegate.h"
#include "ads/web/ORVSDKCoreWebView.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSNotification.h"

class ORVSDKCoreController : public NSObject, public ORVSDKCoreWebViewNotification {
 public:
  static constexpr std::size_t kActiveViewUnloadCacheLimit = 16;
  static constexpr unsigned long long kPageMaximumAgeMilliseconds = 3600000;

  static std::shared_ptr<ORVSDKCoreController> sharedInstance();
  // A controller of its own, registered for its page's messages (the shared
  // one is made this way once).
  static std::shared_ptr<ORVSDKCoreController> init();
  ORVSDKCoreController();
  ~ORVSDKCoreController() override;
  NS_DECLARE_CLASS(ORVSDKCoreController)

  // Loads the active page ahead of the first request, its constants asked
  // for once it has loaded, so that the first ad waits for its own page
  // only. The shared controller does so by itself once the application's
  // web processes have started after its launch (never without a display);
  // a load that fails is started again by the first request.
  void loadActivePageAhead();

  // --- for slots ---
  // Asks for an ad URL; the answer comes through the delegate.
  void buildAdURL(const std::shared_ptr<ORVSDKCoreControllerDelegate>& delegate);
  // A new page, loading, for one ad's viewability.
  std::shared_ptr<ORVSDKCoreWebView> nextSDKCoreWebView();
  // The slot is done with a page from nextSDKCoreWebView.
  void finishedUsingSDKCoreWebView(const std::shared_ptr<ORVSDKCoreWebView>& page);

  // --- unload cache ---
  void cacheRunningActiveViewWebView(const std::shared_ptr<ORVSDKCoreWebView>& page);
  void removeFinishedActiveViewWebViews();

  // --- observer operations ---
  void didFinishLoadingSDKCoreInSDKCoreWebView(const std::shared_ptr<ORVSDKCoreWebView>& page) override;
  void loadAdURL(const NSNotificationPtr& message);
  void didMakeInvalidRequest(const NSNotificationPtr& message);
  void loadSDKConstants(const NSNotificationPtr& message);
  // The active page's web process ended: the URLs it was building are asked
  // of the page loaded again.
  void SDKCoreWebViewWebContentProcessDidTerminate(const NSNotificationPtr& notification);

  // --- steps ---
  // The reload rule, under the lock; whether the page was reloaded.
  bool refreshActiveWebViewSDKCore();
  void observeSDKCoreWebViewForSDKCoreLoadRequestCompleted();
  // Compact JSON text of the parameters, URL and other non-JSON values of
  // "extras" written as text; nothing for nothing.
  static std::shared_ptr<NSString> adRequestParameterJSONFromParameters(const std::shared_ptr<NSDictionary>& parameters);
  void registerForSDKCoreNotifications();

  // --- properties (plain, except the intervals, which take the lock) ---
  std::shared_ptr<NSArray> activeViewMonitorRefreshIntervals() const;
  void setActiveViewMonitorRefreshIntervals(const std::shared_ptr<NSArray>& intervals);
  bool observesSDKCoreWebView() const { return observesSDKCoreWebView_; }
  void setObservesSDKCoreWebView(bool observes) { observesSDKCoreWebView_ = observes; }
  bool SDKConstantsNeedReload() const { return SDKConstantsNeedReload_; }
  void setSDKConstantsNeedReload(bool reload) { SDKConstantsNeedReload_ = reload; }
  unsigned long long lastWebViewRefreshTimestamp() const { return lastWebViewRefreshTimestamp_; }
  void setLastWebViewRefreshTimestamp(unsigned long long milliseconds) { lastWebViewRefreshTimestamp_ = milliseconds; }
  const dispatch_queue_t& lockQueue() const { return lockQueue_; }
  const std::shared_ptr<ORVSDKCoreWebView>& activeSDKCoreWebView() const { return activeSDKCoreWebView_; }
  unsigned long long requestID() const { return requestID_; }
  void setRequestID(unsigned long long requestID) { requestID_ = requestID; }
  std::vector<std::shared_ptr<ORVSDKCoreControllerDelegate>> pendingActiveWebViewLoadDelegates() const;
  std::map<std::string, std::shared_ptr<ORVSDKCoreControllerDelegate>> pendingBuildAdURLDelegates() const;
  const std::vector<std::shared_ptr<ORVSDKCoreWebView>>& activeViewSDKCoreWebViews() const {
    return activeViewSDKCoreWebViews_;
  }

 private:
  // One request for an ad URL, known by its ticket until it is answered.
  struct PendingRequest {
    std::shared_ptr<ORVSDKCoreControllerDelegate> delegate;
    std::uint64_t ticket = 0;
    // Its time limit runs.
    bool timed = false;
  };
  using Answer = void (ORVSDKCoreControllerDelegate::*)();

  // Inside the lock: gives the request its identifier and parameters and
  // records it; the script to run once the lock is left, if any.
  std::optional<std::string> asynchronouslyRequestURLForDelegate(const PendingRequest& request);
  // Takes the request recorded under the message's "request_id".
  std::shared_ptr<ORVSDKCoreControllerDelegate> takeRequestAnsweredBy(const NSNotificationPtr& message);
  void startTimeLimit(std::uint64_t ticket);
  void requestRanOutOfTime(std::uint64_t ticket);
  void runScriptsInActivePage(const std::vector<std::string>& scripts);
  static void scheduleAnswer(const std::shared_ptr<ORVSDKCoreControllerDelegate>& delegate, Answer answer);

  std::shared_ptr<NSArray> activeViewMonitorRefreshIntervals_;
  bool observesSDKCoreWebView_ = false;
  bool SDKConstantsNeedReload_ = true;
  unsigned long long lastWebViewRefreshTimestamp_ = 0;
  dispatch_queue_t lockQueue_;
  std::shared_ptr<ORVSDKCoreWebView> activeSDKCoreWebView_;
  unsigned long long requestID_ = 1;
  std::vector<PendingRequest> pendingActiveWebViewLoadDelegates_;
  std::map<std::string, PendingRequest> pendingBuildAdURLDelegates_;
  std::vector<std::shared_ptr<ORVSDKCoreWebView>> activeViewSDKCoreWebViews_;
  std::uint64_t nextTicket_ = 1;
};
