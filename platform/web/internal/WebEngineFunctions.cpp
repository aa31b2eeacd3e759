// The web engine's functions that the platform layer calls, each passing
// the call on to the engine's library, which is loaded on the first call
// (see WebEngineLibrary.h). The engine's headers declare them, so each
// definition here is checked against its declaration. A function newly used
// in this library needs its line here, or the link fails.
#include <jsc/jsc.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include "platform/web/internal/WebEngineLibrary.h"

// The named function of the loaded engine, looked up once.
#define WEB_ENGINE_FUNCTION(name)                                                             \
  ([] {                                                                                       \
    static const auto function = reinterpret_cast<decltype(&name)>(webEngineFunction(#name)); \
    return function;                                                                          \
  }())

// In each body the macro uses the function's name only inside decltype and as text, so the
// definition does not call itself. Each use has a static pointer of its own, whose first
// initialisation is guarded against concurrent callers. This test is for null alone: a script that
// returns nothing gives undefined, for which it is false.
gboolean jsc_value_is_null(JSCValue* value) { return WEB_ENGINE_FUNCTION(jsc_value_is_null)(value); }
// False for null, although JavaScript's typeof calls null an object.
gboolean jsc_value_is_object(JSCValue* value) { return WEB_ENGINE_FUNCTION(jsc_value_is_object)(value); }
gboolean jsc_value_is_undefined(JSCValue* value) { return WEB_ENGINE_FUNCTION(jsc_value_is_undefined)(value); }
// The string is newly allocated and is handed on as it comes; the caller releases it with
// g_free().
char* jsc_value_to_string(JSCValue* value) { return WEB_ENGINE_FUNCTION(jsc_value_to_string)(value); }
// Keeps earlier values of the same name, so two Set-Cookie headers both remain. Use the replace
// function below where one value must stand alone.
void soup_message_headers_append(SoupMessageHeaders* hdrs, const char* name, const char* value) {
  WEB_ENGINE_FUNCTION(soup_message_headers_append)(hdrs, name, value);
}
// The iterator is the caller's own storage and must be set up here before the first step. The
// headers must not be changed while it is in use.
void soup_message_headers_iter_init(SoupMessageHeadersIter* iter, SoupMessageHeaders* hdrs) {
  WEB_ENGINE_FUNCTION(soup_message_headers_iter_init)(iter, hdrs);
}
// Name and value are set only when this returns TRUE, and they point into the headers; copy them
// to keep them longer than the headers.
gboolean soup_message_headers_iter_next(SoupMessageHeadersIter* iter, const char** name, const char** value) {
  return WEB_ENGINE_FUNCTION(soup_message_headers_iter_next)(iter, name, value);
}
// The caller owns the new list until it passes it to something that takes it over, such as
// webkit_uri_scheme_response_set_http_headers().
SoupMessageHeaders* soup_message_headers_new(SoupMessageHeadersType type) {
  return WEB_ENGINE_FUNCTION(soup_message_headers_new)(type);
}
// Removes the earlier values of that name before setting the new one.
void soup_message_headers_replace(SoupMessageHeaders* hdrs, const char* name, const char* value) {
  WEB_ENGINE_FUNCTION(soup_message_headers_replace)(hdrs, name, value);
}
WebKitNavigationType webkit_navigation_action_get_navigation_type(WebKitNavigationAction* navigation) {
  return WEB_ENGINE_FUNCTION(webkit_navigation_action_get_navigation_type)(navigation);
}
// The request belongs to the navigation action and is not to be released by the caller.
WebKitURIRequest* webkit_navigation_action_get_request(WebKitNavigationAction* navigation) {
  return WEB_ENGINE_FUNCTION(webkit_navigation_action_get_request)(navigation);
}
// The action belongs to the decision, so it is valid only as long as the decision is held.
WebKitNavigationAction* webkit_navigation_policy_decision_get_navigation_action(
    WebKitNavigationPolicyDecision* decision) {
  return WEB_ENGINE_FUNCTION(webkit_navigation_policy_decision_get_navigation_action)(decision);
}
// Type checks and casts with the engine's macros call this function, so even a cast may be the
// call that loads the engine.
GType webkit_navigation_policy_decision_get_type() {
  return WEB_ENGINE_FUNCTION(webkit_navigation_policy_decision_get_type)();
}
// WEBKIT_NETWORK_ERROR expands to this call, so comparing an error's domain with it passes through
// here.
GQuark webkit_network_error_quark() { return WEB_ENGINE_FUNCTION(webkit_network_error_quark)(); }
// Refuses the navigation. A decision that is put off must be held with a reference until this or
// webkit_policy_decision_use() is called.
void webkit_policy_decision_ignore(WebKitPolicyDecision* decision) {
  WEB_ENGINE_FUNCTION(webkit_policy_decision_ignore)(decision);
}
void webkit_policy_decision_use(WebKitPolicyDecision* decision) {
  WEB_ENGINE_FUNCTION(webkit_policy_decision_use)(decision);
}
// The domain behind WEBKIT_POLICY_ERROR, separate from the network one: error codes mean something
// only together with their domain.
GQuark webkit_policy_error_quark() { return WEB_ENGINE_FUNCTION(webkit_policy_error_quark)(); }
// Needed when a dialog was kept with webkit_script_dialog_ref() past its signal: the page's script
// waits until the dialog is closed. Set the confirmation or the text before this, as closing sends
// the reply.
void webkit_script_dialog_close(WebKitScriptDialog* dialog) { WEB_ENGINE_FUNCTION(webkit_script_dialog_close)(dialog); }
// Valid only for confirm dialogs, those asked before leaving a page included.
void webkit_script_dialog_confirm_set_confirmed(WebKitScriptDialog* dialog, gboolean confirmed) {
  WEB_ENGINE_FUNCTION(webkit_script_dialog_confirm_set_confirmed)(dialog, confirmed);
}
// Check this first, since the confirm and prompt functions each accept only their own kinds of
// dialog.
WebKitScriptDialogType webkit_script_dialog_get_dialog_type(WebKitScriptDialog* dialog) {
  return WEB_ENGINE_FUNCTION(webkit_script_dialog_get_dialog_type)(dialog);
}
// The text belongs to the dialog; copy it if it must outlive the dialog.
const gchar* webkit_script_dialog_get_message(WebKitScriptDialog* dialog) {
  return WEB_ENGINE_FUNCTION(webkit_script_dialog_get_message)(dialog);
}
// Only for prompt dialogs, like the function that sets the text.
const gchar* webkit_script_dialog_prompt_get_default_text(WebKitScriptDialog* dialog) {
  return WEB_ENGINE_FUNCTION(webkit_script_dialog_prompt_get_default_text)(dialog);
}
void webkit_script_dialog_prompt_set_text(WebKitScriptDialog* dialog, const gchar* text) {
  WEB_ENGINE_FUNCTION(webkit_script_dialog_prompt_set_text)(dialog, text);
}
// The dialog is a reference-counted boxed type, not a GObject, so g_object_ref() does not work on
// it. Each reference taken here needs one webkit_script_dialog_unref().
WebKitScriptDialog* webkit_script_dialog_ref(WebKitScriptDialog* dialog) {
  return WEB_ENGINE_FUNCTION(webkit_script_dialog_ref)(dialog);
}
void webkit_script_dialog_unref(WebKitScriptDialog* dialog) { WEB_ENGINE_FUNCTION(webkit_script_dialog_unref)(dialog); }
// Lets pages of other origins make cross-origin requests to the scheme; the responses must still
// carry the CORS headers that permit them.
void webkit_security_manager_register_uri_scheme_as_cors_enabled(WebKitSecurityManager* security_manager,
                                                                 const gchar* scheme) {
  WEB_ENGINE_FUNCTION(webkit_security_manager_register_uri_scheme_as_cors_enabled)(security_manager, scheme);
}
// Keeps the scheme's resources from being blocked as mixed content in an https page. It does not
// grant what the CORS registration grants.
void webkit_security_manager_register_uri_scheme_as_secure(WebKitSecurityManager* security_manager,
                                                           const gchar* scheme) {
  WEB_ENGINE_FUNCTION(webkit_security_manager_register_uri_scheme_as_secure)(security_manager, scheme);
}
// The caller owns the new settings object. A view given it takes its own reference, so the caller
// still releases its own.
WebKitSettings* webkit_settings_new() { return WEB_ENGINE_FUNCTION(webkit_settings_new)(); }
void webkit_settings_set_media_playback_allows_inline(WebKitSettings* settings, gboolean enabled) {
  WEB_ENGINE_FUNCTION(webkit_settings_set_media_playback_allows_inline)(settings, enabled);
}
void webkit_settings_set_enable_smooth_scrolling(WebKitSettings* settings, gboolean enabled) {
  WEB_ENGINE_FUNCTION(webkit_settings_set_enable_smooth_scrolling)(settings, enabled);
}
// The policy is an enumeration and not a gboolean as in the neighbouring setters, so TRUE or FALSE
// does not compile here.
void webkit_settings_set_hardware_acceleration_policy(WebKitSettings* settings,
                                                      WebKitHardwareAccelerationPolicy policy) {
  WEB_ENGINE_FUNCTION(webkit_settings_set_hardware_acceleration_policy)(settings, policy);
}
void webkit_settings_set_media_playback_requires_user_gesture(WebKitSettings* settings, gboolean enabled) {
  WEB_ENGINE_FUNCTION(webkit_settings_set_media_playback_requires_user_gesture)(settings, enabled);
}
// The headers belong to the request, and changing them changes the request. The result is NULL for
// a request that is not HTTP, so check it before iterating.
SoupMessageHeaders* webkit_uri_request_get_http_headers(WebKitURIRequest* request) {
  return WEB_ENGINE_FUNCTION(webkit_uri_request_get_http_headers)(request);
}
// The name belongs to the message. Compare it by its characters, as with
// kSandboxedFrameMessageName, not by its pointer.
const char* webkit_user_message_get_name(WebKitUserMessage* message) {
  return WEB_ENGINE_FUNCTION(webkit_user_message_get_name)(message);
}
// Owned by the request, so keep the request alive while the string is used.
const gchar* webkit_uri_request_get_uri(WebKitURIRequest* request) {
  return WEB_ENGINE_FUNCTION(webkit_uri_request_get_uri)(request);
}
WebKitURIRequest* webkit_uri_request_new(const gchar* uri) { return WEB_ENGINE_FUNCTION(webkit_uri_request_new)(uri); }
// A scheme request is finished once, either here or with a response. One answered later must be
// held with a reference until then. The caller still frees the error.
void webkit_uri_scheme_request_finish_error(WebKitURISchemeRequest* request, GError* error) {
  WEB_ENGINE_FUNCTION(webkit_uri_scheme_request_finish_error)(request, error);
}
void webkit_uri_scheme_request_finish_with_response(WebKitURISchemeRequest* request,
                                                    WebKitURISchemeResponse* response) {
  WEB_ENGINE_FUNCTION(webkit_uri_scheme_request_finish_with_response)(request, response);
}
const gchar* webkit_uri_scheme_request_get_uri(WebKitURISchemeRequest* request) {
  return WEB_ENGINE_FUNCTION(webkit_uri_scheme_request_get_uri)(request);
}
// The response keeps its own reference to the stream, so the caller releases its own. A length of
// -1 says that the size is not known beforehand.
WebKitURISchemeResponse* webkit_uri_scheme_response_new(GInputStream* input_stream, gint64 stream_length) {
  return WEB_ENGINE_FUNCTION(webkit_uri_scheme_response_new)(input_stream, stream_length);
}
void webkit_uri_scheme_response_set_content_type(WebKitURISchemeResponse* response, const gchar* content_type) {
  WEB_ENGINE_FUNCTION(webkit_uri_scheme_response_set_content_type)(response, content_type);
}
// Takes over the headers: the caller must not release them afterwards.
void webkit_uri_scheme_response_set_http_headers(WebKitURISchemeResponse* response, SoupMessageHeaders* headers) {
  WEB_ENGINE_FUNCTION(webkit_uri_scheme_response_set_http_headers)(response, headers);
}
// The reason phrase may be NULL, so a bare status code is enough.
void webkit_uri_scheme_response_set_status(WebKitURISchemeResponse* response, guint status_code,
                                           const gchar* reason_phrase) {
  WEB_ENGINE_FUNCTION(webkit_uri_scheme_response_set_status)(response, status_code, reason_phrase);
}
// The manager keeps its own reference, so the caller can release the script with
// webkit_user_script_unref() right after adding it.
void webkit_user_content_manager_add_script(WebKitUserContentManager* manager, WebKitUserScript* script) {
  WEB_ENGINE_FUNCTION(webkit_user_content_manager_add_script)(manager, script);
}
void webkit_user_content_manager_add_style_sheet(WebKitUserContentManager* manager, WebKitUserStyleSheet* stylesheet) {
  WEB_ENGINE_FUNCTION(webkit_user_content_manager_add_style_sheet)(manager, stylesheet);
}
// A view takes its content manager only at construction, so make this before the view it is meant
// for.
WebKitUserContentManager* webkit_user_content_manager_new() {
  return WEB_ENGINE_FUNCTION(webkit_user_content_manager_new)();
}
// Clears the style sheets only; user scripts added to the manager stay.
void webkit_user_content_manager_remove_all_style_sheets(WebKitUserContentManager* manager) {
  WEB_ENGINE_FUNCTION(webkit_user_content_manager_remove_all_style_sheets)(manager);
}
// A script in a named world sees the page's document but not the page's JavaScript variables. The
// two lists are NULL-terminated arrays of address patterns; a NULL list sets no restriction.
WebKitUserScript* webkit_user_script_new_for_world(const gchar* source, WebKitUserContentInjectedFrames injected_frames,
                                                   WebKitUserScriptInjectionTime injection_time, const gchar* world_name,
                                                   const gchar* const* allow_list, const gchar* const* block_list) {
  return WEB_ENGINE_FUNCTION(webkit_user_script_new_for_world)(source, injected_frames, injection_time, world_name,
                                                               allow_list, block_list);
}
void webkit_user_script_unref(WebKitUserScript* user_script) {
  WEB_ENGINE_FUNCTION(webkit_user_script_unref)(user_script);
}
// The lists follow the same rules as for user scripts. The level decides whether the rules rank as
// the user's or as the page author's.
WebKitUserStyleSheet* webkit_user_style_sheet_new(const gchar* source, WebKitUserContentInjectedFrames injected_frames,
                                                  WebKitUserStyleLevel level, const gchar* const* allow_list,
                                                  const gchar* const* block_list) {
  return WEB_ENGINE_FUNCTION(webkit_user_style_sheet_new)(source, injected_frames, level, allow_list, block_list);
}
void webkit_user_style_sheet_unref(WebKitUserStyleSheet* user_style_sheet) {
  WEB_ENGINE_FUNCTION(webkit_user_style_sheet_unref)(user_style_sheet);
}
// The exception covers this certificate for this host in this context; another host with the same
// certificate needs a call of its own.
void webkit_web_context_allow_tls_certificate_for_host(WebKitWebContext* context, GTlsCertificate* certificate,
                                                       const gchar* host) {
  WEB_ENGINE_FUNCTION(webkit_web_context_allow_tls_certificate_for_host)(context, certificate, host);
}
// The default context is shared and belongs to the engine, so the caller does not release it.
WebKitWebContext* webkit_web_context_get_default() { return WEB_ENGINE_FUNCTION(webkit_web_context_get_default)(); }
WebKitSecurityManager* webkit_web_context_get_security_manager(WebKitWebContext* context) {
  return WEB_ENGINE_FUNCTION(webkit_web_context_get_security_manager)(context);
}
WebKitWebsiteDataManager* webkit_web_context_get_website_data_manager(WebKitWebContext* context) {
  return WEB_ENGINE_FUNCTION(webkit_web_context_get_website_data_manager)(context);
}
// The callback runs for each request of the scheme, and the user data must stay valid as long as
// the registration does. The destroy function, if given, releases that data.
void webkit_web_context_register_uri_scheme(WebKitWebContext* context, const gchar* scheme,
                                            WebKitURISchemeRequestCallback callback, gpointer user_data,
                                            GDestroyNotify user_data_destroy_func) {
  WEB_ENGINE_FUNCTION(webkit_web_context_register_uri_scheme)
  (context, scheme, callback, user_data, user_data_destroy_func);
}
// Read when a web process starts, so it must be set before anything loads in the context;
// processes already running are not affected.
void webkit_web_context_set_web_extensions_directory(WebKitWebContext* context, const gchar* directory) {
  WEB_ENGINE_FUNCTION(webkit_web_context_set_web_extensions_directory)(context, directory);
}
// Bound by the same order as the directory: set it before the web process starts. A floating
// GVariant is taken over, so a freshly built one needs no release.
void webkit_web_context_set_web_extensions_initialization_user_data(WebKitWebContext* context, GVariant* user_data) {
  WEB_ENGINE_FUNCTION(webkit_web_context_set_web_extensions_initialization_user_data)(context, user_data);
}
gboolean webkit_web_view_can_go_back(WebKitWebView* web_view) {
  return WEB_ENGINE_FUNCTION(webkit_web_view_can_go_back)(web_view);
}
gboolean webkit_web_view_can_go_forward(WebKitWebView* web_view) {
  return WEB_ENGINE_FUNCTION(webkit_web_view_can_go_forward)(web_view);
}
// A length of -1 means that the script ends at its zero byte. A NULL world name runs it among the
// page's own variables; a name reaches the world of scripts added under that name. The callback
// must call the finish function to get the result.
void webkit_web_view_evaluate_javascript(WebKitWebView* web_view, const char* script, gssize length,
                                         const char* world_name, const char* source_uri, GCancellable* cancellable,
                                         GAsyncReadyCallback callback, gpointer user_data) {
  WEB_ENGINE_FUNCTION(webkit_web_view_evaluate_javascript)
  (web_view, script, length, world_name, source_uri, cancellable, callback, user_data);
}
// The caller owns the value returned. A script that throws gives NULL and sets the error, which is
// not the same as a JSCValue that holds JavaScript's null.
JSCValue* webkit_web_view_evaluate_javascript_finish(WebKitWebView* web_view, GAsyncResult* result, GError** error) {
  return WEB_ENGINE_FUNCTION(webkit_web_view_evaluate_javascript_finish)(web_view, result, error);
}
// The settings still belong to the view, and views can share one object, so a change here may
// reach other views too.
WebKitSettings* webkit_web_view_get_settings(WebKitWebView* web_view) {
  return WEB_ENGINE_FUNCTION(webkit_web_view_get_settings)(web_view);
}
void webkit_web_view_get_snapshot(WebKitWebView* web_view, WebKitSnapshotRegion region, WebKitSnapshotOptions options,
                                  GCancellable* cancellable, GAsyncReadyCallback callback, gpointer user_data) {
  WEB_ENGINE_FUNCTION(webkit_web_view_get_snapshot)(web_view, region, options, cancellable, callback, user_data);
}
// The caller owns the surface and releases it with cairo_surface_destroy(). NULL means failure,
// with the reason in the error.
cairo_surface_t* webkit_web_view_get_snapshot_finish(WebKitWebView* web_view, GAsyncResult* result, GError** error) {
  return WEB_ENGINE_FUNCTION(webkit_web_view_get_snapshot_finish)(web_view, result, error);
}
// sharedWebProcessPage() comes here through WEBKIT_TYPE_WEB_VIEW, since it creates its page with
// g_object_new().
GType webkit_web_view_get_type() { return WEB_ENGINE_FUNCTION(webkit_web_view_get_type)(); }
// The string belongs to the view and changes as it navigates, so copy it to keep it. It is NULL
// before the first load.
const gchar* webkit_web_view_get_uri(WebKitWebView* web_view) {
  return WEB_ENGINE_FUNCTION(webkit_web_view_get_uri)(web_view);
}
WebKitUserContentManager* webkit_web_view_get_user_content_manager(WebKitWebView* web_view) {
  return WEB_ENGINE_FUNCTION(webkit_web_view_get_user_content_manager)(web_view);
}
void webkit_web_view_go_back(WebKitWebView* web_view) { WEB_ENGINE_FUNCTION(webkit_web_view_go_back)(web_view); }
void webkit_web_view_go_forward(WebKitWebView* web_view) { WEB_ENGINE_FUNCTION(webkit_web_view_go_forward)(web_view); }
gboolean webkit_web_view_is_loading(WebKitWebView* web_view) {
  return WEB_ENGINE_FUNCTION(webkit_web_view_is_loading)(web_view);
}
// The base address resolves relative links and sets the page's origin. NULL for the type, encoding
// or base means text/html, UTF-8 and about:blank.
void webkit_web_view_load_bytes(WebKitWebView* web_view, GBytes* bytes, const gchar* mime_type, const gchar* encoding,
                                const gchar* base_uri) {
  WEB_ENGINE_FUNCTION(webkit_web_view_load_bytes)(web_view, bytes, mime_type, encoding, base_uri);
}
void webkit_web_view_load_html(WebKitWebView* web_view, const gchar* content, const gchar* base_uri) {
  WEB_ENGINE_FUNCTION(webkit_web_view_load_html)(web_view, content, base_uri);
}
// Unlike webkit_web_view_load_uri(), this carries the headers set on the request.
void webkit_web_view_load_request(WebKitWebView* web_view, WebKitURIRequest* request) {
  WEB_ENGINE_FUNCTION(webkit_web_view_load_request)(web_view, request);
}
void webkit_web_view_load_uri(WebKitWebView* web_view, const gchar* uri) {
  WEB_ENGINE_FUNCTION(webkit_web_view_load_uri)(web_view, uri);
}
void webkit_web_view_reload(WebKitWebView* web_view) { WEB_ENGINE_FUNCTION(webkit_web_view_reload)(web_view); }
void webkit_web_view_set_background_color(WebKitWebView* web_view, const GdkRGBA* rgba) {
  WEB_ENGINE_FUNCTION(webkit_web_view_set_background_color)(web_view, rgba);
}
// Stopping a load in progress is reported as a failed load with a cancelled error in the
// WEBKIT_NETWORK_ERROR domain, so failure handlers run for it too.
void webkit_web_view_stop_loading(WebKitWebView* web_view) {
  WEB_ENGINE_FUNCTION(webkit_web_view_stop_loading)(web_view);
}
// Ends the process and not just this view's page: related views that share the process lose their
// pages as well.
void webkit_web_view_terminate_web_process(WebKitWebView* web_view) {
  WEB_ENGINE_FUNCTION(webkit_web_view_terminate_web_process)(web_view);
}
void webkit_website_data_manager_fetch(WebKitWebsiteDataManager* manager, WebKitWebsiteDataTypes types,
                                       GCancellable* cancellable, GAsyncReadyCallback callback, gpointer user_data) {
  WEB_ENGINE_FUNCTION(webkit_website_data_manager_fetch)(manager, types, cancellable, callback, user_data);
}
// The caller owns both the list and its items, and releases each item with
// webkit_website_data_unref(). An empty list is also NULL, so only the error tells a failure from
// no data.
GList* webkit_website_data_manager_fetch_finish(WebKitWebsiteDataManager* manager, GAsyncResult* result,
                                                GError** error) {
  return WEB_ENGINE_FUNCTION(webkit_website_data_manager_fetch_finish)(manager, result, error);
}
GType webkit_website_data_manager_get_type() { return WEB_ENGINE_FUNCTION(webkit_website_data_manager_get_type)(); }
void webkit_website_data_unref(WebKitWebsiteData* website_data) {
  WEB_ENGINE_FUNCTION(webkit_website_data_unref)(website_data);
}
