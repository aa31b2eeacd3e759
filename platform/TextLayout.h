#pragma once
// Text layout and measurement with pango, in points.

typedef struct _PangoContext PangoContext;

namespace TextLayout {
// A pango context of the calling thread for measuring (no device scaling,
// no hinting, so measurements do not depend on the screen).
PangoContext* sharedPangoContext();
}  // namespace TextLayout
