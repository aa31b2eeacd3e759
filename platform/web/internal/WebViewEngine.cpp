#include "platform/web/internal/WebViewEngine.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>

#include "platform/ui/GtkStartup.h"
#include "platform/web/internal/ReusedWebProcesses.h"
#include "platform/web/internal/WebLoadErrors.h"
#include "platform/web/internal/WebKitSharedContext.h"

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

std::string stringOfScriptValue(JSCValue* value) {
  // Text, numbers and truth values come back as the page would print them;
  // undefined, null, objects and arrays as "".
  if (!value || jsc_value_is_undefined(value) || jsc_value_is_null(value) || jsc_value_is_object(value)) return {};
  char* text = jsc_value_to_string(value);
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

// The certificates handed to the engine as trusted, with their host names.
std::vector<std::pair<GTlsCertificate*, std::string>>& allowedCertificates() {
  static auto* allowed = new std::vector<std::pair<GTlsCertificate*, std::string>>();
  return *allowed;
}

bool isAllowedForHost(GTlsCertificate* certificate, const std::string& host) {
  return certificate && std::any_of(allowedCertificates().begin(), allowedCertificates().end(), [&](const auto& allowed) {
           return allowed.second == host && g_tls_certificate_is_same(allowed.first, certificate);
         });
}

std::string hostOf(const std::string& url) {
  GUri* parsed = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return {};
  std::string host = g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "";
  g_uri_unref(parsed);
  return host;
}

void setScriptDialogAnswer(WebKitScriptDialog* dialog, bool accepted, const std::string& text) {
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM: webkit_script_dialog_confirm_set_confirmed(dialog, accepted); break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      // Without a text the prompt answers null, as a cancelled one does.
      if (accepted) webkit_script_dialog_prompt_set_text(dialog, text.c_str());
      break;
    default: break;
  }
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
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    g_object_unref(decision);
    return TRUE;
  }

  static void loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* engine = static_cast<WebViewEngine*>(data);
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
    if (!engine->loadGivenUp_) engine->reportFailure(loadFailureFromError(error, uri ? uri : ""));
    // Handled: no error page replaces the document.
    return TRUE;
  }

  static gboolean loadFailedWithTLSErrors(WebKitWebView*, gchar* uri, GTlsCertificate* certificate,
                                          GTlsCertificateFlags, gpointer data) {
    auto* engine = static_cast<WebViewEngine*>(data);
    if (!engine->loadGivenUp_) {
      const std::string url = uri ? uri : "";
      if (!engine->retryLoadThatOvertookItsCertificate(url, certificate)) {
        engine->reportFailure(untrustedCertificateLoadFailure(url));
      }
    }
    return TRUE;
  }

  // The network process answers in the order it was told: its answer
  // comes after it took the trust handed over before the question.
  struct CertificateRetry {
    WebViewEngine* engine;
    std::shared_ptr<bool> alive;
    unsigned attempt;
  };
  static void trustTaken(GObject* manager, GAsyncResult* result, gpointer data) {
    std::unique_ptr<CertificateRetry> retry(static_cast<CertificateRetry*>(data));
    GList* found = webkit_website_data_manager_fetch_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result, nullptr);
    g_list_free_full(found, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
    WebViewEngine* engine = retry->engine;
    if (!*retry->alive || engine->certificateRetryAttempt_ != retry->attempt) return;
    webkit_web_view_load_uri(engine->webView_, engine->certificateRetryURL_.c_str());
  }

  static void processTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
    static_cast<WebViewEngine*>(data)->webProcessTerminated();
  }

  static gboolean damaged(GtkWidget*, GdkEvent*, gpointer data) {
    auto* engine = static_cast<WebViewEngine*>(data);
    engine->pagePainted_ = true;
    if (engine->observer_) engine->observer_->webEngineDidDamagePage();
    return FALSE;
  }

  static gboolean scriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    auto* engine = static_cast<WebViewEngine*>(data);
    WebScriptDialog asked;
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
      case WEBKIT_SCRIPT_DIALOG_ALERT: asked.kind = WebScriptDialogKind::Alert; break;
      case WEBKIT_SCRIPT_DIALOG_CONFIRM: asked.kind = WebScriptDialogKind::Confirm; break;
      case WEBKIT_SCRIPT_DIALOG_PROMPT:
        asked.kind = WebScriptDialogKind::Prompt;
        asked.defaultText = webkit_script_dialog_prompt_get_default_text(dialog);
        break;
      default:
        // Nothing holds a page back from being left.
        webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
        return TRUE;
    }
    asked.message = webkit_script_dialog_get_message(dialog);
    // An answer given before this handler returns is the dialog's result
    // when it returns; one given later needs the dialog held and closed.
    struct Asking {
      bool inHandler = true;
      bool answered = false;
    };
    auto asking = std::make_shared<Asking>();
    std::weak_ptr<bool> alive = engine->alive_;
    WebScriptDialogReply reply = [engine, alive, dialog, asking](bool accepted, const std::string& text) {
      if (asking->inHandler) {
        if (!asking->answered) setScriptDialogAnswer(dialog, accepted, text);
        asking->answered = true;
      } else if (auto living = alive.lock(); living && *living) {
        engine->answerScriptDialog(dialog, accepted, text);
      }
    };
    if (engine->observer_) {
      engine->observer_->webEngineRunScriptDialog(asked, std::move(reply));
    } else {
      reply(false, {});
    }
    asking->inHandler = false;
    auto living = alive.lock();
    if (asking->answered || !living || !*living) return TRUE;
    // WebKit keeps the page waiting while the reference is held and the
    // dialog is not closed.
    webkit_script_dialog_ref(dialog);
    engine->openDialogs_.push_back(dialog);
    engine->answerWait_.scriptDialogOpened();
    return TRUE;
  }

  static gboolean timeoutFired(gpointer data) {
    auto* engine = static_cast<WebViewEngine*>(data);
    engine->timeoutSource_ = 0;
    engine->giveUpTimedLoad();
    return G_SOURCE_REMOVE;
  }
};

