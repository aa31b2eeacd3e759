/*
 * Builds a notification's debug text, adding the object label only when there is an object.
 */
#include "platform/foundation/NSNotification.h"

#include "platform/foundation/NSFormat.h"

std::string NSNotification::description() const {
  return stringWithFormat("NSConcreteNotification %p {name = %@%s%@}", static_cast<const void*>(this), name_,
                          object_ ? "; object = " : "", object_);
}
