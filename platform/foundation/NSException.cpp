/*
 * Gives the exception names declared in the header their single definition.
 */
#include "platform/foundation/NSException.h"

const char* const NSInternalInconsistencyException = "NSInternalInconsistencyException";
const char* const NSInvalidArgumentException = "NSInvalidArgumentException";
