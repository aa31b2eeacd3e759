/*
 * Builds one pango context per thread on first use and returns that same context on later calls
 * from the thread.
 */
#include "platform/TextLayout.h"

#include <pango/pangocairo.h>

namespace {
// Drops the reference when its thread ends.
struct ContextHolder {
  PangoContext* context = nullptr;
  ~ContextHolder() {
    if (context) g_object_unref(context);
  }
};
}  // namespace

PangoContext* TextLayout::sharedPangoContext() {
  static thread_local ContextHolder holder;
  if (!holder.context) {
    holder.context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    cairo_font_options_t* options = cairo_font_options_create();
    // Without metric hinting, glyph advances keep their fractions instead of being rounded.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(holder.context, options);
    cairo_font_options_destroy(options);
  }
  // The holder keeps ownership, so callers must not unref the result.
  return holder.context;
}
