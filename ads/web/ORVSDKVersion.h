#pragma once
// The client's version as the pages it talks to see it, such as
// "orma-sdk-i-v6.11.1". The public request object answers this text.

#include <string>

std::string ORVSDKVersionString();
