// Property list bytes, XML or binary, as files and user defaults bring
// them, read immutable and mutable; what is read is written back as XML.

#include <cstddef>
#include <cstdint>

#include "platform/foundation/NSPropertyListSerialization.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const NSData bytes(data, size);
  for (unsigned options : {NSPropertyListImmutable, NSPropertyListMutableContainersAndLeaves}) {
    NSPropertyListFormat format{};
    NSErrorPtr error;
    id plist = NSPropertyListSerialization::propertyListWithData(bytes, options, &format, &error);
    if (plist) NSPropertyListSerialization::dataWithPropertyList(plist.get(), NSPropertyListXMLFormat_v1_0, 0, &error);
  }
  return 0;
}
