#pragma once
// GTK is started on first need rather than at program start, so programs and
// tests that never show a view or a web page run without a display.

#include <string>

// Starts GTK once; false when there is no display to start it on.
bool ensureGtkStarted();

// Why GTK could not start, for a person to read ("no display is set
// (DISPLAY)", or that the display named could not be opened).
std::string gtkStartFailure();
