#pragma once
// Byte-level helpers shared by the JSON codec and the platform's JSON
// serialization for the text inside JSON strings.

#include <cstddef>
#include <string>
#include <string_view>

// The first byte at or after `p` that cannot stand unescaped inside a JSON
// string: the quotation mark, the backslash or a control character (NUL
// included); `end` when there is none before it.
const char* findJsonStringStop(const char* p, const char* end);

// As findJsonStringStop, stopping at the solidus too, which a writer may
// write escaped; gathers in `nonAscii` a non-zero value when a byte passed
// over is not ASCII.
const char* findJsonWritingStop(const char* p, const char* end, unsigned& nonAscii);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isWellFormedUtf8(std::string_view text);

// Appends `count` bytes of UTF-8; ill-formed sequences become U+FFFD so that
// a string never holds broken text.
void appendUtf8Run(std::string& out, const char* bytes, std::size_t count);

// Appends the bytes from `p` up to the next that cannot stand unescaped in a
// JSON string, as appendUtf8Run does, and answers where that byte is.
const char* appendJsonStringRun(std::string& out, const char* p, const char* end);
