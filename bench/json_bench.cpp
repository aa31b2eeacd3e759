// Parse and write throughput of the JSON codec beside two widely used C++
// JSON libraries, on the same two inputs: a ~1 MB document of nested objects
// and arrays with Chinese strings, and a ~100 KB article.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "json/VJJsonParser.h"
#include "json/VJJsonWriter.h"

namespace {

// A fixed linear congruential sequence, so every run measures the same bytes.
class Sequence {
 public:
  std::uint32_t next(std::uint32_t bound) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state_ >> 33) % bound;
  }

 private:
  std::uint64_t state_ = 20260101;
};

const char* const kHanzi[] = {"百", "科", "图", "鉴", "动", "物", "植", "花", "鸟", "鱼", "虫", "山", "水",
                              "河", "海", "天", "地", "人", "文", "化", "历", "史", "军", "事", "科", "技",
                              "自", "然", "中", "国", "世", "界", "古", "代", "现", "在", "的", "是", "了"};
const char* const kPunctuation[] = {"，", "。", "、", "；", "：", "“", "”"};

std::string chinese(Sequence& sequence, std::uint32_t characters) {
  std::string text;
  for (std::uint32_t i = 0; i < characters; ++i) {
    if (i > 0 && sequence.next(9) == 0) {
      text += kPunctuation[sequence.next(std::size(kPunctuation))];
    } else {
      text += kHanzi[sequence.next(std::size(kHanzi))];
    }
  }
  return text;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string item(Sequence& sequence, int index) {
  std::string related;
  for (std::uint32_t i = 0, n = 1 + sequence.next(6); i < n; ++i) {
    related += (i ? "," : "") + std::to_string(sequence.next(100000));
  }
  return "{\"title\":" + quoted(chinese(sequence, 6 + sequence.next(14))) +
         ",\"file\":\"article_" + std::to_string(index) + ".json\"" +
         ",\"score\":" + std::to_string(sequence.next(100)) + "." + std::to_string(10 + sequence.next(90)) +
         ",\"views\":" + std::to_string(sequence.next(1000000)) +
         ",\"published\":" + (sequence.next(2) ? "true" : "false") +
         ",\"summary\":" + quoted(chinese(sequence, 20 + sequence.next(60))) +
         ",\"related\":[" + related + "]" +
         ",\"extra\":null" +
         ",\"layout\":{\"image\":{\"width\":" + std::to_string(sequence.next(2048)) +
         ",\"height\":" + std::to_string(sequence.next(2048)) + ",\"ratio\":-1.5e-3},\"tags\":[" +
         quoted(chinese(sequence, 2)) + "," + quoted(chinese(sequence, 3)) + "]}}";
}

std::string nestedDocument() {
  Sequence sequence;
  std::string text = "{\"version\":3,\"groups\":[";
  int index = 0;
  for (int group = 0; text.size() < 1000000; ++group) {
    text += std::string(group ? "," : "") + "{\"name\":" + quoted(chinese(sequence, 4)) + ",\"list\":[";
    for (int i = 0; i < 40; ++i) text += (i ? "," : "") + item(sequence, index++);
    text += "]}";
  }
  return text + "],\"complete\":true}";
}

std::string article() {
  Sequence sequence;
  std::string content;
  while (content.size() < 100000) {
    content += chinese(sequence, 40 + sequence.next(120)) + " (see \\\"" + chinese(sequence, 3) + "\\\")";
    content += "\\n\\n";
  }
  return "{\"title\":" + quoted(chinese(sequence, 10)) + ",\"file\":\"article_1.json\",\"content\":\"" + content +
         "\"}";
}

const std::string& input(int which) {
  static const std::string document = nestedDocument();
  static const std::string text = article();
  return which == 0 ? document : text;
}

void describe(benchmark::State& state) {
  const std::string& text = input(static_cast<int>(state.range(0)));
  state.SetLabel(state.range(0) == 0 ? "nested document" : "article");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void ParseCodec(benchmark::State& state) {
  NSString text(input(static_cast<int>(state.range(0))));
  VJJsonParser parser;
  for (auto _ : state) benchmark::DoNotOptimize(parser.objectWithString(&text));
  describe(state);
}

void ParseNlohmann(benchmark::State& state) {
  const std::string& text = input(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
  describe(state);
}

void ParseRapidJSON(benchmark::State& state) {
  const std::string& text = input(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    benchmark::DoNotOptimize(document.HasParseError());
  }
  describe(state);
}

void WriteCodec(benchmark::State& state) {
  VJJsonParser parser;
  NSString text(input(static_cast<int>(state.range(0))));
  id value = parser.objectWithString(&text);
  VJJsonWriter writer;
  for (auto _ : state) benchmark::DoNotOptimize(writer.stringWithObject(value.get()));
  describe(state);
}

void WriteNlohmann(benchmark::State& state) {
  auto value = nlohmann::json::parse(input(static_cast<int>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(value.dump());
  describe(state);
}

void WriteRapidJSON(benchmark::State& state) {
  const std::string& text = input(static_cast<int>(state.range(0)));
  rapidjson::Document document;
  document.Parse(text.c_str(), text.size());
  for (auto _ : state) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    benchmark::DoNotOptimize(buffer.GetString());
  }
  describe(state);
}

}  // namespace

BENCHMARK(ParseCodec)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseNlohmann)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseRapidJSON)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteCodec)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteNlohmann)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteRapidJSON)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
