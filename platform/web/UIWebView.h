#pragma once
// The platform web view: a WebKit page that loads HTML text, data or URL
// requests, asks its delegate before every navigation and tells it how each
// load ends, runs scripts synchronously and renders into bitmaps.
//
// It is a view: the page is laid out and rendered off screen at the view's
// bounds size (one pixel per point, unless setPageSize says otherwise), so
// it loads, runs scripts and can be snapshot whether or not it is shown.
// What the window draws of it is the page as it is now, and the touches and
// typed text the window gives it go on to the page.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSURL.h"
#include "platform/net/NSURLRequest.h"
#include "platform/graphics/RGBABitmap.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIKeyInput.h"
#include "platform/ui/UIScrollWheelInput.h"
#include "platform/ui/UIView.h"
#include "platform/web/UIWebViewDelegate.h"

class UIAlertView;
class WebViewEngine;
struct WebScriptDialog;

class UIWebView : public UIView, public UIKeyInput, public UIScrollWheelInput {
 public:
  explicit UIWebView(CGRect frame = CGRectZero);
  ~UIWebView() override;

  NS_DECLARE_CLASS(UIWebView)

  // Held weakly.
  std::shared_ptr<UIWebViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<UIWebViewDelegate>& delegate) { delegate_ = delegate; }

  // Resizing the view resizes the page.
  void setFrame(CGRect frame) override;
  void setBounds(CGRect bounds) override;
  // The size, in pixels, at which the page is laid out and rendered.
  void setPageSize(int width, int height);

  // A missing base URL loads the document as "about:blank".
  virtual void loadHTMLString(const std::string& html, const NSURLPtr& baseURL);
  void loadData(const std::shared_ptr<NSData>& data, const std::string& MIMEType,
                const std::string& textEncodingName, const NSURLPtr& baseURL);
  // Sends the request's header fields (such as "Referer"). The load fails
  // with NSURLErrorTimedOut when it has not ended within the request's
  // time-out; NSURLRequestReloadIgnoringLocalCacheData asks the server not
  // to answer from a cache ("Cache-Control: no-cache"). The other cache
  // policies load as the page's own cache rules say.
  void loadRequest(const std::shared_ptr<NSURLRequest>& request);
  void stopLoading();
  void reload();
  bool canGoBack() const;
  bool canGoForward() const;
  void goBack();
  void goForward();
  bool isLoading() const;
  // The request of the document shown or being loaded: the one given to
  // loadRequest while its address is the page's, else a plain request for
  // the page's address; nothing before the first load.
  std::shared_ptr<NSURLRequest> request() const;

  // Runs the script in the page and answers its value as text: text as it
  // is; numbers and truth values as the page prints them ("3", "0.5",
  // "true"); undefined, null, objects, arrays and thrown exceptions as "".
  //
  // The call waits by running the main loop until the page answers. Web
  // views deliver their delegate calls during the wait, and those callbacks
  // may load pages or release views, this one included (the page is kept
  // alive until the call returns); such a callback may make a call of its
  // own, and ten seconds bound the whole nest of waits (then ""). Timers
  // and queued blocks of the main loop wait until the call is over. While
  // this page shows a script dialog it cannot answer: the call answers ""
  // at once. So does it, without waiting, while the page is known not to
  // answer (a script that never ends): once a call ran out the ten seconds,
  // or the page kept asking for the dialogs the person stopped while a call
  // waited, until one of its answers comes after all or it loads again.
  std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
  // Runs the script in the page without waiting for it, for calls whose
  // value nobody reads: a page that does not answer holds nothing up. The
  // page runs the scripts it is given in order, waited for or not.
  void evaluateJavaScriptWithoutWaiting(const std::string& script);

  // The page as rendered now, at the page size; empty when no display is
  // available or the page cannot be rendered. Waits as the script call does.
  RGBABitmap snapshot();

  // Page settings that ad views configure.
  bool scalesPageToFit() const { return scalesPageToFit_; }
  void setScalesPageToFit(bool scales) { scalesPageToFit_ = scales; }
  bool mediaPlaybackRequiresUserAction() const { return mediaPlaybackRequiresUserAction_; }
  void setMediaPlaybackRequiresUserAction(bool required);
  bool allowsInlineMediaPlayback() const { return allowsInlineMediaPlayback_; }
  void setAllowsInlineMediaPlayback(bool allowed);
  // Whether the user (or the page) can scroll the page's content; on at
  // creation.
  bool scrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled);
  // Red, green, blue and alpha from 0 to 1 behind the page's own content;
  // alpha 0 makes the page's empty areas transparent.
  void setPageBackgroundColor(double red, double green, double blue, double alpha);

  // Trusts one certificate (PEM text) for one host, for every web view of
  // the process; no other certificate is trusted beyond the usual checks.
  static bool allowCertificateForHost(const std::string& certificatePEM, const std::string& host);

  // Runs the block on the main thread once the application's first web
  // process has been started: after its launch, its first frame drawn,
  // when the main loop has nothing more urgent to do; at once when it
  // already has been. A view the block makes works in that process, and
  // all spare processes but one wait until its first load has ended. Never where
  // there is no display, as no web process starts there. For pages worth
  // loading before anyone asks for them.
  static void performOnceWebProcessesStarted(std::function<void()> block);

  // Draws the page's pixels as they are now; the view asks to be drawn
  // again each time the page changes, and a shown window draws at most once
  // a frame. Nothing before the page first painted.
  void drawRect(CGRect rect) override;

  // A touch goes to the page as the pointer's press, moves and release at
  // its points (pointerdown, mousedown, pointermove..., pointerup, mouseup),
  // and makes the view the first responder, whose typed text goes to the
  // page's focused field. A tap also clicks; a drag beyond a few points
  // clicks nothing and scrolls the page with the finger. A touch that is
  // cancelled (taken over by a scroll view, or one of a pinch's fingers)
  // releases the pointer and clicks nothing. The page follows one finger at
  // a time: others that come down meanwhile do not reach it.
  void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
  void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
  void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
  void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
  // A view whose page's web process ended shows nothing and takes no touch,
  // which goes to what lies under it, until its next load starts.
  UIViewPtr hitTest(CGPoint point, UIEvent* event) override;
  // Wheel and touchpad scrolling scroll the page (which scrolls what it
  // can, so the web view always takes it).
  bool scrollWheel(CGPoint point, CGFloat deltaX, CGFloat deltaY, UIScrollWheelPhase phase) override;
  bool canBecomeFirstResponder() const override { return true; }
  bool hasText() const override { return true; }
  void insertText(const std::string& text) override;
  void deleteBackward() override;

  // The page's alert(), confirm() or prompt() on screen, as an alert view
  // over the key window ("OK"; "Cancel" and "OK"; with a text field), until
  // a button is tapped; from the page's second dialog on, the alert also
  // offers to stop the dialogs of this view for as long as it shows what
  // its owner last loaded into it (its page's own reloads and navigations
  // do not bring them back). A long message is shortened, and so is a
  // prompt's default text; characters that would reorder the message are
  // shown as escapes. The alert keeps nobody from leaving the screen: touches
  // around it reach what lies below, and it goes, unanswered, with the
  // view's leaving the window. A page whose view is in no window, hidden or
  // covered by a screen over it, without a key window, or whose dialogs were
  // stopped gets its answer without a dialog: alert() returns, confirm()
  // gives false and prompt() null; at once, unless it keeps asking.
  const std::shared_ptr<UIAlertView>& scriptDialog() const { return scriptDialog_; }

  void didMoveToWindow() override;

  // While the delegate decides a navigation: whether it may open windows.
  // It may not while the page holds a frame that the page sandboxed without
  // leave to open windows or to navigate its top, as the navigation may be
  // that frame's. True outside the decisions.
  bool navigationMayOpenWindows() const { return navigationMayOpenWindows_; }

 private:
  // Turns what the engine reports into delegate calls.
  class EngineObserver;
  class ScriptDialogAnswer;

  std::shared_ptr<UIWebView> retainedSelf();
  void followBoundsSize();
  CGPoint pagePoint(CGPoint point) const;
  // Whether the touches are the finger the page follows.
  bool follows(const UITouchSet& touches) const;
  void showScriptDialog(const WebScriptDialog& dialog, std::function<void(bool, const std::string&)> reply);
  bool isSeenByThePerson() const;
  bool isCoveredInItsWindow() const;
  void scriptDialogsOwnerLoads();
  void answerUnseenScriptDialog(std::function<void(bool, const std::string&)> reply);

  // Declared before the engine, which points at it, so that it outlives it.
  std::unique_ptr<EngineObserver> engineObserver_;
  std::unique_ptr<WebViewEngine> engine_;
  std::weak_ptr<UIWebViewDelegate> delegate_;
  std::shared_ptr<NSURLRequest> lastRequest_;
  bool navigationMayOpenWindows_ = true;
  bool scalesPageToFit_ = false;
  bool mediaPlaybackRequiresUserAction_ = true;
  bool allowsInlineMediaPlayback_ = false;
  bool scrollEnabled_ = true;
  int pageWidth_ = 0;
  int pageHeight_ = 0;
  // The touch on its way to the page.
  std::weak_ptr<UITouch> followedTouch_;
  bool touchScrolls_ = false;
  CGPoint touchStart_;
  CGPoint touchLast_;
  std::shared_ptr<UIAlertView> scriptDialog_;
  std::shared_ptr<ScriptDialogAnswer> scriptDialogAnswer_;
  // Since the owner's last load.
  int scriptDialogsShown_ = 0;
  bool scriptDialogsStopped_ = false;
  // When the latest unseen dialogs were answered.
  std::vector<double> unseenScriptDialogTimes_;
};
