#pragma once
// Writes dictionaries, arrays, strings, numbers and null as JSON text,
// compact or indented, with object keys in the dictionary's own order or
// sorted. Every failure returns nothing and leaves the error trace.

#include <string>

#include "json/JsonValueKind.h"
#include "json/VJJsonBase.h"
#include "json/VJJsonProtocols.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

class VJJsonWriter : public VJJsonBase, public VJJsonWriterProtocol {
 public:
  NS_DECLARE_CLASS(VJJsonWriter)

  // A dictionary or an array (or an object whose proxy is one) as a complete text.
  std::shared_ptr<NSString> stringWithObject(const NSObject* value) override;
  // Any value the writer accepts.
  std::shared_ptr<NSString> stringWithFragment(const NSObject* value);

  bool humanReadable() const override { return humanReadable_; }
  void setHumanReadable(bool humanReadable) override { humanReadable_ = humanReadable; }
  bool sortKeys() const override { return sortKeys_; }
  void setSortKeys(bool sortKeys) override { sortKeys_ = sortKeys; }

 private:
  bool appendValue(const NSObject* value, std::string& out);
  bool appendArray(const NSArray& array, std::string& out);
  bool appendDictionary(const NSDictionary& dictionary, std::string& out);
  // One "key":value member, after a comma unless it is the first.
  bool appendMember(const NSDictionary::Entry& entry, bool first, std::string& out);
  void appendString(const NSString& string, std::string& out);
  bool appendNumber(const NSNumber& number, std::string& out);
  // A line feed and two spaces per open container.
  void appendIndent(std::string& out) const;
  bool unsupported(const NSObject* value);

  bool sortKeys_ = false;
  bool humanReadable_ = false;
  JsonValueKinds kinds_;
};