WebViewEngine::WebViewEngine(WebViewEngineObserver* observer, int width, int height) : observer_(observer) {
  if (!ensureGtkStarted()) return;
  // Related to a hidden page, a view works in that page's web process (and
  // so in the shared context); its settings and user styles stay its own.
  WebKitUserContentManager* contentManager = webkit_user_content_manager_new();
  behaveAsUnderAFinger(contentManager);
  WebKitSettings* settings = webkit_settings_new();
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
  g_signal_connect(webView_, "load-failed-with-tls-errors", G_CALLBACK(Callbacks::loadFailedWithTLSErrors), this);
  g_signal_connect(webView_, "script-dialog", G_CALLBACK(Callbacks::scriptDialog), this);
  g_signal_connect(webView_, "web-process-terminated", G_CALLBACK(Callbacks::processTerminated), this);
  watchForSandboxedFrames();
  g_signal_connect(window_, "damage-event", G_CALLBACK(Callbacks::damaged), this);
}

WebViewEngine::~WebViewEngine() {
  *alive_ = false;
  cancelTimeout();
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
  if (!webView_) return;
  keepUntilTakenUp([this, html, baseURL] { loadHTML(html, baseURL); });
  replaceCurrentLoad();
  const std::string base = baseURL.empty() ? "about:blank" : baseURL;
  webkit_web_view_load_html(webView_, html.c_str(), base.c_str());
}

void WebViewEngine::loadData(const std::vector<std::uint8_t>& bytes, const std::string& MIMEType,
                             const std::string& textEncodingName, const std::string& baseURL) {
  if (!webView_) return;
  keepUntilTakenUp([=, this] { loadData(bytes, MIMEType, textEncodingName, baseURL); });
  replaceCurrentLoad();
  const std::string base = baseURL.empty() ? "about:blank" : baseURL;
  GBytes* data = g_bytes_new(bytes.data(), bytes.size());
  webkit_web_view_load_bytes(webView_, data, MIMEType.empty() ? nullptr : MIMEType.c_str(),
                             textEncodingName.empty() ? nullptr : textEncodingName.c_str(), base.c_str());
  g_bytes_unref(data);
}

void WebViewEngine::loadRequest(const WebLoadRequest& request) {
  if (!webView_) return;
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

namespace {

struct PendingScript {
  bool done = false;
  std::string result;
  std::function<void()> pageAnswered;
};

void scriptFinished(GObject* source, GAsyncResult* asyncResult, gpointer data) {
  auto* pending = static_cast<std::shared_ptr<PendingScript>*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), asyncResult, &error);
  if (value) {
    (*pending)->result = stringOfScriptValue(value);
    g_object_unref(value);
  }
  if (error) g_error_free(error);
  (*pending)->done = true;
  (*pending)->pageAnswered();
  delete pending;
}

struct PendingSnapshot {
  bool done = false;
  RGBABitmap bitmap;
  std::function<void()> pageAnswered;
};

