#include "platform/web/internal/WebViewEngine.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <mutex>

#include "platform/foundation/NSLog.h"
#include "platform/ui/GtkStartup.h"
#include "platform/web/internal/ReusedWebProcesses.h"
#include "platform/web/internal/WebLoadErrors.h"

namespace {

WebNavigationKind navigationKindOf(WebKitNavigationType type) {
  switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return WebNavigationKind::LinkClicked;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED: return WebNavigationKind::FormSubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return WebNavigationKind::BackForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD: return WebNavigationKind::Reload;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return WebNavigationKind::FormResubmitted;
    default: return WebNavigationKind::Other;
  }
}

WebHeaderList headersOf(WebKitURIRequest* request) {
  WebHeaderList headers;
  SoupMessageHeaders* soupHeaders = webkit_uri_request_get_http_headers(request);
  if (!soupHeaders) return headers;
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, soupHeaders);
  const char* name = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&iter, &name, &value)) headers.emplace_back(name, value);
  return headers;
}

// WebKit goes on using a web view after the signals that tell of a load's
// end or of its process's end: a view let go from one of them (its owner
// drops a page whose load failed or whose process ended) would be freed
// under it. What the engine leaves is let go once the main loop is back,
// the view first, so that its process is handed back only after the view
// has gone.
struct LeftPage {
  GtkWidget* window;
  WebKitWebView* view;
  WebKitWebView* processPage;
};

gboolean letGoOfLeftPage(gpointer data) {
  std::unique_ptr<LeftPage> left(static_cast<LeftPage*>(data));
  gtk_widget_destroy(left->window);
  g_object_unref(left->view);
  returnWebProcessPage(left->processPage);
  return G_SOURCE_REMOVE;
}

}  // namespace

struct WebViewEngine::Callbacks {
  static gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                               gpointer data) {
    auto* engine = static_cast<WebViewEngine*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    // Only a running process asks about a navigation, and none of the
    // load's requests leaves before the answer: the load is the process's
    // now. Its start, told later, may still be on its way when the process
    // ends: a load taken for lost would be sent once more, and one taken for
    // none would never be reported ended.
    engine->loadTakenUp_ = true;
    engine->untakenLoad_ = nullptr;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    WebNavigation navigation{webkit_uri_request_get_uri(request), headersOf(request),
                             navigationKindOf(webkit_navigation_action_get_navigation_type(action))};
    navigation.mayOpenWindows = !engine->pageHoldsSandboxedFrame_;

    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && !engine->preapprovedURL_.empty() &&
        engine->preapprovedURL_ == navigation.url) {
      engine->preapprovedURL_.clear();
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    // The observer may release the engine while it decides; the decision
    // object is kept and finished either way.
    g_object_ref(decision);
    std::shared_ptr<bool> alive = engine->alive_;
    bool allowed = engine->observer_ ? engine->observer_->webEngineShouldStartNavigation(navigation) : true;
    if (!*alive) allowed = false;
    if (allowed && type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      // A page has one window: what would open a new one loads here.
      webkit_policy_decision_ignore(decision);
      engine->preapprovedURL_ = navigation.url;
      webkit_web_view_load_request(engine->webView_, request);
    } else if (allowed) {
      if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && engine->loadAskedUnheard_) {
        engine->loadAwaitingStart_ = true;
      }
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    g_object_unref(decision);
    return TRUE;
  }

  static void loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* engine = static_cast<WebViewEngine*>(data);
    engine->loadAskedUnheard_ = false;
    engine->loadAwaitingStart_ = false;
    if (event == WEBKIT_LOAD_FINISHED) webPageLoadEnded();
    if (event == WEBKIT_LOAD_COMMITTED) {
      engine->answerWait_.pageReplaced();
      engine->pageHoldsSandboxedFrame_ = false;
    }
    // What the engine says of a load given up at its time limit was already
    // reported for it. Its late reports come before those of the load asked
    // for after it, whose start ends them; they may also never come.
    if (engine->loadGivenUp_) {
      if (event == WEBKIT_LOAD_FINISHED) engine->loadGivenUp_ = false;
      if (event != WEBKIT_LOAD_STARTED || !engine->loadAskedSinceGivingUp_) return;
      engine->loadGivenUp_ = false;
    }
    if (event == WEBKIT_LOAD_STARTED) {
      engine->replacedLoadMayEnd_ = false;
      engine->pageEnded_ = false;
      engine->loadTakenUp_ = true;
      engine->untakenLoad_ = nullptr;
      engine->loadInProgress_ = true;
      engine->loadFailed_ = false;
      if (engine->observer_) engine->observer_->webEngineDidStartLoad();
    } else if (event == WEBKIT_LOAD_FINISHED) {
      bool finishedWell = engine->loadInProgress_ && !engine->loadFailed_;
      engine->loadInProgress_ = false;
      engine->cancelTimeout();
      if (finishedWell && engine->observer_) engine->observer_->webEngineDidFinishLoad();
    }
  }

  static gboolean loadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
    auto* engine = static_cast<WebViewEngine*>(data);
    // The load replaced by one asked for in its place ends here, as
    // cancelled, or as interrupted when it was still waiting for its web
    // process (a busy or held one): that is no failure of the load asked for.
    if (engine->replacedLoadMayEnd_ &&
        (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
         g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))) {
      return TRUE;
    }
    if (!engine->loadGivenUp_) engine->reportFailure(loadFailureFromError(error, uri ? uri : ""));
    // Handled: no error page replaces the document.
    return TRUE;
  }

  static gboolean damaged(GtkWidget*, GdkEvent*, gpointer data) {
    auto* engine = static_cast<WebViewEngine*>(data);
    engine->pagePainted_ = true;
    if (engine->observer_) engine->observer_->webEngineDidDamagePage();
    return FALSE;
  }
};

