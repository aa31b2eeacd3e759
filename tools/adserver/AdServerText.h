#pragma once
// Text helpers of the ad server: its fixture files and the small pieces of
// JSON and templating it writes.

#include <string>

// The content of a fixture file of the ad server; empty when it is missing.
std::string adServerFixture(const std::string& name);
// Every occurrence of `placeholder` in `text` replaced by `value`.
std::string replacingAll(std::string text, const std::string& placeholder, const std::string& value);
// The text as a JSON string literal, quotes included; safe inside a script
// element ("<" is escaped too).
std::string jsonQuoted(const std::string& text);
// ASCII letters in lower case; HTTP field names compare this way.
std::string asciiLowercase(std::string text);
// Without leading and trailing spaces, tabs and line ends.
std::string trimmedWhitespace(const std::string& text);
