// Calls that wait for the page's answer: a script's value and a snapshot.
#include "platform/web/internal/WebViewEngine.h"

#include <webkit2/webkit2.h>

namespace {

std::string stringOfScriptValue(JSCValue* value) {
  // Text, numbers and truth values come back as the page would print them;
  // undefined, null, objects and arrays as "".
  if (!value || jsc_value_is_undefined(value) || jsc_value_is_null(value) || jsc_value_is_object(value)) return {};
  char* text = jsc_value_to_string(value);
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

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
