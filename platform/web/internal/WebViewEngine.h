#pragma once
// One WebKitGTK page with the operations the platform web view is built on:
// loading, history, navigation decisions, load callbacks, synchronous script
// evaluation, snapshots, the page's current pixels, input and script
// dialogs. The page lives in an off-screen GTK window, so it loads, runs
// scripts and renders whether or not anything shows it.
//
// The engine knows nothing of the object layer: URLs and headers are plain
// text, and its observer (the web view) turns them into requests and errors.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/RGBABitmap.h"
#include "platform/web/internal/PageAnswerWait.h"
#include "platform/web/internal/WebPageInput.h"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitScriptDialog WebKitScriptDialog;
typedef struct _GTlsCertificate GTlsCertificate;

enum class WebNavigationKind { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

using WebHeaderList = std::vector<std::pair<std::string, std::string>>;

// A navigation of the page or of one of its frames, before it happens.
struct WebNavigation {
  std::string url;
  WebHeaderList headers;
  WebNavigationKind kind = WebNavigationKind::Other;
  // False while the page holds a frame that it sandboxed without leave to
  // open windows or to navigate its top: the navigation may be that
  // frame's, which must not open anything either.
  bool mayOpenWindows = true;
};

// Why a load failed, already in the URL loading system's terms.
struct WebLoadFailure {
  std::string failingURL;
  std::string domain;
  long long code = 0;
  std::string description;
};

struct WebLoadRequest {
  std::string url;
  WebHeaderList headers;
  // No limit when 0 or less.
  double timeoutSeconds = 0;
  bool ignoreCachedData = false;
};

enum class WebScriptDialogKind { Alert, Confirm, Prompt };

// What a page's alert(), confirm() or prompt() asks.
struct WebScriptDialog {
  WebScriptDialogKind kind = WebScriptDialogKind::Alert;
  std::string message;
  std::string defaultText;
};

// Answers a script dialog: OK (accepted) or Cancel, with the prompt's text.
// Only the first answer counts.
using WebScriptDialogReply = std::function<void(bool accepted, const std::string& text)>;

class WebViewEngineObserver {
 public:
  virtual ~WebViewEngineObserver() = default;
  // Asked before every frame navigation, the documents that loadHTML and
  // loadData start included; false refuses it and nothing changes.
  virtual bool webEngineShouldStartNavigation(const WebNavigation& navigation) = 0;
  // Each started load of the main document ends in exactly one of the two
  // after it. A load whose time limit ran out fails, once, even when the
  // engine had not yet started it.
  virtual void webEngineDidStartLoad() = 0;
  virtual void webEngineDidFinishLoad() = 0;
  virtual void webEngineDidFailLoad(const WebLoadFailure& failure) = 0;
  // The page's pixels changed (see pageSurface).
  virtual void webEngineDidDamagePage() {}
  // The web process that ran the page ended (it crashed, or the system
  // ended it for its memory): the page and its scripts are gone, and a load
  // then in progress has already been reported failed. The next load starts
  // a process anew.
  virtual void webEngineWebProcessDidTerminate() {}
  // The page waits for the answer, the application does not: the reply may
  // come at any later time. Unanswered dialogs are cancelled when the
  // engine goes.
  virtual void webEngineRunScriptDialog(const WebScriptDialog& dialog, WebScriptDialogReply reply) { reply(false, {}); }
};

class WebViewEngine {
 public:
  // The observer is not owned; it must outlive the engine or be replaced.
  // The page starts at the given size (see setSize): a page given its size
  // only later first lays out, runs its scripts and paints at another.
  WebViewEngine(WebViewEngineObserver* observer, int width, int height);
  ~WebViewEngine();
  WebViewEngine(const WebViewEngine&) = delete;
  WebViewEngine& operator=(const WebViewEngine&) = delete;

  // False when GTK could not start (no display): every load then fails at
  // once (on the main loop's next turn; a load asked for before that
  // replaces the one whose failure was still to come), every other
  // operation does nothing and scripts answer "". The first engine made
  // so says in the log why.
  bool isAvailable() const { return webView_ != nullptr; }
  void setObserver(WebViewEngineObserver* observer) { observer_ = observer; }

  // Takes effect at once; at least one pixel each way.
  void setSize(int width, int height);
  // Red, green, blue and alpha from 0 to 1; alpha 0 lets what lies under the
  // view show through the page's own transparent areas.
  void setBackgroundColor(double red, double green, double blue, double alpha);
  void setMediaPlaybackRequiresUserGesture(bool required);
  void setAllowsInlineMediaPlayback(bool allowed);
  // Off: the documents loaded from then on show no scroll bars and do not
  // scroll under the user's wheel or touch (their overflow is hidden).
  void setScrollingEnabled(bool enabled);

  void loadHTML(const std::string& html, const std::string& baseURL);
  void loadData(const std::vector<std::uint8_t>& bytes, const std::string& MIMEType,
                const std::string& textEncodingName, const std::string& baseURL);
  void loadRequest(const WebLoadRequest& request);
  void stopLoading();
  void reload();
  void goBack();
  void goForward();
  bool canGoBack() const;
  bool canGoForward() const;
  bool isLoading() const;
  // The address of the document shown or being loaded; "" before the first.
  std::string currentURL() const;