WebViewEngine::WebViewEngine(WebViewEngineObserver* observer, int width, int height) : observer_(observer) {
  if (!ensureGtkStarted()) {
    static std::once_flag told;
    std::call_once(told, [] {
      NSLog("Web views need a display, but %@: no web page can be shown, and every page load fails.",
            gtkStartFailure());
    });
    return;
  }
  // Related to a hidden page, a view works in that page's web process (and
  // so in the shared context); its settings and user styles stay its own.
  WebKitUserContentManager* contentManager = webkit_user_content_manager_new();
  behaveAsUnderAFinger(contentManager);
  WebKitSettings* settings = webkit_settings_new();
  // What is shown of a page is the off-screen window's picture, which the
  // engine paints itself when it does not composite. Composited frames come
  // from the web process instead, and after that process had ended, those
  // of the process started in its place at times never reached the window:
  // the page lived, answered and loaded, and showed nothing.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  processPage_ = takeWebProcessPage();
  webView_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", processPage_, "settings", settings,
                                          "user-content-manager", contentManager, nullptr));
  // A finger's drag moves the page with it, not after it.
  webkit_settings_set_enable_smooth_scrolling(settings, FALSE);
  g_object_unref(settings);
  g_object_unref(contentManager);
  g_object_ref_sink(webView_);
  window_ = gtk_offscreen_window_new();
  // With an alpha channel the page's transparent areas stay transparent in
  // the window's pixels, which the web view draws over what lies beneath.
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_))) gtk_widget_set_visual(window_, rgba);
  gtk_widget_set_app_paintable(window_, TRUE);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(webView_));
  setSize(width, height);
  gtk_widget_show_all(window_);

  g_signal_connect(webView_, "decide-policy", G_CALLBACK(Callbacks::decidePolicy), this);
  g_signal_connect(webView_, "load-changed", G_CALLBACK(Callbacks::loadChanged), this);
  g_signal_connect(webView_, "load-failed", G_CALLBACK(Callbacks::loadFailed), this);
  watchCertificateRefusals();
  watchScriptDialogs();
  watchProcessEnd();
  watchForSandboxedFrames();
  g_signal_connect(window_, "damage-event", G_CALLBACK(Callbacks::damaged), this);
}

WebViewEngine::~WebViewEngine() {
  *alive_ = false;
  cancelTimeout();
  cancelFailureForWantOfADisplay();
  if (!webView_) return;
  while (!openDialogs_.empty()) answerScriptDialog(openDialogs_.front(), false, {});
  g_signal_handlers_disconnect_by_data(webView_, this);
  g_signal_handlers_disconnect_by_data(window_, this);
  webkit_web_view_stop_loading(webView_);
  g_idle_add_full(G_PRIORITY_DEFAULT, letGoOfLeftPage, new LeftPage{window_, webView_, processPage_}, nullptr);
}

void WebViewEngine::setSize(int width, int height) {
  if (!webView_) return;
  // WebKit needs at least one pixel to lay a page out and run its scripts.
  width = std::max(width, 1);
  height = std::max(height, 1);
  gtk_widget_set_size_request(GTK_WIDGET(webView_), width, height);
  gtk_window_resize(GTK_WINDOW(window_), width, height);
  // A resize alone waits for the next layout pass, and until then the page
  // is laid out, painted and snapshot at its old size (a fresh view's one
  // pixel): the size is given to the page now, before anything else asks it.
  gtk_container_check_resize(GTK_CONTAINER(window_));
}

void WebViewEngine::setBackgroundColor(double red, double green, double blue, double alpha) {
  if (!webView_) return;
  GdkRGBA color{red, green, blue, alpha};
  webkit_web_view_set_background_color(webView_, &color);
}

void WebViewEngine::setMediaPlaybackRequiresUserGesture(bool required) {
  if (webView_) webkit_settings_set_media_playback_requires_user_gesture(webkit_web_view_get_settings(webView_), required);
}

void WebViewEngine::setAllowsInlineMediaPlayback(bool allowed) {
  if (webView_) webkit_settings_set_media_playback_allows_inline(webkit_web_view_get_settings(webView_), allowed);
}

