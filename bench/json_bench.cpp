// Parse and write throughput of the JSON codec and of the platform's JSON
// serialization beside two widely used C++ JSON libraries, on the same two
// inputs: a ~1 MB document of nested objects and arrays with Chinese
// strings, and a ~100 KB article.
//
// The "Beside" benchmarks run one side and the other in each iteration,
// alternating which goes first, with the whole process pinned to one core,
// and report each side's median processor time and their ratio (ours /
// RapidJSON's).
// The codec makes a container's members when they are first looked at, so
// "ParseAndRead" parses and then looks at every value, on both sides.
// PeakMemory parses a ~100 MB document of the same kind in a process of its
// own per side and reports how far each raised the peak resident memory;
// for the codec also with every value looked at.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "bench/support/PinnedCore.h"
#include "json/JsonValueKind.h"
#include "json/VJJsonParser.h"
#include "json/VJJsonWriter.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSJSONSerialization.h"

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

std::string nestedDocument(std::size_t bytes = 1000000) {
  Sequence sequence;
  std::string text = "{\"version\":3,\"groups\":[";
  int index = 0;
  for (int group = 0; text.size() < bytes; ++group) {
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

// Side by side with the anchor -------------------------------------------

double median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples.empty() ? 0 : samples[samples.size() / 2];
}

// The processor time the thread spent, so that a side that the scheduler
// set aside for another program on the same core is not charged for it.
double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double secondsOf(const std::function<void()>& run) {
  double start = threadSeconds();
  run();
  return threadSeconds() - start;
}

// Runs ours and RapidJSON's once each per iteration, the first of them
// changing every iteration, so that both see the same machine.
void besideRapidJSON(benchmark::State& state, const std::function<void()>& ours,
                     const std::function<void()>& rapidJSON) {
  std::vector<double> ourTimes, anchorTimes;
  bool oursFirst = true;
  for (auto _ : state) {
    if (oursFirst) ourTimes.push_back(secondsOf(ours));
    anchorTimes.push_back(secondsOf(rapidJSON));
    if (!oursFirst) ourTimes.push_back(secondsOf(ours));
    oursFirst = !oursFirst;
  }
  double ourMedian = median(ourTimes), anchorMedian = median(anchorTimes);
  state.counters["ours_ms"] = ourMedian * 1e3;
  state.counters["rapidjson_ms"] = anchorMedian * 1e3;
  state.counters["ratio"] = anchorMedian > 0 ? ourMedian / anchorMedian : 0;
  state.SetLabel(state.range(0) == 0 ? "nested document" : "article");
}

void parseWithRapidJSON(const std::string& text) {
  rapidjson::Document document;
  document.Parse(text.c_str(), text.size());
  benchmark::DoNotOptimize(document.HasParseError());
}

void writeWithRapidJSON(const rapidjson::Document& document) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  document.Accept(writer);
  benchmark::DoNotOptimize(buffer.GetString());
}

// Looks at every value of a parsed tree: the number of values and the bytes
// of their strings.
struct ReadCount {
  std::size_t values = 0;
  std::size_t stringBytes = 0;
};

void readValue(JsonValueKinds& kinds, const NSObject* value, ReadCount& count) {
  ++count.values;
  switch (kinds.kindOf(value)) {
    case JsonValueKind::Dictionary:
      for (const auto& entry : *static_cast<const NSDictionary*>(value)) readValue(kinds, entry.value.get(), count);
      break;
    case JsonValueKind::Array:
      for (const auto& element : *static_cast<const NSArray*>(value)) readValue(kinds, element.get(), count);
      break;
    case JsonValueKind::String: count.stringBytes += static_cast<const NSString*>(value)->str().size(); break;
    default: break;
  }
}

ReadCount readAll(const id& value) {
  JsonValueKinds kinds;
  ReadCount count;
  readValue(kinds, value.get(), count);
  return count;
}

void readValue(const rapidjson::Value& value, ReadCount& count) {
  ++count.values;
  if (value.IsObject()) {
    for (const auto& member : value.GetObject()) readValue(member.value, count);
  } else if (value.IsArray()) {
    for (const auto& element : value.GetArray()) readValue(element, count);
  } else if (value.IsString()) {
    count.stringBytes += value.GetStringLength();
  }
}

void ParseBesideRapidJSON(benchmark::State& state) {
  const std::string& text = input(static_cast<int>(state.range(0)));
  NSString string(text);
  VJJsonParser parser;
  besideRapidJSON(
      state, [&] { benchmark::DoNotOptimize(parser.objectWithString(&string)); }, [&] { parseWithRapidJSON(text); });
}

void ParseAndReadBesideRapidJSON(benchmark::State& state) {
  const std::string& text = input(static_cast<int>(state.range(0)));
  NSString string(text);
  VJJsonParser parser;
  besideRapidJSON(
      state, [&] { benchmark::DoNotOptimize(readAll(parser.objectWithString(&string)).values); },
      [&] {
        rapidjson::Document document;
        document.Parse(text.c_str(), text.size());
        ReadCount count;
        readValue(document, count);
        benchmark::DoNotOptimize(count.values);
      });
}

