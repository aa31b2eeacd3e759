#pragma once
// The user's pictures folder, for the tests that save pictures. Before the
// program starts, its desktop configuration folder moves to a temporary
// folder of its own, so the pictures folder can be pointed anywhere and
// nothing lands among the user's own pictures.

#include <string>

bool moveDesktopConfigurationToTemporaryFolder();
inline const bool kDesktopConfigurationIsTemporary = moveDesktopConfigurationToTemporaryFolder();

// Points the pictures folder at the path, which need not exist.
void pointPicturesFolderAt(const std::string& path);
