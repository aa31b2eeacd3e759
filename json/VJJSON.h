#pragma once
// A long-lived JSON object that owns one parser and one writer, forwards its
// settings to them and hands back the last error of a failed call.

#include <memory>

#include "json/VJJsonBase.h"
#include "json/VJJsonParser.h"
#include "json/VJJsonProtocols.h"
#include "json/VJJsonWriter.h"
#include "platform/foundation/NSError.h"

class VJJSON : public VJJsonBase, public VJJsonParserProtocol, public VJJsonWriterProtocol {
 public:
  VJJSON();
  NS_DECLARE_CLASS(VJJSON)

  // Parsing. Where an error slot is given, a failure stores the outermost
  // error there; its underlying errors lead back to the first cause.
  id objectWithString(const NSString* string) override;
  id objectWithString(const NSString* string, bool allowScalar, NSErrorPtr* error);
  id fragmentWithString(const NSString* string, NSErrorPtr* error);
  id objectWithString(const NSString* string, NSErrorPtr* error);

  // Writing.
  std::shared_ptr<NSString> stringWithObject(const NSObject* value) override;
  std::shared_ptr<NSString> stringWithObject(const NSObject* value, bool allowScalar, NSErrorPtr* error);
  std::shared_ptr<NSString> stringWithFragment(const NSObject* value, NSErrorPtr* error);
  std::shared_ptr<NSString> stringWithObject(const NSObject* value, NSErrorPtr* error);

  // The parser's limit is the one reported; a new limit reaches both.
  std::uint64_t maxDepth() const override;
  void setMaxDepth(std::uint64_t maxDepth) override;
  bool humanReadable() const override { return jsonWriter->humanReadable(); }
  void setHumanReadable(bool humanReadable) override { jsonWriter->setHumanReadable(humanReadable); }
  bool sortKeys() const override { return jsonWriter->sortKeys(); }
  void setSortKeys(bool sortKeys) override { jsonWriter->setSortKeys(sortKeys); }

 private:
  // Keeps a copy of the failed call's trace and fills the error slot.
  void recordFailure(const VJJsonBase& source, NSErrorPtr* error);

  std::shared_ptr<VJJsonParser> jsonParser;
  std::shared_ptr<VJJsonWriter> jsonWriter;
};
