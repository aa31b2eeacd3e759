#pragma once
// The artwork the ads client draws itself, as PNG data in Base64 text, at
// single and double density.

// The browser's Back and Forward arrows: 27 x 27 and 54 x 54 pixels.
extern const char* const kORVBackButtonArtwork;
extern const char* const kORVBackButtonDoubleDensityArtwork;
extern const char* const kORVForwardButtonArtwork;
extern const char* const kORVForwardButtonDoubleDensityArtwork;
// The full-screen ad's close button: 25 x 25 and 50 x 50 pixels.
extern const char* const kORVCloseButtonArtwork;
extern const char* const kORVCloseButtonDoubleDensityArtwork;
