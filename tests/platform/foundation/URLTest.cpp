/*
 * Checks NSURL as a parser, a resolver of relative references and an editor of paths. Two
 * parameterised suites run tables through one test body each, the first for splitting a URL into
 * components and the second for resolving references against a fixed base. The remaining tests
 * cover refused text, credentials, equality, path pieces and file URLs. Throughout, the absolute
 * text keeps its percent escapes while path() returns them decoded, and a missing component
 * differs from an empty one.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NSURL.h"

namespace {
// One URL and the components expected of it. A null pointer means that the component is missing,
// "" that it is present but empty.
struct ParseCase {
  const char* text;
  const char* scheme;  // nullptr: none
  const char* host;
  int port;  // -1: none
  const char* path;
  const char* query;
  const char* fragment;
};

class URLParsing : public testing::TestWithParam<ParseCase> {};

TEST_P(URLParsing, SplitsComponents) {
  const ParseCase& c = GetParam();
  auto url = NSURL::URLWithString(c.text);
  ASSERT_TRUE(url) << c.text;
  // Parsing must not normalise the text: escapes, letter case and a trailing slash come back as
  // given.
  EXPECT_EQ(url->absoluteString(), c.text);
  // Both sides turn a missing value into the same marker, so that missing and empty do not compare
  // equal.
  EXPECT_EQ(url->scheme().value_or("<none>"), c.scheme ? c.scheme : "<none>");
  EXPECT_EQ(url->host().value_or("<none>"), c.host ? c.host : "<none>");
  EXPECT_EQ(url->port().value_or(-1), c.port);
  EXPECT_EQ(url->path(), c.path);
  EXPECT_EQ(url->query().value_or("<none>"), c.query ? c.query : "<none>");
  EXPECT_EQ(url->fragment().value_or("<none>"), c.fragment ? c.fragment : "<none>");
}

INSTANTIATE_TEST_SUITE_P(
    Table, URLParsing,
    testing::Values(
        ParseCase{"http://example.com", "http", "example.com", -1, "", nullptr, nullptr},
        ParseCase{"http://example.com/", "http", "example.com", -1, "/", nullptr, nullptr},
        ParseCase{"https://u:p@Host.com:8080/a/b/?x=1&y=%20#frag", "https", "Host.com", 8080, "/a/b", "x=1&y=%20",
                  "frag"},
        ParseCase{"http://[::1]:8080/p", "http", "::1", 8080, "/p", nullptr, nullptr},
        ParseCase{"http://h/a%20b/c%2Fd", "http", "h", -1, "/a b/c/d", nullptr, nullptr},
        ParseCase{"http://h/p?", "http", "h", -1, "/p", "", nullptr},
        ParseCase{"http://h/p#", "http", "h", -1, "/p", nullptr, ""},
        ParseCase{"http://h:/p", "http", "h", -1, "/p", nullptr, nullptr},
        ParseCase{"omsg://host/loadAdURL?x=1", "omsg", "host", -1, "/loadAdURL", "x=1", nullptr},
        ParseCase{"mailto:someone@example.com", "mailto", nullptr, -1, "someone@example.com", nullptr, nullptr},
        ParseCase{"about:blank", "about", nullptr, -1, "blank", nullptr, nullptr},
        ParseCase{"file:///tmp/a.txt", "file", nullptr, -1, "/tmp/a.txt", nullptr, nullptr},
        ParseCase{"relative/path?q", nullptr, nullptr, -1, "relative/path", "q", nullptr},
        ParseCase{"//cdn.example.com/x.js", nullptr, "cdn.example.com", -1, "/x.js", nullptr, nullptr},
        ParseCase{"http://h/a?list=[1,2]", "http", "h", -1, "/a", "list=[1,2]", nullptr},
        ParseCase{"", nullptr, nullptr, -1, "", nullptr, nullptr}));

TEST(URL, RefusesInvalidText) {
  // Among these are escapes that are cut short or not hex, a port with a letter, an unclosed
  // bracket, a second "#" and a scheme that starts with a digit. Square brackets are refused in a
  // path, though the table above accepts them in a query.
  for (const char* text : {"http://exa mple.com/", "http://h/a b", "http://h/%zz", "http://h/%4", "http://h/\xc3\xa9",
                           "http://h/<x>", "http://h/a\"b", "http://h:80a/", "http://[::1/", "http://h/a#b#c",
                           "http://h/{x}", "1abc:x", "http://h/a|b", "http://h/a\\b", "http://h/[x]"}) {
    EXPECT_FALSE(NSURL::URLWithString(text)) << text;
  }
}

TEST(URL, UserPasswordAndParameters) {
  // The escaped "@" and ":" belong to the name and the password, so the text must be split before
  // it is decoded. Decoding first would turn them into separators.
  auto url = NSURL::URLWithString("ftp://me%40x:se%3Acret@h/dir/file;type=a");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->user().value_or(""), "me@x");
  EXPECT_EQ(url->password().value_or(""), "se:cret");
  // The part from the semicolon on is left out of the path and returned by parameterString.
  EXPECT_EQ(url->path(), "/dir/file");
  EXPECT_EQ(url->parameterString().value_or(""), "type=a");
  // Everything after the scheme and its colon, with the escapes kept.
  EXPECT_EQ(url->resourceSpecifier(), "//me%40x:se%3Acret@h/dir/file;type=a");
}

// The reference resolution examples of RFC 3986, section 5.4.
struct ResolveCase {
  const char* reference;
  const char* expected;
};

class URLResolution : public testing::TestWithParam<ResolveCase> {};

TEST_P(URLResolution, ResolvesAgainstBase) {
  // The base has a parameter and a query, so the cases show what survives: "?y" keeps "d;p" and
  // replaces the query, "#s" keeps both, and "g" replaces all three.
  auto base = NSURL::URLWithString("http://a/b/c/d;p?q");
  auto url = NSURL::URLWithString(GetParam().reference, base);
  ASSERT_TRUE(url);
  EXPECT_EQ(url->absoluteString(), GetParam().expected) << GetParam().reference;
  // The reference stays readable as it was given, next to the resolved text.
  EXPECT_EQ(url->relativeString(), GetParam().reference);
}

// "g:h" has its own scheme and ignores the base. Each ".." removes one directory and stops at the
// root: "../../../g" has only b and c to remove and gives "/g". Names such as "g." and "..g" are
// ordinary segments.
INSTANTIATE_TEST_SUITE_P(
    Rfc3986, URLResolution,
    testing::Values(ResolveCase{"g:h", "g:h"}, ResolveCase{"g", "http://a/b/c/g"}, ResolveCase{"./g", "http://a/b/c/g"},
                    ResolveCase{"g/", "http://a/b/c/g/"}, ResolveCase{"/g", "http://a/g"},
                    ResolveCase{"//g", "http://g"}, ResolveCase{"?y", "http://a/b/c/d;p?y"},
                    ResolveCase{"g?y", "http://a/b/c/g?y"}, ResolveCase{"#s", "http://a/b/c/d;p?q#s"},
                    ResolveCase{"g#s", "http://a/b/c/g#s"}, ResolveCase{"g?y#s", "http://a/b/c/g?y#s"},
                    ResolveCase{";x", "http://a/b/c/;x"}, ResolveCase{"g;x", "http://a/b/c/g;x"},
                    ResolveCase{"", "http://a/b/c/d;p?q"}, ResolveCase{".", "http://a/b/c/"},
                    ResolveCase{"./", "http://a/b/c/"}, ResolveCase{"..", "http://a/b/"},
                    ResolveCase{"../", "http://a/b/"}, ResolveCase{"../g", "http://a/b/g"},
                    ResolveCase{"../..", "http://a/"}, ResolveCase{"../../g", "http://a/g"},
                    ResolveCase{"../../../g", "http://a/g"}, ResolveCase{"/./g", "http://a/g"},
                    ResolveCase{"/../g", "http://a/g"}, ResolveCase{"g.", "http://a/b/c/g."},
                    ResolveCase{"..g", "http://a/b/c/..g"}, ResolveCase{"./../g", "http://a/b/g"},
                    ResolveCase{"g/./h", "http://a/b/c/g/h"}, ResolveCase{"g/../h", "http://a/b/c/h"}));

// With no path in the base there is no directory to join to, so a slash has to be put between host
// and reference.
TEST(URL, RelativeToBaseWithoutPath) {
  auto base = NSURL::URLWithString("http://h");
  EXPECT_EQ(NSURL::URLWithString("x/y", base)->absoluteString(), "http://h/x/y");
  EXPECT_FALSE(NSURL::URLWithString("a b", base));
  // The base ends in a slash, so "p" goes below "dir" instead of replacing it.
  auto relative = NSURL::URLWithString("p?q", NSURL::URLWithString("http://h/dir/"));
  EXPECT_EQ(relative->path(), "/dir/p");
  EXPECT_EQ(relative->host().value_or(""), "h");
  EXPECT_EQ(relative->absoluteURL()->absoluteString(), "http://h/dir/p?q");
  // The absolute URL stands alone and no longer refers to a base.
  EXPECT_FALSE(relative->absoluteURL()->baseURL());
}

// A URL built from a base equals one written out in full if both have the same absolute text, and
// equal URLs must also have equal hashes. A trailing slash makes a difference.
TEST(URL, EqualityAndDescriptionFollowTheAbsoluteText) {
  auto a = NSURL::URLWithString("http://h/x");
  auto b = NSURL::URLWithString("x", NSURL::URLWithString("http://h/y"));
  EXPECT_TRUE(a->isEqual(b.get()));
  EXPECT_EQ(a->hash(), b->hash());
  EXPECT_EQ(b->description(), "http://h/x");
  EXPECT_FALSE(a->isEqual(NSURL::URLWithString("http://h/x/").get()));
}

TEST(URL, PathPieces) {
  auto url = NSURL::URLWithString("http://h/a/b/photo.large.jpg?x#y");
  EXPECT_EQ(url->lastPathComponent(), "photo.large.jpg");
  // The extension starts after the last dot, so "large" still belongs to the name.
  EXPECT_EQ(url->pathExtension(), "jpg");
  // The root counts as a component of its own.
  EXPECT_EQ(url->pathComponents(), (std::vector<std::string>{"/", "a", "b", "photo.large.jpg"}));
  EXPECT_EQ(NSURL::URLWithString("http://h")->lastPathComponent(), "");
  EXPECT_EQ(NSURL::URLWithString("http://h/")->lastPathComponent(), "/");
}

TEST(URL, AppendingPathComponentEscapesAndKeepsQuery) {
  auto url = NSURL::URLWithString("http://h/dir?q=1#f");
  // The component goes in before the query and the fragment. Its "?" becomes %3F, as it would
  // otherwise start a query.
  EXPECT_EQ(url->URLByAppendingPathComponent("a b?.txt")->absoluteString(), "http://h/dir/a%20b%3F.txt?q=1#f");
  // A slash is added when the path lacks one, and an existing one is not doubled.
  EXPECT_EQ(NSURL::URLWithString("http://h")->URLByAppendingPathComponent("x")->absoluteString(), "http://h/x");
  EXPECT_EQ(NSURL::URLWithString("http://h/d/")->URLByAppendingPathComponent("x")->absoluteString(), "http://h/d/x");
}

TEST(URL, StandardizedRemovesDotSegments) {
  // "." disappears and ".." takes "b" with it, leaving "/a/c"; the query is untouched.
  EXPECT_EQ(NSURL::URLWithString("http://h/a/./b/../c?x")->standardizedURL()->absoluteString(), "http://h/a/c?x");
}

TEST(URL, FileURLs) {
  // The argument false says that the path is not a directory, so no slash is added. The semicolon
  // and the percent sign are escaped, or they would be read as a parameter and the start of an
  // escape.
  auto file = NSURL::fileURLWithPath("/tmp/some dir/a;b%.txt", false);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->absoluteString(), "file:///tmp/some%20dir/a%3Bb%25.txt");
  EXPECT_TRUE(file->isFileURL());
  EXPECT_EQ(file->path(), "/tmp/some dir/a;b%.txt");
  // Without that argument, "/tmp" is expected to be taken as a directory: the text gains a slash
  // that path() leaves out again.
  auto folder = NSURL::fileURLWithPath("/tmp");
  EXPECT_EQ(folder->absoluteString(), "file:///tmp/");
  EXPECT_EQ(folder->path(), "/tmp");
  EXPECT_FALSE(NSURL::URLWithString("http://h/")->isFileURL());
  // The scheme is compared without regard to case.
  EXPECT_TRUE(NSURL::URLWithString("FILE:///x")->isFileURL());
}
}  // namespace
