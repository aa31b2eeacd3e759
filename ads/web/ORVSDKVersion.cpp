/*
 * Keeps the version text in one place as a constant.
 */
#include "ads/web/ORVSDKVersion.h"

std::string ORVSDKVersionString() { return "orma-sdk-i-v6.11.1"; }
