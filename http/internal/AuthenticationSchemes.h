#pragma once

// The authentication schemes by the names servers give them in a challenge.
inline constexpr const char* kBasicScheme = "Basic";
inline constexpr const char* kNTLMScheme = "NTLM";
