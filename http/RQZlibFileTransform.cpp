/*
 * Pushes a source file through the caller's `transform` chunk by chunk and writes what comes back
 * to the destination file. `run` calls `closeStream` exactly once on each way out. After an
 * earlier failure its result is dropped so that the first error is the one reported; after a
 * complete pass it decides the outcome. The loop asks `streamReady` before each chunk, so the
 * caller's stream must be open before `run` starts.
 */
#include "http/RQZlibFileTransform.h"

#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include "http/RQHTTPRequestError.h"
#include "platform/foundation/NSFormat.h"
#include "platform/foundation/NSStream.h"

namespace {

// Returns false so that a caller can report and leave in one expression; with a null `error` the
// value is dropped.
bool fail(NSErrorPtr* error, NSErrorPtr value) {
  if (error) *error = std::move(value);
  return false;
}

}  // namespace

bool RQZlibFileTransform::run(const std::string& sourcePath, const std::string& destinationPath,
                              NSErrorPtr* error) const {
  // Creating the file empties an existing one, so the two paths must differ. This comes before the
  // source check: a missing source leaves an empty destination behind.
  std::FILE* created = std::fopen(destinationPath.c_str(), "wb");
  if (!created) {
    closeStream();
    return fail(error, RQHTTPRequestErrorMake(
                           RQCompressionError,
                           stringWithFormat("%s of %s failed because we were to create a file at %s", operation.c_str(),
                                            sourcePath.c_str(), destinationPath.c_str())));
  }
  std::fclose(created);
  struct stat info {};
  if (::stat(sourcePath.c_str(), &info) != 0) {
    closeStream();
    return fail(error, RQHTTPRequestErrorMake(RQCompressionError,
                                              stringWithFormat("%s of %s failed the file does not exist",
                                                               operation.c_str(), sourcePath.c_str())));
  }

  auto input = NSInputStream::inputStreamWithFileAtPath(sourcePath);
  auto output = NSOutputStream::outputStreamToFileAtPath(destinationPath, false);
  input->open();
  output->open();
  auto readFailed = [&] {
    closeStream();
    return fail(error, RQHTTPRequestErrorMake(
                           RQCompressionError,
                           stringWithFormat("%s of %s failed because we were unable to read from the source data file",
                                            operation.c_str(), sourcePath.c_str()),
                           input->streamError()));
  };
  // No output counts as success, since a transform may take in bytes before it has any to give.
  auto write = [&](const std::shared_ptr<NSData>& data) {
    if (!data || data->length() == 0) return true;
    output->write(data->bytes(), data->length());
    return output->streamStatus() != NSStreamStatusError;
  };
  auto writeFailed = [&] {
    closeStream();
    return fail(error,
                RQHTTPRequestErrorMake(RQCompressionError,
                                       stringWithFormat("%s of %s failed because we were unable to write to the "
                                                        "destination data file at %s",
                                                        operation.c_str(), sourcePath.c_str(), destinationPath.c_str()),
                                       output->streamError()));
  };

  std::vector<std::uint8_t> chunk(kChunkSize);
  bool lastChunkWasFull = false;
  // A transform that closes its stream ends the loop here without an error, and the rest of the
  // source stays unread.
  while (streamReady()) {
    long count = input->read(chunk.data(), chunk.size());
    if (input->streamStatus() == NSStreamStatusError || count < 0) return readFailed();
    if (count == 0) break;
    NSErrorPtr transformError;
    // A source of 600000 bytes read in full chunks gives 262144, 262144 and 75712, and the third
    // is marked last.
    auto produced = transform(chunk.data(), static_cast<std::size_t>(count), static_cast<std::size_t>(count) < kChunkSize,
                              &transformError);
    if (transformError) {
      closeStream();
      return fail(error, transformError);
    }
    if (!write(produced)) return writeFailed();
    lastChunkWasFull = static_cast<std::size_t>(count) == kChunkSize;
  }
  // A source of exactly 524288 bytes gives two full chunks and then a count of 0, so no chunk was
  // marked last and the ending has to be asked for here. An empty source leaves the flag false and
  // skips this. The callback may be left unset.
  if (lastChunkWasFull && finishAfterFullChunk && streamReady()) {
    NSErrorPtr finishError;
    auto produced = finishAfterFullChunk(&finishError);
    if (finishError) {
      closeStream();
      return fail(error, finishError);
    }
    if (!write(produced)) return writeFailed();
  }
  input->close();
  output->close();
  // Checked after closing, so an error that shows up only on close still fails the run.
  if (output->streamStatus() == NSStreamStatusError) return writeFailed();
  if (NSErrorPtr closeError = closeStream()) return fail(error, closeError);
  return true;
}
