// Tells the application when a page holds a frame that the page itself
// sandboxed without leave to open windows or to navigate its top: what such
// a frame asks of the application must not open anything either. The
// engine's navigation decisions do not say which frame asks, so the
// application learns it of the page (see SandboxedFrameMessage.h).
#include "platform/web/extension/SandboxedFrameWatch.h"

#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <string>
#include <string_view>

#include "platform/web/internal/SandboxedFrameMessage.h"

namespace {

constexpr const char* kToldKey = "quorlin-told-of-sandboxed-frame";
// Frames nest no deeper than this in any page worth walking.
constexpr int kDeepestFrame = 32;

// Whether a sandbox attribute's tokens leave the frame none of the ways to
// open a window or to leave its page.
bool forbidsOpening(const char* sandbox) {
  std::string lowered(sandbox);
  for (char& c : lowered) c = g_ascii_tolower(c);
  std::string_view tokens(lowered);
  for (std::string_view leave : {"allow-popups", "allow-top-navigation", "allow-top-navigation-by-user-activation",
                                 "allow-top-navigation-to-custom-protocols"}) {
    for (std::size_t at = tokens.find(leave); at != std::string_view::npos; at = tokens.find(leave, at + 1)) {
      const bool startsToken = at == 0 || tokens[at - 1] == ' ' || tokens[at - 1] == '\t' || tokens[at - 1] == '\n';
      const std::size_t end = at + leave.size();
      const bool endsToken = end == tokens.size() || tokens[end] == ' ' || tokens[end] == '\t' || tokens[end] == '\n';
      if (startsToken && endsToken) return false;
    }
  }
  return true;
}

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

WebKitDOMDocument* contentDocumentOf(WebKitDOMElement* element) {
  if (WEBKIT_DOM_IS_HTML_IFRAME_ELEMENT(element)) {
    return webkit_dom_html_iframe_element_get_content_document(WEBKIT_DOM_HTML_IFRAME_ELEMENT(element));
  }
  if (WEBKIT_DOM_IS_HTML_FRAME_ELEMENT(element)) {
    return webkit_dom_html_frame_element_get_content_document(WEBKIT_DOM_HTML_FRAME_ELEMENT(element));
  }
  return nullptr;
}

// Whether the document, or a document in one of its frames, holds a frame
// sandboxed without leave to open anything.
bool holdsSandboxedFrame(WebKitDOMDocument* document, int depth) {
  if (!document || depth > kDeepestFrame) return false;
  WebKitDOMNodeList* frames = webkit_dom_document_query_selector_all(document, "iframe, frame", nullptr);
  if (!frames) return false;
  bool found = false;
  const gulong count = webkit_dom_node_list_get_length(frames);
  for (gulong index = 0; index < count && !found; ++index) {
    auto* element = WEBKIT_DOM_ELEMENT(webkit_dom_node_list_item(frames, index));
    if (webkit_dom_element_has_attribute(element, "sandbox")) {
      gchar* sandbox = webkit_dom_element_get_attribute(element, "sandbox");
      found = forbidsOpening(sandbox ? sandbox : "");
      g_free(sandbox);
    }
    if (!found) found = holdsSandboxedFrame(contentDocumentOf(element), depth + 1);
  }
  g_object_unref(frames);
  return found;
}

G_GNUC_END_IGNORE_DEPRECATIONS

// Before any script of the frame runs: whether it may lie in a sandbox, so
// that the page's frames are worth walking. A frame of the page's own
// origin all the way up, whose frame elements carry no sandbox, does not.
bool mayBeSandboxed(WebKitFrame* frame) {
  static constexpr const char kProbe[] =
      "(function () {"
      " if (window.origin === 'null') return true;"
      " for (var w = window; w !== w.parent; w = w.parent) {"
      "  var element = w.frameElement;"
      "  if (!element || element.hasAttribute('sandbox')) return true;"
      " }"
      " return false; })()";
  JSCContext* context = webkit_frame_get_js_context(frame);
  if (!context) return false;
  JSCValue* answer = jsc_context_evaluate(context, kProbe, -1);
  const bool maybe = answer && jsc_value_to_boolean(answer);
  if (answer) g_object_unref(answer);
  g_object_unref(context);
  return maybe;
}

void windowObjectCleared(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (webkit_frame_is_main_frame(frame)) {
    // A new document in the page: nothing told of it yet.
    g_object_set_data(G_OBJECT(page), kToldKey, nullptr);
    return;
  }
  if (g_object_get_data(G_OBJECT(page), kToldKey) || !mayBeSandboxed(frame)) return;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  const bool sandboxed = holdsSandboxedFrame(webkit_web_page_get_dom_document(page), 0);
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (!sandboxed) return;
  g_object_set_data(G_OBJECT(page), kToldKey, GINT_TO_POINTER(1));
  // Sent before any script of the frame can ask for anything, and so before
  // any navigation it starts reaches the application.
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(kSandboxedFrameMessageName, nullptr), nullptr,
                                       nullptr, nullptr);
}

}  // namespace

void watchSandboxedFrames() {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(windowObjectCleared),
                   nullptr);
}
