/*
 * Splits the value of an authentication challenge header into schemes, each with its parameters or
 * a token68. parseHTTPChallenges moves a Reader, a cursor over the caller's text, and hands it to
 * readParameter, which fills the challenge being built. Commas separate parameters as well as
 * challenges, so the code reads ahead and rewinds to tell them apart. The Reader only views the
 * text, so the header must outlive the parse; the results are copies.
 */
#include "platform/net/HTTPChallenge.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/CaseMapping.h"

namespace {

bool isTokenChar(char c) {
  if (std::isalnum(static_cast<unsigned char>(c))) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// The '=' is left out because token68() accepts it only as padding at the end.
bool isToken68Char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("-._~+/").find(c) != std::string_view::npos;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool atEnd() const { return pos_ >= text_.size(); }
  char peek() const { return atEnd() ? '\0' : text_[pos_]; }
  std::size_t position() const { return pos_; }
  void rewind(std::size_t position) { pos_ = position; }
  void skipBlanks() {
    while (!atEnd() && (peek() == ' ' || peek() == '\t')) ++pos_;
  }
  void skipBlanksAndCommas() {
    while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == ',')) ++pos_;
  }
  std::string_view token() { return span(isTokenChar); }
  std::string_view token68() {
    std::size_t start = pos_;
    span(isToken68Char);
    while (peek() == '=') ++pos_;
    return text_.substr(start, pos_ - start);
  }
  // A quoted string from its opening quote; nothing when it never closes.
  std::optional<std::string> quotedString() {
    // Steps over the opening quote without looking at it, so the caller must have seen it with
    // peek().
    ++pos_;
    std::string value;
    while (!atEnd()) {
      char c = text_[pos_++];
      if (c == '"') return value;
      if (c == '\\') {
        if (atEnd()) return std::nullopt;
        c = text_[pos_++];
      }
      value += c;
    }
    return std::nullopt;
  }

 private:
  template <class Predicate>
  std::string_view span(Predicate accepts) {
    std::size_t start = pos_;
    while (!atEnd() && accepts(peek())) ++pos_;
    return text_.substr(start, pos_ - start);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// The end of a list item: the end of the text or a comma, after blanks.
bool atItemEnd(Reader& reader) {
  std::size_t start = reader.position();
  reader.skipBlanks();
  bool end = reader.atEnd() || reader.peek() == ',';
  reader.rewind(start);
  return end;
}

enum class ParameterResult { Read, NotAParameter, Malformed };

// NotAParameter puts the reader back before the name, which may be the next scheme; Malformed
// leaves it wherever reading stopped, so the caller must give up.
ParameterResult readParameter(Reader& reader, HTTPChallenge* challenge) {
  std::size_t start = reader.position();
  auto name = reader.token();
  reader.skipBlanks();
  if (name.empty() || reader.peek() != '=') {
    reader.rewind(start);
    return ParameterResult::NotAParameter;
  }
  reader.rewind(reader.position() + 1);
  reader.skipBlanks();
  std::string value;
  if (reader.peek() == '"') {
    auto quoted = reader.quotedString();
    if (!quoted) return ParameterResult::Malformed;
    value = *quoted;
  } else {
    value = std::string(reader.token());
    if (value.empty()) return ParameterResult::Malformed;
  }
  if (!atItemEnd(reader)) return ParameterResult::Malformed;
  // A name given twice keeps its last value, whatever the letter case of each.
  challenge->parameters[asciiLowercased(name)] = value;
  return ParameterResult::Read;
}

}  // namespace

std::optional<std::string> HTTPChallenge::parameter(const std::string& lowerCaseName) const {
  auto found = parameters.find(lowerCaseName);
  if (found == parameters.end()) return std::nullopt;
  return found->second;
}

std::vector<HTTPChallenge> parseHTTPChallenges(std::string_view header) {
  std::vector<HTTPChallenge> challenges;
  Reader reader(header);
  reader.skipBlanksAndCommas();
  while (!reader.atEnd()) {
    HTTPChallenge challenge;
    challenge.scheme = std::string(reader.token());
    if (challenge.scheme.empty()) return challenges;
    if (!reader.atEnd() && reader.peek() != ' ' && reader.peek() != '\t' && reader.peek() != ',') return challenges;
    reader.skipBlanks();

    // A token68 stands alone after the scheme; parameters follow it
    // otherwise, up to the next scheme name.
    std::size_t afterScheme = reader.position();
    // In Digest realm="a" this takes realm= and stops at the quote, which is no item end, so the
    // reader goes back and realm is read as a parameter.
    auto token68 = reader.token68();
    if (!token68.empty() && atItemEnd(reader)) {
      challenge.token68 = std::string(token68);
    } else {
      reader.rewind(afterScheme);
    }

    bool malformed = false;
    // In Basic realm="a", NTLM the second item has no '=', so the loop ends with the reader before
    // NTLM and the outer loop reads it as a scheme.
    while (challenge.token68.empty()) {
      reader.skipBlanksAndCommas();
      if (reader.atEnd()) break;
      auto result = readParameter(reader, &challenge);
      if (result == ParameterResult::NotAParameter) break;
      if (result == ParameterResult::Malformed) {
        malformed = true;
        break;
      }
    }
    // The challenge being read is dropped; those completed before it are still returned.
    if (malformed) return challenges;
    challenges.push_back(std::move(challenge));
    reader.skipBlanksAndCommas();
  }
  return challenges;
}
