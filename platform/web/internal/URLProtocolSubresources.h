#pragma once
// Serves the subresources that web views redirect to the process (see
// WebSubresourceInterception.h) through the registered URL protocols.

// Installs the handler once; the shared web context does so when it is made.
void installURLProtocolSubresourceHandler();
