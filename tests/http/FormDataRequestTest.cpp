/*
 * Checks how a form request turns values, data and files into an URL-encoded or multipart body,
 * and what arrives when that body is posted. The tests before FormPost need no server: they
 * inspect the form itself or build its body and read it back from memory or disk. The FormPost
 * tests send to a loopback server whose handler records the request, then take the body apart with
 * the parsers written here. Failures are reported through the main loop, so the failure tests set
 * a failed block before the failing call and then wait for it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "http/RQFormDataRequest.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSPercentEncoding.h"
#include "platform/foundation/UniqueNames.h"
#include "tests/http/CacheTestSupport.h"
#include "tests/http/RequestTestSupport.h"
#include "tests/http/TestBodies.h"

namespace {

// The default address is for tests that build or fail a form without sending it; the others pass
// the address of their server. Cookie persistence is off so that stored cookies play no part in
// the results.
std::shared_ptr<RQFormDataRequest> formFor(const std::string& url = "http://127.0.0.1:9/form") {
  auto form = RQFormDataRequest::requestWithURL(NSURL::URLWithString(url));
  form->setUseCookiePersistence(false);
  return form;
}

// The body as built, from memory or from the body file.
std::string builtBody(const RQHTTPRequest& request) {
  // A body file takes precedence, because a form built on disk has no body in memory. A form with
  // neither gives an empty string.
  if (!request.postBodyFilePath().empty()) return fileContents(request.postBodyFilePath());
  return request.postBody() ? request.postBody()->toString() : "";
}

std::string boundaryOf(const RQHTTPRequest& request) {
  std::string type = header(request, "Content-Type");
  auto at = type.find("boundary=");
  // Nine is the length of "boundary=". The rest of the header is taken as it stands, so the
  // boundary has to be the last parameter, which the expected headers below confirm.
  return at == std::string::npos ? "" : type.substr(at + 9);
}

// A file of the size with bytes that differ from position to position, so a
// misplaced piece shows.
std::string writeFile(const std::string& name, std::size_t size) {
  // The file lands in the shared temporary folder and replaces one of the same name, so each
  // caller picks its own name and removes the file afterwards.
  std::string path = std::filesystem::temp_directory_path() / name;
  std::ofstream out(path, std::ios::binary);
  // Multiplying by 7 alone would repeat every 256 bytes; adding i / 251 shifts the later blocks.
  // Position 0 gives 0, while position 256 gives 1792 + 1 = 1793, whose low byte is 1.
  for (std::size_t i = 0; i < size; ++i) out.put(static_cast<char>((i * 7 + i / 251) & 0xFF));
  return path;
}

// The first two fields hold whole header lines, names included, such as "Content-Type:
// text/plain". The content type stays empty for a value field, which has a disposition line alone.
struct Part {
  std::string disposition;
  std::string contentType;
  std::string contents;
};

// The server's reading of a multipart body: the parts between the
// boundaries, each split into its header lines and its contents. Empty when
// the framing is wrong.
std::vector<Part> parseMultipart(const std::string& body, const std::string& boundary) {
  std::vector<Part> parts;
  std::string opening = "--" + boundary + "\r\n";
  std::string separator = "\r\n--" + boundary + "\r\n";
  std::string closing = "\r\n--" + boundary + "--\r\n";
  // The size test keeps the opening and closing from sharing bytes, which would make the length
  // below wrap around. With boundary B the opening takes 5 bytes and the closing 9; a body of
  // "--B", a line break, "--B--" and a line break passes both comparisons with 12 bytes, but 12 is
  // less than 14 and it is refused.
  if (body.rfind(opening, 0) != 0 || body.size() < opening.size() + closing.size() ||
      body.compare(body.size() - closing.size(), closing.size(), closing) != 0) {
    return {};
  }
  // With the outer framing cut off, the separator remains only between parts, so a single part is
  // the whole of the inner text.
  std::string inner = body.substr(opening.size(), body.size() - opening.size() - closing.size());
  std::size_t start = 0;
  for (;;) {
    auto end = inner.find(separator, start);
    std::string piece = inner.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // The first empty line ends the headers. Later ones belong to the contents, so binary data may
    // contain line breaks of its own.
    auto headEnd = piece.find("\r\n\r\n");
    if (headEnd == std::string::npos) return {};
    Part part;
    std::string head = piece.substr(0, headEnd);
    auto lineEnd = head.find("\r\n");
    part.disposition = head.substr(0, lineEnd);
    // Everything after the first header line goes in here, not just one line. A surplus header
    // therefore shows up as a wrong content type instead of being lost.
    if (lineEnd != std::string::npos) part.contentType = head.substr(lineEnd + 2);
    part.contents = piece.substr(headEnd + 4);
    parts.push_back(part);
    if (end == std::string::npos) break;
    start = end + separator.size();
  }
  return parts;
}

}  // namespace

TEST(FormDataRequest, StartsAsAnURLEncodedUTF8Post) {
  auto form = formFor();
  EXPECT_EQ(form->requestMethod(), "POST");
  EXPECT_EQ(form->postFormat(), RQURLEncodedPostFormat);
  EXPECT_EQ(form->stringEncoding(), NSUTF8StringEncoding);
}

TEST(FormDataRequest, URLEncodedBodyJoinsEscapedPairs) {
  auto form = formFor();
  form->addPostValue(NSStr("1"), "a");
  form->addPostValue(NSStr("x y"), "b");
  form->buildPostBody();
  // A space becomes %20, not a plus sign. Counting that escape as three bytes gives the length of
  // 11 checked below.
  EXPECT_EQ(builtBody(*form), "a=1&b=x%20y");
  EXPECT_EQ(header(*form, "Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
  EXPECT_EQ(header(*form, "Content-Length"), "11");
  EXPECT_FALSE(form->shouldStreamPostDataFromDisk());
}

TEST(FormDataRequest, EncodeURLEscapesDelimitersInTheFormsEncoding) {
  // The text is given in UTF-8, but the escapes describe its bytes in the form's encoding. The
  // bytes C3 A9 stay two in UTF-8 and give %C3%A9; in Latin-1 the same character is the single
  // byte E9 and gives %E9. Letters, digits, hyphen, underscore and dot pass unchanged, while the
  // tilde is escaped.
  struct Case {
    NSStringEncoding encoding;
    std::string text;
    std::string escaped;
  } cases[] = {
      {NSUTF8StringEncoding, "a+b&c", "a%2Bb%26c"},
      {NSUTF8StringEncoding, ":/?#[]@!$ &'()*+,;=\"<>%{}|\\^~`",
       "%3A%2F%3F%23%5B%5D%40%21%24%20%26%27%28%29%2A%2B%2C%3B%3D%22%3C%3E%25%7B%7D%7C%5C%5E%7E%60"},
      {NSUTF8StringEncoding, "plain-text_1.0", "plain-text_1.0"},
      {NSUTF8StringEncoding, "\xC3\xA9", "%C3%A9"},
      {NSISOLatin1StringEncoding, "\xC3\xA9", "%E9"},
      // A character the encoding cannot hold.
      {NSASCIIStringEncoding, "\xE2\x82\xAC", ""},
  };
  for (const auto& c : cases) {
    auto form = formFor();
    form->setStringEncoding(c.encoding);
    EXPECT_EQ(form->encodeURL(c.text), c.escaped) << c.text;
  }
}

TEST(FormDataRequest, ValueTextIsTheDescriptionOfTheObject) {
  auto form = formFor();
  form->addPostValue(NSNumber::numberWithInt(42), "n");
  // A null value adds no field at all, not even an empty one, so the body holds just the number.
  form->addPostValue(nullptr, "nothing");
  form->buildPostBody();
  EXPECT_EQ(builtBody(*form), "n=42");
}

TEST(FormDataRequest, SetPostValueReplacesEveryEntryOfTheKey) {
  auto form = formFor();
  form->addPostValue(NSStr("1"), "k");
  form->addPostValue(NSStr("x"), "other");
  form->addPostValue(NSStr("2"), "k");
  // Both entries of k go and the new one joins the end: k=1, other=x, k=2 becomes other=x, k=3.
  // The new value does not take the place of the first old one.
  form->setPostValue(NSStr("3"), "k");
  form->buildPostBody();
  EXPECT_EQ(builtBody(*form), "other=x&k=3");
}

TEST(FormDataRequest, FormWithoutFieldsHasNoBodyNorContentHeaders) {
  auto form = formFor();
  // With nothing ever added, building sets neither header, and the method remains POST.
  form->buildPostBody();
  EXPECT_EQ(header(*form, "Content-Type"), "<none>");
  EXPECT_EQ(header(*form, "Content-Length"), "<none>");
  EXPECT_EQ(form->postLength(), 0u);
  EXPECT_EQ(form->requestMethod(), "POST");
}

TEST(FormDataRequest, FormWhoseValuesWereRemovedKeepsItsContentType) {
  auto form = formFor();
  form->addPostValue(NSStr("1"), "k");
  // Taking out the only value leaves an empty list, which is not the same as never having added
  // one: the content type is still set, though the body is empty.
  form->postData()->removeObjectAtIndex(0);
  form->buildPostBody();
  EXPECT_EQ(header(*form, "Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
  EXPECT_EQ(builtBody(*form), "");
  EXPECT_EQ(form->postLength(), 0u);
}

// Compares the body byte for byte. The first boundary has no line break before it, later ones do,
// and the last ends in two more hyphens. The first case also shows that a form set to multipart
// keeps that format when it has values alone.
TEST(FormDataRequest, MultipartLayoutOfValuesAndParts) {
  struct Case {
    const char* what;
    bool withPart;
    std::string expected;  // {B} stands for the boundary
  } cases[] = {
      {"one value", false, "--{B}\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--{B}--\r\n"},
      {"a value and a blob", true,
       "--{B}\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--{B}\r\n"
       "Content-Disposition: form-data; name=\"blob\"; filename=\"file\"\r\n"
       "Content-Type: application/octet-stream\r\n\r\nBYTES\r\n--{B}--\r\n"},
  };
  for (const auto& c : cases) {
    auto form = formFor();
    form->setPostFormat(RQMultipartFormDataPostFormat);
    form->addPostValue(NSStr("1"), "a");
    if (c.withPart) form->addData(NSData::dataWithString("BYTES"), "blob");
    form->buildPostBody();
    std::string boundary = boundaryOf(*form);
    // Only this prefix is fixed. The remainder is read from the header and put into the expected
    // text, which ties the boundary in the body to the one announced.
    ASSERT_EQ(boundary.rfind("0xKhTmLbOuNdArY-", 0), 0u) << c.what;
    EXPECT_EQ(header(*form, "Content-Type"), "multipart/form-data; charset=utf-8; boundary=" + boundary) << c.what;
    std::string expected = c.expected;
    // The search resumes where the boundary was just inserted; this ends because the boundary does
    // not contain the placeholder.
    for (auto at = expected.find("{B}"); at != std::string::npos; at = expected.find("{B}", at)) {
      expected.replace(at, 3, boundary);
    }
    EXPECT_EQ(builtBody(*form), expected) << c.what;
  }
}

// Two forms with equal contents still get different boundaries, so tests must read the boundary
// from the header and cannot compare whole multipart bodies.
TEST(FormDataRequest, EveryBodyHasItsOwnBoundary) {
  auto first = formFor();
  auto second = formFor();
  for (const auto& form : {first, second}) {
    form->setPostFormat(RQMultipartFormDataPostFormat);
    form->addPostValue(NSStr("1"), "a");
    form->buildPostBody();
  }
  EXPECT_NE(boundaryOf(*first), boundaryOf(*second));
}

// Adding data overrides the URL-encoded format, which has no room for file parts. Building also
// moves the body to a file, so postBody is null and the length and contents have to be taken from
// that file.
TEST(FormDataRequest, PartsTurnAnURLEncodedFormIntoMultipartOnDisk) {
  auto form = formFor();
  form->addPostValue(NSStr("1"), "a");
  form->addData(NSData::dataWithString("xyz"), "blob");
  form->buildPostBody();
  EXPECT_EQ(form->postFormat(), RQMultipartFormDataPostFormat);
  EXPECT_EQ(header(*form, "Content-Type").rfind("multipart/form-data; charset=utf-8; boundary=", 0), 0u);
  EXPECT_TRUE(form->shouldStreamPostDataFromDisk());
  EXPECT_FALSE(form->postBodyFilePath().empty());
  EXPECT_EQ(form->postBody(), nullptr);
  EXPECT_EQ(parseMultipart(builtBody(*form), boundaryOf(*form)).size(), 2u);
}

TEST(FormDataRequest, CharsetNamesTheFormsEncoding) {
  auto form = formFor();
  form->setStringEncoding(NSISOLatin1StringEncoding);
  // The value is handed over as UTF-8 and converted while building; the single escape %E9 shows
  // that the body agrees with the charset in the header.
  form->addPostValue(NSStr("\xC3\xA9"), "k");
  form->buildPostBody();
  EXPECT_EQ(header(*form, "Content-Type"), "application/x-www-form-urlencoded; charset=iso-8859-1");
  EXPECT_EQ(builtBody(*form), "k=%E9");
}

// The euro sign does not exist in ISO-8859-1. Each case puts it in a different place, since
// values, keys and file names all have to be converted and any of them can fail.
TEST(FormDataRequest, TextTheEncodingCannotHoldFailsTheRequestInsteadOfLeavingItOut) {
  struct Case {
    const char* what;
    int format;
    std::function<void(RQFormDataRequest&)> add;
  } cases[] = {
      {"URL-encoded value", RQURLEncodedPostFormat,
       [](RQFormDataRequest& f) { f.addPostValue(NSStr("\xE2\x82\xAC 5"), "price"); }},
      {"multipart value", RQMultipartFormDataPostFormat,
       [](RQFormDataRequest& f) { f.addPostValue(NSStr("\xE2\x82\xAC 5"), "price"); }},
      {"key", RQMultipartFormDataPostFormat,
       [](RQFormDataRequest& f) { f.addPostValue(NSStr("5"), "price \xE2\x82\xAC"); }},
      {"file name", RQMultipartFormDataPostFormat,
       [](RQFormDataRequest& f) { f.addData(NSData::dataWithString("x"), "\xE2\x82\xAC.txt", std::nullopt, "price"); }},
  };
  for (const auto& c : cases) {
    auto form = formFor();
    form->setStringEncoding(NSISOLatin1StringEncoding);
    form->setPostFormat(c.format);
    c.add(*form);
    bool failed = false;
    // The block writes to a local variable, so the test waits for it before the variable goes out
    // of scope.
    form->setFailedBlock([&failed] { failed = true; });
    form->buildPostBody();
    ASSERT_TRUE(runMainLoopUntil([&] { return failed; })) << c.what;
    EXPECT_EQ(form->error()->code(), RQInternalErrorWhileBuildingRequestType) << c.what;
    // A failed build does not count as built, so no partial body passes for a finished one.
    EXPECT_FALSE(form->haveBuiltPostBody()) << c.what;
  }
}

TEST(FormDataRequest, BlobsAndFilesGetNamesAndTypes) {
  // The files must exist, because adding a missing one fails the request. Their endings decide the
  // type: the first is a known one, the second is not and falls back to application/octet-stream.
  std::string png = writeFile("form-picture.png", 10);
  std::string unknown = writeFile("form-data.qqzz", 10);
  struct Case {
    const char* what;
    // The short calls take the content and the key; the long ones put file name and type between
    // them, with the key last.
    std::function<void(RQFormDataRequest&)> add;
    std::string fileName;
    std::string contentType;
  } cases[] = {
      {"blob without type", [](RQFormDataRequest& f) { f.addData(NSData::dataWithString("x"), "k"); }, "file",
       "application/octet-stream"},
      {"blob with name and type",
       [](RQFormDataRequest& f) { f.addData(NSData::dataWithString("x"), "a.txt", "text/plain", "k"); }, "a.txt",
       "text/plain"},
      {"file of a known type", [&](RQFormDataRequest& f) { f.addFile(png, "k"); }, "form-picture.png", "image/png"},
      {"file of an unknown type", [&](RQFormDataRequest& f) { f.addFile(unknown, "k"); }, "form-data.qqzz",
       "application/octet-stream"},
      {"file with name and type", [&](RQFormDataRequest& f) { f.addFile(png, "shown.bin", "x/y", "k"); },
       "shown.bin", "x/y"},
  };
  for (const auto& c : cases) {
    auto form = formFor();
    c.add(*form);
    ASSERT_EQ(form->fileData()->count(), 1u) << c.what;
    auto entry = as<NSDictionary>(form->fileData()->objectAtIndex(0));
    EXPECT_EQ(entry->objectForKey("key")->description(), "k") << c.what;
    EXPECT_EQ(entry->objectForKey("fileName")->description(), c.fileName) << c.what;
    EXPECT_EQ(entry->objectForKey("contentType")->description(), c.contentType) << c.what;
    EXPECT_EQ(form->error(), nullptr) << c.what;
  }
  EXPECT_EQ(RQHTTPRequest::mimeTypeForFileAtPath(png), "image/png");
  // A missing file has no type even though its name has an ending, unlike an existing file of
  // unknown type, which is added as application/octet-stream.
  EXPECT_EQ(RQHTTPRequest::mimeTypeForFileAtPath(png + ".missing"), std::nullopt);
  std::filesystem::remove(png);
  std::filesystem::remove(unknown);
}

TEST(FormDataRequest, SetFileAndSetDataReplaceThePartsOfTheKey) {
  auto form = formFor();
  form->addData(NSData::dataWithString("1"), "k");
  form->addData(NSData::dataWithString("2"), "k");
  form->addData(NSData::dataWithString("3"), "other");
  form->setData(NSData::dataWithString("4"), "k");
  // The three entries k, k, other become other, k: both old parts of the key are gone and the new
  // one is last, hence index 1.
  ASSERT_EQ(form->fileData()->count(), 2u);
  EXPECT_EQ(as<NSDictionary>(form->fileData()->objectAtIndex(1))->objectForKey("data")->description(),
            NSData::dataWithString("4")->description());

  std::string path = writeFile("form-set-file.txt", 3);
  form->setFile(path, "other");
  ASSERT_EQ(form->fileData()->count(), 2u);
  // For a file the "data" entry holds its path, not its bytes. The list is now k followed by
  // other, as setting the file removed the earlier data part of that key.
  EXPECT_EQ(as<NSDictionary>(form->fileData()->objectAtIndex(1))->objectForKey("data")->description(), path);
  std::filesystem::remove(path);
}

TEST(FormDataRequest, FileThatIsNotThereFailsTheRequestAtOnce) {
  std::string folder = std::filesystem::temp_directory_path();
  // The second path is an existing folder. It is refused with the same message, so mere existence
  // of the path is not enough.
  for (const std::string& path : {folder + "/no-such-form-file", folder}) {
    auto form = formFor();
    bool failed = false;
    form->setFailedBlock([&failed] { failed = true; });
    // Neither a build nor a start follows; adding the file is what triggers the failure.
    form->addFile(path, "k");
    ASSERT_TRUE(runMainLoopUntil([&] { return failed; })) << path;
    ASSERT_TRUE(form->error());
    EXPECT_EQ(form->error()->code(), RQInternalErrorWhileBuildingRequestType);
    EXPECT_EQ(form->error()->localizedDescription(), "No file exists at " + path);
    EXPECT_EQ(form->fileData()->count(), 1u) << "the part is still recorded";
  }
}

// --- against the loopback server ---

class FormPost : public ::testing::Test {
 protected:
  // The handler stores the request for the test to read later. The lock is needed because the
  // server may answer on another thread while the test runs the main loop.
  void SetUp() override {
    server.route("/echo", [this](const Request& request) {
      std::lock_guard<std::mutex> lock(receivedLock);
      received = request;
      return Response::text("ok");
    });
  }

  // Returns a copy made under the lock, so the test can examine it freely while the handler may
  // store another request.
  Request lastReceived() {
    std::lock_guard<std::mutex> lock(receivedLock);
    return received;
  }

  HTTPTestServer server;
  std::mutex receivedLock;
  Request received;
};

std::map<std::string, std::string> parseURLEncoded(const std::string& body) {
  std::map<std::string, std::string> fields;
  std::size_t start = 0;
  while (start <= body.size()) {
    // The body is split at the delimiters before anything is unescaped. A value sent as
    // a%2Bb%26c%3Dd thus stays in one piece and becomes a+b&c=d afterwards. An escape that cannot
    // be decoded shows as a question mark, and a repeated key keeps its last value.
    auto end = body.find('&', start);
    std::string pair = body.substr(start, end == std::string::npos ? std::string::npos : end - start);
    auto equals = pair.find('=');
    fields[stringByReplacingPercentEscapes(pair.substr(0, equals)).value_or("?")] =
        stringByReplacingPercentEscapes(pair.substr(equals + 1)).value_or("?");
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return fields;
}

TEST_F(FormPost, URLEncodedFormReachesTheServerFieldByField) {
  auto form = formFor(server.url("/echo"));
  form->addPostValue(NSStr("x y"), "name");
  form->addPostValue(NSStr("a+b&c=d"), "tricky key");
  form->addPostValue(NSStr("\xC3\xA9t\xC3\xA9"), "accent");
  ASSERT_TRUE(runUntilReported(form));
  ASSERT_EQ(form->error(), nullptr);
  auto request = lastReceived();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.headers["content-type"], "application/x-www-form-urlencoded; charset=utf-8");
  // Comparing maps ignores the order of the fields but notices a missing, extra or altered one.
  EXPECT_EQ(parseURLEncoded(request.body),
            (std::map<std::string, std::string>{
                {"name", "x y"}, {"tricky key", "a+b&c=d"}, {"accent", "\xC3\xA9t\xC3\xA9"}}));
}

TEST_F(FormPost, MultipartFormReachesTheServerPartByPart) {
  std::string path = writeFile("form-upload.txt", 1000);
  auto form = formFor(server.url("/echo"));
  form->addPostValue(NSStr("first value"), "v1");
  form->addPostValue(NSStr("second"), "v2");
  form->addFile(path, "upload");
  // The length of 11 is given because the text starts with a zero byte, at which a plain C string
  // would end. The line break and hyphens after it resemble a separator but lack the boundary, so
  // they must arrive as contents.
  form->addData(NSData::dataWithString(std::string("\0\r\n--binary", 11)), "blob.bin", "application/x-test", "blob");
  ASSERT_TRUE(runUntilReported(form));
  ASSERT_EQ(form->error(), nullptr);

  auto request = lastReceived();
  std::string type = request.headers["content-type"];
  auto boundaryAt = type.find("boundary=");
  ASSERT_NE(boundaryAt, std::string::npos) << type;
  auto parts = parseMultipart(request.body, type.substr(boundaryAt + 9));
  // Two values and two parts are expected, values first, each group in the order of adding.
  ASSERT_EQ(parts.size(), 4u) << request.body.substr(0, 300);
  EXPECT_EQ(parts[0].disposition, "Content-Disposition: form-data; name=\"v1\"");
  EXPECT_EQ(parts[0].contents, "first value");
  EXPECT_EQ(parts[1].disposition, "Content-Disposition: form-data; name=\"v2\"");
  EXPECT_EQ(parts[1].contents, "second");
  EXPECT_EQ(parts[2].disposition, "Content-Disposition: form-data; name=\"upload\"; filename=\"form-upload.txt\"");
  EXPECT_EQ(parts[2].contentType, "Content-Type: text/plain");
  EXPECT_EQ(parts[2].contents, fileContents(path));
  EXPECT_EQ(parts[3].disposition, "Content-Disposition: form-data; name=\"blob\"; filename=\"blob.bin\"");
  EXPECT_EQ(parts[3].contentType, "Content-Type: application/x-test");
  EXPECT_EQ(parts[3].contents, std::string("\0\r\n--binary", 11));
  // The announced length has to match the bytes received, headers and boundaries of the parts
  // included.
  EXPECT_EQ(request.headers["content-length"], std::to_string(request.body.size()));
  std::filesystem::remove(path);
}

// The parameters of a Content-Disposition line, read as the HTML standard's
// multipart parser reads them: a quoted value runs to the next quote.
std::vector<std::pair<std::string, std::string>> dispositionParameters(const std::string& line) {
  std::vector<std::pair<std::string, std::string>> parameters;
  std::size_t at = line.find(';');
  while (at != std::string::npos) {
    std::size_t nameStart = line.find_first_not_of("; ", at);
    std::size_t equals = nameStart == std::string::npos ? std::string::npos : line.find('=', nameStart);
    // A parameter without a quoted value ends the reading, and what was collected so far is
    // returned.
    if (equals == std::string::npos || equals + 1 >= line.size() || line[equals + 1] != '"') break;
    std::size_t close = line.find('"', equals + 2);
    if (close == std::string::npos) break;
    parameters.emplace_back(line.substr(nameStart, equals - nameStart), line.substr(equals + 2, close - equals - 2));
    // The search goes on from the closing quote, so a semicolon inside a value does not start a
    // new parameter. An unescaped quote would: filename="a"; name="admin.txt" reads as two
    // parameters, filename a and name admin.txt.
    at = line.find(';', close);
  }
  return parameters;
}

TEST_F(FormPost, NamesWithQuotesBackslashesOrLineBreaksStayInsideTheirParameter) {
  // Quotes become %22, backslashes %5C and line breaks %0D%0A, while semicolons, equals signs and
  // colons stay as they are, being harmless within quotes. The key ending in a quote and the file
  // name ending in a backslash test the place right before the closing quote.
  struct Case {
    std::string key;
    std::string fileName;  // none: a value field
    std::string sentName;
    std::string sentFileName;
  } cases[] = {
      {"upload", "a\"; name=\"admin.txt", "upload", "a%22; name=%22admin.txt"},
      {"upload", "evil\r\nX-Injected: yes.txt", "upload", "evil%0D%0AX-Injected: yes.txt"},
      {"back\\slash\"", "dir\\", "back%5Cslash%22", "dir%5C"},
      {"field\"; name=\"admin\r\nX-Injected: yes", "", "field%22; name=%22admin%0D%0AX-Injected: yes", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentName + " " + c.sentFileName);
    auto form = formFor(server.url("/echo"));
    form->setPostFormat(RQMultipartFormDataPostFormat);
    if (c.fileName.empty()) {
      form->addPostValue(NSStr("value"), c.key);
    } else {
      form->addData(NSData::dataWithString("contents"), c.fileName, "text/plain", c.key);
    }
    ASSERT_TRUE(runUntilReported(form));
    ASSERT_EQ(form->error(), nullptr);
    auto request = lastReceived();
    std::string type = request.headers["content-type"];
    auto parts = parseMultipart(request.body, type.substr(type.find("boundary=") + 9));
    ASSERT_EQ(parts.size(), 1u) << request.body;
    std::vector<std::pair<std::string, std::string>> expected{{"name", c.sentName}};
    if (!c.fileName.empty()) expected.emplace_back("filename", c.sentFileName);
    EXPECT_EQ(dispositionParameters(parts[0].disposition), expected) << parts[0].disposition;
    // The content type field holds all that follows the disposition line, so a line break let
    // through from a name would appear here as an extra header.
    EXPECT_EQ(parts[0].contentType, c.fileName.empty() ? "" : "Content-Type: text/plain") << "no header line of its own";
  }
}

TEST_F(FormPost, LargeFilePartGoesThroughTheBodyFile) {
  constexpr std::size_t kSize = 8 * 1024 * 1024;
  std::string path = writeFile("form-large.bin", kSize);
  auto form = formFor(server.url("/echo"));
  form->setTimeOutSeconds(60);
  form->addPostValue(NSStr("1"), "n");
  form->addFile(path, "big");
  // Building before the start lets the test look at the body file while it exists.
  form->buildPostBody();
  // Written to a file of the body's size; no buffer holds the body.
  EXPECT_EQ(form->postBody(), nullptr);
  ASSERT_FALSE(form->postBodyFilePath().empty());
  // The path is kept in a copy for the check after the request, when the file should be gone.
  std::string bodyFile = form->postBodyFilePath();
  EXPECT_EQ(std::filesystem::file_size(bodyFile), form->postLength());
  // The body exceeds the 8,388,608 bytes of the file because boundaries, part headers and the
  // value field come on top.
  EXPECT_GT(form->postLength(), kSize);

  ASSERT_TRUE(runUntilReported(form, 60));
  ASSERT_EQ(form->error(), nullptr);
  EXPECT_EQ(form->postBody(), nullptr);
  auto request = lastReceived();
  std::string type = request.headers["content-type"];
  auto parts = parseMultipart(request.body, type.substr(type.find("boundary=") + 9));
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[1].contents.size(), kSize);
  // A plain truth check keeps a failure from printing both eight-megabyte strings.
  EXPECT_TRUE(parts[1].contents == fileContents(path));
  // The temporary body file goes once the request is done.
  EXPECT_FALSE(std::filesystem::exists(bodyFile));
  std::filesystem::remove(path);
}

TEST_F(FormPost, CopyOfAFinishedMultipartFormSendsTheSameForm) {
  std::string path = writeFile("form-copied.txt", 300000);
  auto form = formFor(server.url("/echo"));
  form->addPostValue(NSStr("1"), "n");
  form->addFile(path, "upload");
  ASSERT_TRUE(runUntilReported(form));
  ASSERT_EQ(form->error(), nullptr);
  auto sent = lastReceived();

  // The first request is finished by now, so the copy has to send the form from its fields and
  // from the source file, which is why that file is removed only at the end.
  auto copy = form->copyWithZone();
  ASSERT_TRUE(runUntilReported(copy));
  ASSERT_EQ(copy->error(), nullptr);
  auto resent = lastReceived();
  // Comparing parts instead of raw bodies leaves the boundary out, as it may differ between the
  // two requests. The request is const here, hence at() for the header.
  auto partsOf = [](const Request& request) {
    std::string type = request.headers.at("content-type");
    return parseMultipart(request.body, type.substr(type.find("boundary=") + 9));
  };
  auto first = partsOf(sent);
  auto second = partsOf(resent);
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(second[i].disposition, first[i].disposition);
    EXPECT_EQ(second[i].contents, first[i].contents);
  }
  // Matching the first request is not enough if both were wrong, so the resent contents are also
  // held against the file itself.
  EXPECT_EQ(second[1].contents, fileContents(path));
  std::filesystem::remove(path);
}
