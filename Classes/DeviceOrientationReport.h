#pragma once
// What the article list makes of the device's orientation: whether a picture
// grid row holds four pictures (landscape) and the line it logs.

struct DeviceOrientationReport {
  bool fourPicturesPerRow;
  const char* logLine;
};

DeviceOrientationReport reportForDeviceOrientation(long long orientation);