void WebViewEngine::setScrollingEnabled(bool enabled) {
  if (!webView_ || enabled == scrollingEnabled_) return;
  scrollingEnabled_ = enabled;
  WebKitUserContentManager* contentManager = webkit_web_view_get_user_content_manager(webView_);
  webkit_user_content_manager_remove_all_style_sheets(contentManager);
  if (enabled) return;
  static constexpr const char kNoScrolling[] = "html, body { overflow: hidden !important; }";
  WebKitUserStyleSheet* sheet =
      webkit_user_style_sheet_new(kNoScrolling, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_STYLE_LEVEL_USER,
                                  nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(contentManager, sheet);
  webkit_user_style_sheet_unref(sheet);
}

void WebViewEngine::loadHTML(const std::string& html, const std::string& baseURL) {
  if (!webView_) return failForWantOfADisplay(baseURL);
  keepUntilTakenUp([this, html, baseURL] { loadHTML(html, baseURL); });
  replaceCurrentLoad();
  const std::string base = baseURL.empty() ? "about:blank" : baseURL;
  webkit_web_view_load_html(webView_, html.c_str(), base.c_str());
}

void WebViewEngine::loadData(const std::vector<std::uint8_t>& bytes, const std::string& MIMEType,
                             const std::string& textEncodingName, const std::string& baseURL) {
  if (!webView_) return failForWantOfADisplay(baseURL);
  keepUntilTakenUp([=, this] { loadData(bytes, MIMEType, textEncodingName, baseURL); });
  replaceCurrentLoad();
  const std::string base = baseURL.empty() ? "about:blank" : baseURL;
  GBytes* data = g_bytes_new(bytes.data(), bytes.size());
  webkit_web_view_load_bytes(webView_, data, MIMEType.empty() ? nullptr : MIMEType.c_str(),
                             textEncodingName.empty() ? nullptr : textEncodingName.c_str(), base.c_str());
  g_bytes_unref(data);
}

void WebViewEngine::loadRequest(const WebLoadRequest& request) {
  if (!webView_) return failForWantOfADisplay(request.url);
  keepUntilTakenUp([this, request] { loadRequest(request); });
  replaceCurrentLoad();
  WebKitURIRequest* uriRequest = webkit_uri_request_new(request.url.c_str());
  if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(uriRequest)) {
    for (const auto& [name, value] : request.headers) soup_message_headers_replace(headers, name.c_str(), value.c_str());
    if (request.ignoreCachedData) soup_message_headers_replace(headers, "Cache-Control", "no-cache");
  }
  webkit_web_view_load_request(webView_, uriRequest);
  g_object_unref(uriRequest);
  if (request.timeoutSeconds > 0) startTimeout(request.timeoutSeconds, request.url);
}

void WebViewEngine::stopLoading() {
  if (!webView_) return;
  cancelTimeout();
  webkit_web_view_stop_loading(webView_);
}

void WebViewEngine::reload() {
  if (!webView_) return;
  replaceCurrentLoad();
  webkit_web_view_reload(webView_);
}

void WebViewEngine::goBack() {
  if (!webView_) return;
  replaceCurrentLoad();
  webkit_web_view_go_back(webView_);
}

void WebViewEngine::goForward() {
  if (!webView_) return;
  replaceCurrentLoad();
  webkit_web_view_go_forward(webView_);
}

bool WebViewEngine::canGoBack() const { return webView_ && webkit_web_view_can_go_back(webView_); }

bool WebViewEngine::canGoForward() const { return webView_ && webkit_web_view_can_go_forward(webView_); }

bool WebViewEngine::isLoading() const {
  if (loadGivenUp_ && !loadAskedSinceGivingUp_) return false;
  return webView_ && webkit_web_view_is_loading(webView_);
}

std::string WebViewEngine::currentURL() const {
  const char* uri = webView_ ? webkit_web_view_get_uri(webView_) : nullptr;
  return uri ? uri : "";
}

cairo_surface_t* WebViewEngine::pageSurface() {
  if (!webView_) return nullptr;
  // The off-screen window paints what the page handed over at redraw
  // priority, which work of higher priority can hold back for as long as
  // it keeps coming (a busy machine, a page that sends frames without
  // pause): what the window is asked to show is painted now.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gdk_window_process_updates(gtk_widget_get_window(window_), TRUE);
  G_GNUC_END_IGNORE_DEPRECATIONS
  return pagePainted_ && !pageEnded_ ? gtk_offscreen_window_get_surface(GTK_OFFSCREEN_WINDOW(window_)) : nullptr;
}

// The engine may still report the end of the load being replaced, before
// the new one starts; that end is not the new page's and is not passed on.
void WebViewEngine::replaceCurrentLoad() {
  cancelTimeout();
  // A retry still waiting for the network process is not made.
  ++certificateRetryAttempt_;
  certificateRetries_ = 0;
  loadInProgress_ = false;
  loadAskedUnheard_ = true;
  loadAwaitingStart_ = false;
  loadAskedSinceGivingUp_ = true;
  replacedLoadMayEnd_ = true;
}

void WebViewEngine::reportFailure(const WebLoadFailure& failure) {
  cancelTimeout();
  loadFailed_ = true;
  loadInProgress_ = false;
  loadAskedUnheard_ = false;
  loadAwaitingStart_ = false;
  if (observer_) observer_->webEngineDidFailLoad(failure);
}
