#pragma once
// Byte-level helpers shared by the parser and the writer for the text inside
// JSON strings.

#include <cstddef>
#include <string>

// The first byte at or after `p` that cannot stand unescaped inside a JSON
// string: the quotation mark, the backslash or a control character (NUL
// included). `end` must point at a NUL that ends the text.
const char* findJsonStringStop(const char* p, const char* end);

// Appends `count` bytes of UTF-8; ill-formed sequences become U+FFFD so that
// a string never holds broken text.
void appendUtf8Run(std::string& out, const char* bytes, std::size_t count);

// Appends the bytes from `p` up to the next that cannot stand unescaped in a
// JSON string, as appendUtf8Run does, and answers where that byte is.
const char* appendJsonStringRun(std::string& out, const char* p, const char* end);
