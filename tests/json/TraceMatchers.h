#pragma once
// Reads an error trace as (code, description) pairs, oldest first, so tests
// can compare whole traces with one expectation.

#include <string>
#include <utility>
#include <vector>

#include "json/VJJsonBase.h"
#include "platform/foundation/NSError.h"

using TraceEntry = std::pair<long long, std::string>;
using Trace = std::vector<TraceEntry>;

inline Trace traceOf(const VJJsonBase& codec) {
  Trace entries;
  if (auto trace = codec.errorTrace()) {
    for (const id& object : *trace) {
      auto error = as<NSError>(object);
      entries.emplace_back(error->code(), error->localizedDescription());
    }
  }
  return entries;
}
