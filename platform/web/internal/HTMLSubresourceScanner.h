#pragma once
// Finds the subresource addresses written in an HTML document — the "src"
// of elements and the "href" of <link> elements — outside comments and the
// raw text of <script>, <style>, <textarea> and <title>, and lets a caller
// replace them. <base href> is honoured for what follows it; <iframe> and
// <frame> sources are navigations, not subresources, and are left alone.

#include <functional>
#include <optional>
#include <string>

// `replacement` gets each address resolved against the base URL and answers
// the address to write instead, or nothing to keep the original text.
std::string replaceSubresourceAddresses(
    const std::string& html, const std::string& baseURL,
    const std::function<std::optional<std::string>(const std::string& resolvedURL)>& replacement);

// RFC 3986 resolution; the reference itself when it cannot be resolved.
std::string resolveURLReference(const std::string& baseURL, const std::string& reference);
