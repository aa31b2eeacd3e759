#pragma once
// The platform web view: a WebKit page that loads HTML text, data or URL
// requests, asks its delegate before every navigation and tells it how each
// load ends, runs scripts synchronously and renders into bitmaps.
//
// It is a view: the page is laid out and rendered off screen at the view's
// bounds size (one pixel per point, unless setPageSize says otherwise), so
// it loads, runs scripts and can be snapshot whether or not it is shown.

#include <memory>
#include <string>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSURL.h"
#include "platform/net/NSURLRequest.h"
#include "platform/graphics/RGBABitmap.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIView.h"
#include "platform/web/UIWebViewDelegate.h"

class WebViewEngine;

class UIWebView : public UIView {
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
  // The call waits by running the main loop until the page answers (at most
  // ten seconds, then ""). Anything else the loop has to do happens during
  // the wait: timers fire, this and other web views deliver delegate calls,
  // and those callbacks may load pages or release views, this one included
  // (the page is kept alive until the call returns).
  std::string stringByEvaluatingJavaScriptFromString(const std::string& script);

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

  // Draws the page as it was when its last load finished: views are drawn
  // by the platform's own renderer, which cannot reach into the web engine,
  // so a picture taken then stands in for the live page (and stays until
  // the next page finishes). Nothing before the first page.
  void drawRect(CGRect rect) override;
  const std::shared_ptr<UIImage>& drawnPage() const { return drawnPage_; }

 private:
  // Turns what the engine reports into delegate calls.
  class EngineObserver;

  std::shared_ptr<UIWebView> retainedSelf();
  void followBoundsSize();
  void takePictureOfPage();

  // Declared before the engine, which points at it, so that it outlives it.
  std::unique_ptr<EngineObserver> engineObserver_;
  std::unique_ptr<WebViewEngine> engine_;
  std::weak_ptr<UIWebViewDelegate> delegate_;
  std::shared_ptr<NSURLRequest> lastRequest_;
  bool scalesPageToFit_ = false;
  bool mediaPlaybackRequiresUserAction_ = true;
  bool allowsInlineMediaPlayback_ = false;
  bool scrollEnabled_ = true;
  std::shared_ptr<UIImage> drawnPage_;
  unsigned long finishedLoads_ = 0;
};
