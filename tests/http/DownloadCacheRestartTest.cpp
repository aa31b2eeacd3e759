/*
 * Runs a separate fetching program twice on one scratch folder to check that what one process
 * stored on disk can answer the next. The server's request count tells a cache hit from a fetch,
 * and the program's output line reports the same from its own side. The second test shortens the
 * stored body between the runs.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/http/CacheTestSupport.h"

namespace {

// Runs the fetching program to its end; its output line, or the failure.
std::string runCachedFetch(const std::string& folder, const std::string& url) {
  // The single quotes keep the shell from splitting the arguments or acting on an ampersand, so
  // neither may contain a single quote.
  std::string command = std::string(CACHED_FETCH_PROGRAM) + " '" + folder + "' '" + url + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "could not start";
  std::string output;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  int status = ::pclose(pipe);
  return status == 0 ? output : "exit " + std::to_string(status) + ": " + output;
}

// The server answers one path with a body fresh for ten minutes; its URL.
std::string serveLastingAnswer(HTTPTestServer& server) {
  server.route("/lasting", [](const Request&) {
    auto response = Response::text("kept across runs");
    response.headers.push_back({"Cache-Control", "max-age=600"});
    return response;
  });
  return server.url("/lasting");
}

}  // namespace

TEST(DownloadCacheRestart, PermanentEntryAnswersTheNextRunOfTheProgram) {
  ScratchFolder folder;
  HTTPTestServer server;
  std::string url = serveLastingAnswer(server);

  EXPECT_EQ(runCachedFetch(folder.path(), url), "cached=0 status=200 body=kept across runs\n");
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(runCachedFetch(folder.path(), url), "cached=1 status=200 body=kept across runs\n");
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(DownloadCacheRestart, EntryDamagedBetweenRunsIsFetchedAgain) {
  ScratchFolder folder;
  HTTPTestServer server;
  std::string url = serveLastingAnswer(server);
  runCachedFetch(folder.path(), url);
  // The test finds the stored body by its key and the .html ending, and checks it before damaging
  // it.
  std::string body = folder.path() + "/PermanentStore/" + RQDownloadCache::keyForURL(NSURL::URLWithString(url)) + ".html";
  ASSERT_EQ(fileContents(body), "kept across runs");
  // Four bytes now stand where sixteen were stored.
  writeFile(body, "kept");

  EXPECT_EQ(runCachedFetch(folder.path(), url), "cached=0 status=200 body=kept across runs\n");
  EXPECT_EQ(server.requests().size(), 2u);
}
