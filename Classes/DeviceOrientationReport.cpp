/*
 * Maps a device orientation number to a grid choice and a log line. Only 3 and 4, the sideways
 * positions, ask for four pictures; an unlisted number gets the default answer.
 */
#include "Classes/DeviceOrientationReport.h"

DeviceOrientationReport reportForDeviceOrientation(long long orientation) {
  switch (orientation) {
    case 0: return {false, "未知方向"};
    case 1: return {false, "螢幕直立"};
    case 2: return {false, "螢幕直立，上下顛倒"};
    case 3: return {true, "螢幕向左橫置"};
    case 4: return {true, "螢幕向右橫置"};
    case 5: return {false, "螢幕朝上平躺"};
    case 6: return {false, "螢幕朝下平躺"};
    default: return {false, "無法辨識"};
  }
}
