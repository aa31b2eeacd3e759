/*
 * Defines exception names whose text is the same as their identifiers.
 */
#include "platform/NSException.h"

const char* const NSInternalInconsistencyException = "NSInternalInconsistencyException";
const char* const NSInvalidArgumentException = "NSInvalidArgumentException";
