#pragma once
// The two roles a JSON object can play: turning text into values and values
// into text. The parser and the writer each play one; the facade plays both.

#include <memory>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"

class VJJsonParserProtocol {
 public:
  virtual ~VJJsonParserProtocol() = default;
  // A dictionary or an array, or nothing when the text is not one.
  virtual id objectWithString(const NSString* string) = 0;
};

class VJJsonWriterProtocol {
 public:
  virtual ~VJJsonWriterProtocol() = default;
  // The JSON text of a dictionary or an array, or nothing.
  virtual std::shared_ptr<NSString> stringWithObject(const NSObject* value) = 0;
  virtual bool humanReadable() const = 0;
  virtual void setHumanReadable(bool humanReadable) = 0;
  virtual bool sortKeys() const = 0;
  virtual void setSortKeys(bool sortKeys) = 0;
};

// Objects that are not JSON values themselves may stand in for one: the
// writer writes what proxyForJson returns in their place.
class VJJsonProxying {
 public:
  virtual ~VJJsonProxying() = default;
  virtual id proxyForJson() const = 0;
};
