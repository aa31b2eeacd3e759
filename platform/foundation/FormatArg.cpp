/*
 * Converts the stored value to the form a conversion asks for, switching on the kind set at
 * construction; kinds with no numeric reading give 0.
 */
#include "platform/foundation/FormatArg.h"

#include <cstdio>

#include "platform/foundation/POSIXNumbers.h"

long long FormatArg::asSigned() const {
  switch (kind_) {
    case Kind::Signed: return i_;
    case Kind::Unsigned: return static_cast<long long>(u_);
    // Drops the fraction: 2.9 gives 2 and -2.9 gives -2.
    case Kind::Floating: return static_cast<long long>(d_);
    default: return 0;
  }
}

unsigned long long FormatArg::asUnsigned() const {
  switch (kind_) {
    // Wraps modulo 2^64, so -1 reads as 18446744073709551615.
    case Kind::Signed: return static_cast<unsigned long long>(i_);
    case Kind::Unsigned: return u_;
    case Kind::Floating: return static_cast<unsigned long long>(d_);
    default: return 0;
  }
}

double FormatArg::asDouble() const {
  switch (kind_) {
    case Kind::Signed: return static_cast<double>(i_);
    case Kind::Unsigned: return static_cast<double>(u_);
    case Kind::Floating: return d_;
    default: return 0;
  }
}

std::string FormatArg::asText() const {
  switch (kind_) {
    case Kind::Text: return text_;
    // The object is asked for its description only now, so it must still be alive.
    case Kind::Object: return object_ ? object_->description() : "(null)";
    case Kind::Signed: return std::to_string(i_);
    case Kind::Unsigned: return std::to_string(u_);
    case Kind::Floating: return formatDoublePOSIX("%f", d_);
    case Kind::Pointer: {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%p", pointer_);
      return buffer;
    }
  }
  return {};
}
