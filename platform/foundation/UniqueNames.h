#pragma once
// Names that cannot collide: for temporary files and identifiers.

#include <string>

// A new random UUID in upper case ("6F9619FF-8B86-D011-B42D-00CF4FC964FF").
std::string globallyUniqueString();
// A path in the application's temporary folder, named by a new unique
// string; nothing is created there.
std::string uniqueTemporaryFilePath();
