#pragma once
// A file's whole contents read and written with the system's own calls, so
// that every failure is seen: a folder where a file was expected, a disk
// that fills up, a write that only fails when the file is closed. Each
// answers 0 or the system's error number.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

int readWholeFile(const std::string& path, std::vector<std::uint8_t>* bytes);

// Atomically: the bytes go to a temporary file beside the path, flushed to
// disk, which then takes the path's place; on any failure the file at the
// path is as it was and the temporary file is gone. Otherwise the file is
// written in place (a failure may leave part of it).
int writeWholeFile(const std::string& path, std::string_view bytes, bool atomically);

// Removes the temporary files that atomic writes of the path left behind
// when their writer was killed before the rename: those beside it named as
// they are, unchanged for longer than `olderThanSeconds`, so that a write
// still under way elsewhere keeps its own.
void removeStaleTemporarySiblings(const std::string& path, double olderThanSeconds);

// Like an atomic write, whole or not at all for every reader, but not
// forced to disk: after a system crash the file may be missing or empty.
// For copies that can always be made again, where the flush would cost
// more than the write itself.
int writeReplaceableFile(const std::string& path, std::string_view bytes);
