/*
 * Undoes the content codings of a response body, piece by piece, for a whole block in memory, or
 * from file to file. The codings are kept in header order, the order in which they were applied,
 * and the constructor stacks one decompressor for each in reverse. Each piece runs through the
 * whole stack, and `close` ends all the layers. A coding that cannot be undone is remembered at
 * construction and returned by each later `decode`.
 */
#include "http/ResponseBodyDecoder.h"

#include "http/RQHTTPRequestError.h"
#include "http/RQZlibFileTransform.h"
#include "platform/foundation/NSFormat.h"
#include "platform/net/HTTPFieldList.h"

std::vector<std::string> ResponseBodyDecoder::contentCodings(const NSDictionary* responseHeaders) {
  std::vector<std::string> codings;
  auto field = responseHeaders ? responseHeaders->objectForKey("Content-Encoding") : nullptr;
  if (!field) return codings;
  for (const auto& element : HTTPFieldListElements(field->description())) {
    std::string coding = HTTPFieldListElementName(element);
    // "identity" changes nothing and gets no layer. A missing header or one naming only identity
    // gives an empty list, and the body then passes through unchanged.
    if (coding != "identity") codings.push_back(coding);
  }
  return codings;
}

// An empty result means that each listed coding can be undone.
std::string ResponseBodyDecoder::firstCodingNotUndone(const std::vector<std::string>& codings) {
  for (const auto& coding : codings) {
    if (coding != "gzip" && coding != "x-gzip" && coding != "deflate") return coding;
  }
  return {};
}

NSErrorPtr ResponseBodyDecoder::undecodableCodingError(const std::vector<std::string>& codings) {
  std::string coding = firstCodingNotUndone(codings);
  if (coding.empty()) return nullptr;
  return RQHTTPRequestErrorMake(RQCompressionError,
                                stringWithFormat("The response's content coding '%@' cannot be decoded", coding));
}

ResponseBodyDecoder::ResponseBodyDecoder(const std::vector<std::string>& codings)
    : undecodable_(undecodableCodingError(codings)) {
  if (undecodable_) return;
  // For "deflate, gzip" the body was deflated first and gzipped second, so the gzip layer goes in
  // first and the deflate layer after it.
  for (auto coding = codings.rbegin(); coding != codings.rend(); ++coding) {
    // Only gzip and x-gzip can reach the second branch, as other codings ended the constructor
    // above.
    layers_.push_back(*coding == "deflate" ? RQDataDecompressor::deflateDecompressor()
                                           : RQDataDecompressor::decompressor());
  }
}

std::shared_ptr<NSData> ResponseBodyDecoder::decode(const std::uint8_t* bytes, std::size_t length,
                                                    NSErrorPtr* error) {
  if (undecodable_) {
    if (error) *error = undecodable_;
    return nullptr;
  }
  std::shared_ptr<NSData> piece = std::make_shared<NSData>(bytes, length);
  for (const auto& layer : layers_) {
    // A layer may hold back its input until more arrives; the layers after it then have nothing to
    // do for this piece.
    if (piece->length() == 0) break;
    NSErrorPtr layerError;
    auto decoded = layer->uncompressBytes(piece->bytes(), piece->length(), &layerError);
    if (layerError) {
      if (error) *error = layerError;
      return nullptr;
    }
    // No output without an error becomes empty data, which keeps the next length() call valid and
    // leaves null to mean failure.
    piece = decoded ? decoded : std::make_shared<NSData>();
  }
  return piece;
}

NSErrorPtr ResponseBodyDecoder::close() {
  // Makes `streamReady` in decodeFile answer false, so no further chunk is decoded.
  open_ = false;
  NSErrorPtr first;
  for (const auto& layer : layers_) {
    auto closing = layer->closeStream();
    // Later layers are closed even after one fails; the error kept is that of the layer nearest
    // the raw bytes.
    if (!first) first = closing;
  }
  return first;
}

std::shared_ptr<NSData> ResponseBodyDecoder::decodeData(const std::vector<std::string>& codings, const NSData* data,
                                                        NSErrorPtr* error) {
  // An empty body gives null without setting an error, so callers must look at the error to tell
  // it from a failure.
  if (!data || data->length() == 0) return nullptr;
  ResponseBodyDecoder decoder(codings);
  NSErrorPtr decodeError;
  auto result = decoder.decode(data->bytes(), data->length(), &decodeError);
  // An error on closing discards the output already decoded.
  if (!decodeError) decodeError = decoder.close();
  if (decodeError) {
    if (error) *error = decodeError;
    return nullptr;
  }
  return result;
}

// An undecodable coding shows up at the first chunk, when the destination has already been
// created. The last-chunk mark is ignored and `finishAfterFullChunk` stays unset, because `decode`
// returns output as the chunks arrive.
bool ResponseBodyDecoder::decodeFile(const std::vector<std::string>& codings, const std::string& sourcePath,
                                     const std::string& destinationPath, NSErrorPtr* error) {
  ResponseBodyDecoder decoder(codings);
  RQZlibFileTransform transform;
  transform.operation = "Decompression";
  transform.transform = [&](const std::uint8_t* bytes, std::size_t length, bool, NSErrorPtr* chunkError) {
    return decoder.decode(bytes, length, chunkError);
  };
  transform.streamReady = [&] { return decoder.open_; };
  transform.closeStream = [&] { return decoder.close(); };
  return transform.run(sourcePath, destinationPath, error);
}
