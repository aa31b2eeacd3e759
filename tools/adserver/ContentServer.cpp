/*
 * Answers the catalogue's list, detail and picture addresses from data computed out of an
 * article's position, so nothing is stored but the scenario name. The list and detail handlers
 * first build their normal answer and then let the current scenario replace or alter it; the
 * picture handlers skip that step. A lock guards the scenario name, because tests may change it
 * while connection workers read it.
 */
#include "tools/adserver/ContentServer.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <map>
#include <optional>

#include "tools/adserver/AdServerScenarios.h"
#include "tools/adserver/AdServerText.h"

namespace {

const char* const kTopics[] = {"长城", "丝绸之路", "兵马俑", "大运河", "敦煌石窟", "故宫", "赵州桥", "天坛", "黄山"};

// The query's fields, undecoded: the application sends them as they are.
std::map<std::string, std::string> queryFields(const std::string& target) {
  std::map<std::string, std::string> fields;
  const auto question = target.find('?');
  if (question == std::string::npos) return fields;
  std::size_t at = question + 1;
  // Fields without "=" are dropped, and a repeated name keeps its last value.
  while (at <= target.size()) {
    std::size_t end = target.find('&', at);
    if (end == std::string::npos) end = target.size();
    const std::string field = target.substr(at, end - at);
    const auto equals = field.find('=');
    if (equals != std::string::npos) fields[field.substr(0, equals)] = field.substr(equals + 1);
    at = end + 1;
  }
  return fields;
}

std::optional<int> number(const std::string& text) {
  int value = 0;
  auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be one number. A minus sign is accepted, which the category "-1" relies
  // on.
  if (error != std::errc() || stop != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

LoopbackHTTPServer::Response json(const std::string& body) {
  return LoopbackHTTPServer::Response::text(body, "application/json; charset=utf-8");
}

}  // namespace

ContentServer::ContentServer() {
  server_.route(kListPath, [this](const Request& request) { return scripted(list(request)); });
  server_.route(kDetailPath, [this](const Request& request) { return scripted(detail(request)); });
  for (int file = 1; file <= kPictureFiles; ++file) {
    const std::string name = "picture-" + std::to_string(file) + ".png";
    // The name is captured by value because the handler outlives this turn of the loop. The
    // fixture is read again on each request.
    server_.route(kPicturesPath + name, [name](const Request&) {
      return Response::text(adServerFixture("content/" + name), "image/png");
    });
  }
}

std::string ContentServer::host() const { return "127.0.0.1:" + std::to_string(server_.port()); }

bool ContentServer::setScenario(const std::string& name) {
  // The lookup serves only to check the name, so an empty answer will do as the normal one;
  // "malformed" is known to this server alone.
  if (name != "malformed" && !adServerScenario(name, Response())) return false;
  std::lock_guard guard(lock_);
  scenario_ = name;
  return true;
}

std::vector<ContentServer::Request> ContentServer::requestsTo(const std::string& path) const {
  std::vector<Request> found;
  for (auto& request : server_.requests()) {
    if (request.path == path) found.push_back(request);
  }
  return found;
}

std::string ContentServer::listID(int position) { return std::to_string(1001 + position); }

std::string ContentServer::title(int position) {
  // Topics repeat after nine, but the number in front goes on: position 9 has the first topic
  // again and the number 10.
  return "第" + std::to_string(position + 1) + "篇：" + kTopics[position % std::size(kTopics)];
}

ContentServer::Response ContentServer::list(const Request& request) const {
  auto fields = queryFields(request.target);
  const int start = number(fields["start"]).value_or(0);
  const int size = number(fields["size"]).value_or(0);
  const std::optional<int> category = number(fields["subtypeid"]);
  std::vector<int> positions;
  for (int position = 0; position < kArticleCount; ++position) {
    // An article's category is its position modulo 15, so category 3 holds positions 3, 18 and 33.
    // A missing or unreadable category matches no article.
    if (category && (*category == -1 || *category == position % kCategoryCount)) positions.push_back(position);
  }
  std::string items;
  // Offsets count within the chosen category, not the whole list. With all 45 articles, start 40
  // and size 20 give the last five; a missing size gives none.
  for (int i = std::max(start, 0); i < static_cast<int>(positions.size()) && i < start + size; ++i) {
    const int position = positions[i];
    if (!items.empty()) items += ",";
    items += "{\"listid\":" + jsonQuoted(listID(position)) + ",\"title\":" + jsonQuoted(title(position)) +
             ",\"subtypeid\":" + std::to_string(position % kCategoryCount) + "}";
  }
  // The total counts the articles of the category, not those on this page, so a client can tell
  // whether more pages follow.
  return json("{\"list\":[" + items + "],\"totalCount\":" + std::to_string(positions.size()) + "}");
}

ContentServer::Response ContentServer::detail(const Request& request) const {
  const std::optional<int> id = number(queryFields(request.target)["listid"]);
  std::string pictures;
  // Valid ids run from 1001 to 1045, matching listID(); any other id gets an empty picture list.
  if (id && *id > 1000 && *id <= 1000 + kArticleCount) {
    for (int i = 0; i < kPicturesPerArticle; ++i) {
      // Neighbouring articles start on different files: 1001 % 4 + 1 = 2 gives files 2, 3 and 4,
      // while 1002 gives 3, 4 and 1.
      const int file = (*id + i) % kPictureFiles + 1;
      if (!pictures.empty()) pictures += ",";
      pictures += "{\"url\":" +
                  jsonQuoted("http://" + host() + kPicturesPath + "picture-" + std::to_string(file) + ".png") + "}";
    }
  }
  return json("{\"list\":[" + pictures + "]}");
}

ContentServer::Response ContentServer::scripted(Response normal) const {
  std::string scenario;
  {
    // Copies the name under the lock and releases it before the answer is built, which may read a
    // fixture file.
    std::lock_guard guard(lock_);
    scenario = scenario_;
  }
  if (scenario == "malformed") return json("{\"list\": [{\"listid\": \"1001\", \"title\": ");
  return adServerScenario(scenario, normal).value_or(normal);
}
