/*
 * Hands the text straight to the platform's MD5 helper.
 */
#include "ads/foundation/ORVMD5.h"

#include "platform/foundation/MD5Digest.h"

std::string orv_MD5String(std::string_view text) { return md5HexString(text); }