void snapshotFinished(GObject* source, GAsyncResult* asyncResult, gpointer data) {
  auto* pending = static_cast<std::shared_ptr<PendingSnapshot>*>(data);
  GError* error = nullptr;
  cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), asyncResult, &error);
  if (surface) {
    (*pending)->bitmap = RGBABitmap::fromCairoSurface(surface);
    cairo_surface_destroy(surface);
  }
  if (error) g_error_free(error);
  (*pending)->done = true;
  (*pending)->pageAnswered();
  delete pending;
}

}  // namespace

std::string WebViewEngine::evaluateScript(const std::string& script) {
  if (!webView_) return {};
  auto pending = std::make_shared<PendingScript>();
  pending->pageAnswered = answerWait_.answerArrival();
  // The wait below runs the main loop: the web view is kept alive across it
  // even if its owner lets go meanwhile.
  WebKitWebView* view = WEBKIT_WEB_VIEW(g_object_ref(webView_));
  webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, scriptFinished, new std::shared_ptr<PendingScript>(pending));
  answerWait_.waitFor([&] { return pending->done; });
  g_object_unref(view);
  return pending->result;
}

RGBABitmap WebViewEngine::snapshot() {
  if (!webView_) return {};
  // WebKit hands the page one new size at a time: sizes set while one is on
  // its way follow once the page took it, so a snapshot asked for meanwhile
  // shows an older size. It is taken again once the page caught up.
  constexpr int kTriesForASizeToArrive = 5;
  GtkWidget* widget = GTK_WIDGET(webView_);
  const int scale = gtk_widget_get_scale_factor(widget);
  const int width = gtk_widget_get_allocated_width(widget) * scale;
  const int height = gtk_widget_get_allocated_height(widget) * scale;
  RGBABitmap bitmap;
  for (int tries = 0; tries < kTriesForASizeToArrive; ++tries) {
    bitmap = snapshotOnce();
    if (bitmap.isEmpty() || (bitmap.width() == width && bitmap.height() == height)) break;
  }
  return bitmap;
}

RGBABitmap WebViewEngine::snapshotOnce() {
  auto pending = std::make_shared<PendingSnapshot>();
  pending->pageAnswered = answerWait_.answerArrival();
  WebKitWebView* view = WEBKIT_WEB_VIEW(g_object_ref(webView_));
  webkit_web_view_get_snapshot(view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_TRANSPARENT_BACKGROUND,
                               nullptr, snapshotFinished, new std::shared_ptr<PendingSnapshot>(pending));
  answerWait_.waitFor([&] { return pending->done; });
  g_object_unref(view);
  return std::move(pending->bitmap);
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
  return pagePainted_ ? gtk_offscreen_window_get_surface(GTK_OFFSCREEN_WINDOW(window_)) : nullptr;
}

void WebViewEngine::sendPointer(WebPointerAction action, double x, double y) {
  if (webView_) sendPointerEvent(GTK_WIDGET(webView_), action, x, y);
}

void WebViewEngine::sendScroll(double x, double y, double deltaX, double deltaY) {
  if (webView_) scrollUnderPoint(webView_, x, y, deltaX, deltaY);
}

void WebViewEngine::typeText(const std::string& text) {
  if (webView_) sendTypedText(GTK_WIDGET(webView_), text);
}

void WebViewEngine::deleteBackward() {
  if (webView_) sendKeyStroke(GTK_WIDGET(webView_), GDK_KEY_BackSpace);
}

bool WebViewEngine::allowCertificateForHost(const std::string& certificatePEM, const std::string& host) {
  if (!ensureGtkStarted()) return false;
  GError* error = nullptr;
  GTlsCertificate* certificate = g_tls_certificate_new_from_pem(certificatePEM.c_str(), -1, &error);
  if (!certificate) {
    g_error_free(error);
    return false;
  }
  webkit_web_context_allow_tls_certificate_for_host(sharedWebContext(), certificate, host.c_str());
  if (isAllowedForHost(certificate, host)) {
    g_object_unref(certificate);
  } else {
    allowedCertificates().emplace_back(certificate, host);
  }
  return true;
}