  // Runs the script in the main frame and waits for its value (see the web
  // view for the conversion rules and the re-entrancy this wait allows).
  std::string evaluateScript(const std::string& script);
  // Runs the script in the main frame and goes on at once: its value is
  // dropped, and a page busy with a script that never ends holds nothing up.
  void runScriptWithoutWaiting(const std::string& script);
  // The visible page as rendered now; empty when it cannot be taken.
  RGBABitmap snapshot();
  // The page asked for a script dialog that its observer answered at once
  // because the person stopped the page's dialogs: a page that keeps asking
  // while its answer is awaited is not waited for (see PageAnswerWait).
  void stoppedScriptDialogAsked() { answerWait_.stoppedScriptDialogAsked(); }
  // The page's pixels as the off-screen window holds them now, at the page
  // size: the window's own surface, to draw from and not to keep. Nothing
  // before the page first painted, nor once its web process ended.
  cairo_surface_t* pageSurface();
  // The page's web process ended and no load has started since: there is
  // no page to show or to give input to.
  bool pageEnded() const { return pageEnded_; }

  // Input as the display would give it, at points in the page's pixels.
  void sendPointer(WebPointerAction action, double x, double y);
  void sendScroll(double x, double y, double deltaX, double deltaY);
  void typeText(const std::string& text);
  void deleteBackward();

  WebKitWebView* webView() const { return webView_; }

  // Trusts one certificate (PEM text) for one host name, for every page of
  // the process; the certificate of any other host is still checked as
  // usual. Answers false when the text is not a certificate.
  static bool allowCertificateForHost(const std::string& certificatePEM, const std::string& host);

 private:
  // The engine's signal handlers: those of loading and painting beside the
  // page (WebViewEngine.cpp), the others each beside the members of their
  // concern (WebViewEngine+<concern>.cpp).
  struct Callbacks;
  struct CertificateCallbacks;
  struct DeadlineCallbacks;
  struct ProcessEndCallbacks;
  struct ScriptDialogCallbacks;
  struct NoDisplayCallbacks;

  void watchCertificateRefusals();
  void watchScriptDialogs();
  void watchProcessEnd();
  RGBABitmap snapshotOnce();
  void startTimeout(double seconds, const std::string& url);
  void cancelTimeout();
  void replaceCurrentLoad();
  void giveUpTimedLoad();
  bool retryLoadThatOvertookItsCertificate(const std::string& url, GTlsCertificate* certificate);
  void reportFailure(const WebLoadFailure& failure);
  void webProcessTerminated();
  void keepUntilTakenUp(std::function<void()> load);
  void askAgainInANewProcess();
  void answerScriptDialog(WebKitScriptDialog* dialog, bool accepted, const std::string& text);
  void watchForSandboxedFrames();
  void failForWantOfADisplay(const std::string& url);
  void cancelFailureForWantOfADisplay();

  WebViewEngineObserver* observer_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* webView_ = nullptr;
  // The hidden page whose web process the view works in.
  WebKitWebView* processPage_ = nullptr;
  // Lets callbacks notice that the observer released the engine under them.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool loadInProgress_ = false;
  // A load asked for of which the engine has told nothing yet, and whether
  // its process has taken it (asked about its navigation) without yet
  // telling of its start. Navigations of a page's frames come after its
  // start, so only the asked load's is taken for it.
  bool loadAskedUnheard_ = false;
  bool loadAwaitingStart_ = false;
  bool loadFailed_ = false;
  // A load whose time limit ran out was reported failed here, and the
  // engine's reports of it are not passed on.
  bool loadGivenUp_ = false;
  bool loadAskedSinceGivingUp_ = false;
  // From a load asked for until the engine starts it: a cancellation the
  // engine reports meanwhile ends the load it replaces.
  bool replacedLoadMayEnd_ = false;
  unsigned timeoutSource_ = 0;
  std::string timedLoadURL_;
  // Loads refused for a certificate trusted for their host (see the retry).
  int certificateRetries_ = 0;
  std::string certificateRetryURL_;
  unsigned certificateRetryAttempt_ = 0;
  // A navigation the observer already allowed (a new-window request that is
  // loaded here instead) is not asked about a second time.
  std::string preapprovedURL_;
  bool scrollingEnabled_ = true;
  bool pagePainted_ = false;
  bool pageEnded_ = false;
  // The load asked for while no web process has yet taken up any: the
  // process the view was given may turn out to have ended before.
  std::function<void()> untakenLoad_;
  bool loadTakenUp_ = false;
  bool askedAgainInANewProcess_ = false;
  // Script dialogs shown and not yet answered.
  std::vector<WebKitScriptDialog*> openDialogs_;
  PageAnswerWait answerWait_;
  // Since its document was committed, as its web process told.
  bool pageHoldsSandboxedFrame_ = false;
  // Without a display: the failure of the load last asked for, still to be reported.
  unsigned noDisplayFailureSource_ = 0;
  std::string noDisplayFailingURL_;
};
