#pragma once
// Shared state of every JSON operation: the chained error trace, the nesting
// depth of the container being read or written, and the nesting limit.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"

extern const char* const VJJsonErrorDomain;

enum VJJsonErrorCode : unsigned {
  VJJsonErrorUnsupportedValue = 1,
  VJJsonErrorMalformedNumber = 2,
  VJJsonErrorUnexpectedToken = 3,
  VJJsonErrorWrongTopLevelKind = 4,
  VJJsonErrorControlCharacter = 5,
  VJJsonErrorBrokenUnicodeEscape = 6,
  VJJsonErrorNestedTooDeep = 7,
  VJJsonErrorIllegalEscape = 8,
  VJJsonErrorTrailingComma = 9,
  VJJsonErrorGarbageAfterValue = 10,
  VJJsonErrorEndOfInput = 11,
  VJJsonErrorNoInput = 12,
};

class VJJsonBase : public NSObject {
 public:
  static constexpr std::uint64_t kDefaultMaxDepth = 512;

  VJJsonBase();
  NS_DECLARE_CLASS(VJJsonBase)

  // Appends an error whose underlying error is the trace's previous last one,
  // so the newest error describes the outermost failure.
  void addErrorWithCode(unsigned code, const std::string& description);
  void clearErrorTrace();
  // The errors of the last operation, oldest first; nothing after a success.
  std::shared_ptr<NSArray> errorTrace() const { return errorTrace_; }

  // 0 means no limit.
  virtual std::uint64_t maxDepth() const { return maxDepth_; }
  virtual void setMaxDepth(std::uint64_t maxDepth) { maxDepth_ = maxDepth; }

  // Observers of "errorTrace" see the trace.
  id valueForKey(const std::string& key) const override;

 protected:
  // Opens one array or object; false (with "Nested too deep" in the trace)
  // when that exceeds the limit.
  bool enterContainer();
  void leaveContainer() { --depth; }
  // Takes over another object's trace (the facade keeps a copy of its last failure).
  void replaceErrorTrace(std::shared_ptr<NSMutableArray> trace);

  // Arrays and objects currently open in the operation under way.
  std::uint64_t depth = 0;

 private:
  std::shared_ptr<NSMutableArray> errorTrace_;
  std::uint64_t maxDepth_ = kDefaultMaxDepth;
};