void WriteBesideRapidJSON(benchmark::State& state) {
  const std::string& text = input(static_cast<int>(state.range(0)));
  NSString string(text);
  id value = VJJsonParser().objectWithString(&string);
  rapidjson::Document document;
  document.Parse(text.c_str(), text.size());
  VJJsonWriter writer;
  besideRapidJSON(
      state, [&] { benchmark::DoNotOptimize(writer.stringWithObject(value.get())); },
      [&] { writeWithRapidJSON(document); });
}

void SerializationParseBesideRapidJSON(benchmark::State& state) {
  const std::string& text = input(static_cast<int>(state.range(0)));
  auto data = NSData::dataWithString(text);
  besideRapidJSON(
      state, [&] { benchmark::DoNotOptimize(NSJSONSerialization::JSONObjectWithData(*data)); },
      [&] { parseWithRapidJSON(text); });
}

void SerializationWriteBesideRapidJSON(benchmark::State& state) {
  const std::string& text = input(static_cast<int>(state.range(0)));
  id value = NSJSONSerialization::JSONObjectWithData(*NSData::dataWithString(text));
  rapidjson::Document document;
  document.Parse(text.c_str(), text.size());
  besideRapidJSON(
      state, [&] { benchmark::DoNotOptimize(NSJSONSerialization::dataWithJSONObject(value.get())); },
      [&] { writeWithRapidJSON(document); });
}

// Peak memory of a large parse -------------------------------------------

// One of this process's memory figures from /proc, in MiB.
double residentMiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
  }
  return 0;
}

// In a child process of its own, so that no side inherits the other's peak:
// the document is made and turned into the side's input, the peak reset to
// what is resident then, and the growth of the peak while `parse` runs (its
// tree kept until measured) is sent back.
template <class Input>
double peakGrowthMiB(const std::function<Input(std::string&&)>& makeInput,
                     const std::function<void(const Input&)>& parse) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    Input input = makeInput(nestedDocument(100'000'000));
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from now
    double before = residentMiB("VmRSS");
    parse(input);
    double growth = residentMiB("VmHWM") - before;
    [[maybe_unused]] auto sent = write(pipeEnds[1], &growth, sizeof growth);
    _exit(0);
  }
  close(pipeEnds[1]);
  double growth = -1;
  [[maybe_unused]] auto received = read(pipeEnds[0], &growth, sizeof growth);
  close(pipeEnds[0]);
  waitpid(child, nullptr, 0);
  return growth;
}

void PeakMemory(benchmark::State& state) {
  double codec = 0, codecRead = 0, serialization = 0, anchor = 0;
  for (auto _ : state) {
    auto makeString = [](std::string&& text) { return std::make_shared<NSString>(std::move(text)); };
    codec = peakGrowthMiB<std::shared_ptr<NSString>>(makeString, [](const std::shared_ptr<NSString>& text) {
      id value = VJJsonParser().objectWithString(text.get());
      benchmark::DoNotOptimize(value);
    });
    codecRead = peakGrowthMiB<std::shared_ptr<NSString>>(makeString, [](const std::shared_ptr<NSString>& text) {
      id value = VJJsonParser().objectWithString(text.get());
      benchmark::DoNotOptimize(readAll(value).values);
    });
    serialization = peakGrowthMiB<std::shared_ptr<NSData>>(
        [](std::string&& text) { return NSData::dataWithString(text); },
        [](const std::shared_ptr<NSData>& data) {
          id value = NSJSONSerialization::JSONObjectWithData(*data);
          benchmark::DoNotOptimize(value);
        });
    anchor = peakGrowthMiB<std::string>([](std::string&& text) { return std::move(text); },
                                        [](const std::string& text) {
                                          rapidjson::Document document;
                                          document.Parse(text.c_str(), text.size());
                                          benchmark::DoNotOptimize(document.HasParseError());
                                        });
  }
  state.counters["codec_MiB"] = codec;
  state.counters["codec_read_MiB"] = codecRead;
  state.counters["codec_read_ratio"] = codecRead / anchor;
  state.counters["serialization_MiB"] = serialization;
  state.counters["rapidjson_MiB"] = anchor;
  state.counters["codec_ratio"] = codec / anchor;
  state.counters["serialization_ratio"] = serialization / anchor;
}

}  // namespace

BENCHMARK(ParseCodec)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseNlohmann)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseRapidJSON)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteCodec)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteNlohmann)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteRapidJSON)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseBesideRapidJSON)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseAndReadBesideRapidJSON)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteBesideRapidJSON)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SerializationParseBesideRapidJSON)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SerializationWriteBesideRapidJSON)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PeakMemory)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
  pinToOneCore();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
