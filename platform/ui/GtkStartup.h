#pragma once
// GTK is started on first need rather than at program start, so programs and
// tests that never show a view or a web page run without a display.

// Starts GTK once; false when there is no display to start it on.
bool ensureGtkStarted();
