#pragma once
// Query handling and comparison of URLs.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSURL.h"

// Appends the pairs in the dictionary's order, keys as given and values
// escaped, keeping a trailing "&adurl=" part last; an empty value appends the
// key alone. Nothing when the result is no URL.
NSURLPtr orv_appendQueryParameters(const NSURL& url, const NSDictionary& parameters);
// An absent value appends the key alone.
NSURLPtr orv_appendQueryValue(const NSURL& url, const std::optional<std::string>& value, const std::string& key);
// The raw value of the first "key=value" pair of the query ("&"-separated)
// that splits into exactly two parts.
std::optional<std::string> orv_parameterValueForKey(const NSURL& url, std::string_view key);
// Pairs separated by "&" or ";", percent-decoded; a later pair wins.
std::shared_ptr<NSDictionary> orv_dictionaryFromQueryParametersAndConvertKeysToLowercase(const NSURL& url,
                                                                                          bool lowercaseKeys);
// The third and fourth path components joined by "/" (the leading "/" is the
// first component); nothing for shorter paths.
std::optional<std::string> orv_impressionTicket(const NSURL& url);
std::string orv_absoluteStringWithoutFragmentComponent(const NSURL& url);
bool orv_isHostEqualToString(const NSURL& url, std::string_view host, bool caseSensitive);
bool orv_isSchemeEqualToString(const NSURL& url, std::string_view scheme, bool caseSensitive);
// The scheme in lower case; "" when the URL has none.
std::string orv_lowercaseScheme(const NSURL& url);
bool orv_isMediationURL(const NSURL& url);
bool orv_isSDKJavaScriptURL(const NSURL& url);
bool orv_isXFPURL(const NSURL& url);

// The URLs among the blank- or tab-separated pieces of the text; empty when
// there are none.
std::vector<NSURLPtr> ORVURLsFromWhitespaceSeparatedString(std::string_view text);
