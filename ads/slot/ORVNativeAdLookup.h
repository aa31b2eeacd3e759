#pragma once
// The ad types an application asks a native ad loader for, and the two tables
// that turn an ad type, or the format and template of a server's native ad,
// into the native ad class that handles it.

#include <string>

#include "platform/foundation/NSError.h"

struct ORVAdLoadingClass;

// Content ads ("1") and app-install ads ("2").
extern const char* const ORVNativeAdTypeContent;
extern const char* const ORVNativeAdTypeAppInstall;

// The class of the ad type; nothing, with the public error 12
// "Invalid ad format requested: "<type>"." in `error` when one is given,
// for a type without one.
const ORVAdLoadingClass* ORVNativeAdClassForFormat(const std::string& adType, NSErrorPtr* error = nullptr);
// The class the format ("native") holds for the template number; nothing
// for an unknown format or template.
const ORVAdLoadingClass* ORVNativeAdClassForTemplate(const std::string& format, long long templateID);