// The engine hands a trusted certificate to its network process by a
// message of its own, which a load started right after may overtake on a
// busy machine. A load refused for a certificate trusted for its host is
// therefore not a failure: the trust is handed over again, and the load is
// made once more when the network process has taken it.
bool WebViewEngine::retryLoadThatOvertookItsCertificate(const std::string& url, GTlsCertificate* certificate) {
  constexpr int kMaximumCertificateRetries = 2;
  const std::string host = hostOf(url);
  if (!isAllowedForHost(certificate, host) || certificateRetries_ >= kMaximumCertificateRetries) return false;
  ++certificateRetries_;
  webkit_web_context_allow_tls_certificate_for_host(sharedWebContext(), certificate, host.c_str());
  // The refused attempt's end is not the load's.
  loadFailed_ = true;
  certificateRetryURL_ = url;
  auto* retry = new Callbacks::CertificateRetry{this, alive_, ++certificateRetryAttempt_};
  webkit_website_data_manager_fetch(webkit_web_context_get_website_data_manager(sharedWebContext()),
                                    WEBKIT_WEBSITE_DATA_COOKIES, nullptr, Callbacks::trustTaken, retry);
  return true;
}

void WebViewEngine::answerScriptDialog(WebKitScriptDialog* dialog, bool accepted, const std::string& text) {
  auto open = std::find(openDialogs_.begin(), openDialogs_.end(), dialog);
  if (open == openDialogs_.end()) return;
  openDialogs_.erase(open);
  setScriptDialogAnswer(dialog, accepted, text);
  webkit_script_dialog_close(dialog);
  webkit_script_dialog_unref(dialog);
  answerWait_.scriptDialogClosed();
}

void WebViewEngine::startTimeout(double seconds, const std::string& url) {
  timedLoadURL_ = url;
  timeoutSource_ = g_timeout_add(static_cast<guint>(seconds * 1000), Callbacks::timeoutFired, this);
}

void WebViewEngine::cancelTimeout() {
  if (timeoutSource_) g_source_remove(timeoutSource_);
  timeoutSource_ = 0;
}

// The engine may still report the end of the load being replaced, before
// the new one starts; that end is not the new page's and is not passed on.
void WebViewEngine::replaceCurrentLoad() {
  cancelTimeout();
  // A retry still waiting for the network process is not made.
  ++certificateRetryAttempt_;
  certificateRetries_ = 0;
  loadInProgress_ = false;
  loadAskedSinceGivingUp_ = true;
}

// A load the engine had not yet begun when its time limit ran out (its web
// process too busy to take it up) is not ended by stopping it: the engine
// then reports nothing of it and stays "loading" for good. The time-out is
// reported here, once, whatever the engine says of that load later.
void WebViewEngine::giveUpTimedLoad() {
  loadGivenUp_ = true;
  loadAskedSinceGivingUp_ = false;
  webkit_web_view_stop_loading(webView_);
  reportFailure(timedOutLoadFailure(timedLoadURL_));
}

void WebViewEngine::keepUntilTakenUp(std::function<void()> load) {
  if (!loadTakenUp_ && !askedAgainInANewProcess_) untakenLoad_ = std::move(load);
}

// The engine learns of a process's end only when the main loop comes round
// to it: a view made before then may have been given an idle process that
// had already ended. Such a view has shown nothing, and its load goes again,
// once, in a new process, with nobody told of the end. Asked again once the
// engine has finished telling of the end.
void WebViewEngine::askAgainInANewProcess() {
  askedAgainInANewProcess_ = true;
  struct Asking {
    std::function<void()> load;
    std::shared_ptr<bool> alive;
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) {
        auto* asking = static_cast<Asking*>(data);
        if (*asking->alive) asking->load();
        return G_SOURCE_REMOVE;
      },
      new Asking{std::move(untakenLoad_), alive_}, [](gpointer data) { delete static_cast<Asking*>(data); });
  untakenLoad_ = nullptr;
}

// The engine says nothing more of a load whose process ended: it is
// reported failed here, once.
void WebViewEngine::webProcessTerminated() {
  answerWait_.pageReplaced();
  if (untakenLoad_) {
    askAgainInANewProcess();
    return;
  }
  std::shared_ptr<bool> alive = alive_;
  // Dialogs of a page that is gone are answered by nobody.
  while (!openDialogs_.empty()) answerScriptDialog(openDialogs_.front(), false, {});
  if (loadInProgress_) reportFailure(webProcessEndedLoadFailure(currentURL()));
  if (*alive && observer_) observer_->webEngineWebProcessDidTerminate();
}

void WebViewEngine::reportFailure(const WebLoadFailure& failure) {
  cancelTimeout();
  loadFailed_ = true;
  loadInProgress_ = false;
  if (observer_) observer_->webEngineDidFailLoad(failure);
}
