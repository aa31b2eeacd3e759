/*
 * Gives strings and objects one-call JSON reading and writing. Each function keeps its codec as a
 * local, so that the trace is still there when loggingFailure reads it after the call.
 */
#include "json/JSONCategories.h"

#include "json/VJJsonParser.h"
#include "json/VJJsonWriter.h"
#include "platform/foundation/NSLog.h"

namespace {

template <class Result>
Result loggingFailure(Result result, const VJJsonBase& codec, const char* format) {
  // An empty pointer alone counts as failure. The text null parses to an NSNull object, so
  // JSONFragmentValue returns it without logging.
  if (!result) NSLog(format, codec.errorTrace());
  return result;
}

}  // namespace

id JSONValue(const NSString& string) {
  VJJsonParser parser;
  return loggingFailure(parser.objectWithString(&string), parser, "-JSONValue failed. Error trace is: %@");
}

id JSONFragmentValue(const NSString& string) {
  VJJsonParser parser;
  return loggingFailure(parser.fragmentWithString(&string), parser, "-JSONFragmentValue failed. Error trace is: %@");
}

std::shared_ptr<NSString> JSONRepresentation(const NSObject& object) {
  VJJsonWriter writer;
  return loggingFailure(writer.stringWithObject(&object), writer, "-JSONRepresentation failed. Error trace is: %@");
}

std::shared_ptr<NSString> JSONFragment(const NSObject& object) {
  VJJsonWriter writer;
  return loggingFailure(writer.stringWithFragment(&object), writer, "-JSONFragment failed. Error trace is: %@");
}
