#pragma once
// A loopback HTTP server of pictures for the image-loading tests. The
// pictures are made when the server starts: small PNG, JPEG and GIF images
// of known sizes and a large PNG, plus answers that are no good: bytes that
// are no image, a PNG cut in half, an empty body, a transfer that stops
// short of its announced length, one that never answers, one that trickles
// in slowly, one held back until the test releases it, and a 404.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>

#include "tests/support/servers/HTTPTestServer.h"

class PictureTestServer {
 public:
  // Paths served.
  static constexpr const char* kPNG = "/picture.png";          // kSmallWidth x kSmallHeight
  static constexpr const char* kJPEG = "/picture.jpg";         // kSmallWidth x kSmallHeight
  static constexpr const char* kGIF = "/picture.gif";          // kGIFWidth x kGIFHeight
  static constexpr const char* kLarge = "/large.png";          // kLargeSide x kLargeSide, noise
  static constexpr const char* kBroken = "/broken.png";        // text, not an image
  static constexpr const char* kTruncated = "/truncated.png";  // the first half of the small PNG
  static constexpr const char* kEmpty = "/empty.png";          // 200 with no bytes
  static constexpr const char* kCutShort = "/cut-short.png";   // announces more than it sends, then closes
  static constexpr const char* kSilent = "/silent.png";        // accepts, never answers
  static constexpr const char* kSlow = "/slow.png";            // the small PNG in pieces, kSlowPauseMs apart
  static constexpr const char* kHeld = "/held.png";            // the small PNG once releaseHeld() is called
  static constexpr const char* kMissing = "/missing.png";      // 404

  static constexpr int kSmallWidth = 4;
  static constexpr int kSmallHeight = 3;
  static constexpr int kGIFWidth = 2;
  static constexpr int kGIFHeight = 2;
  static constexpr int kLargeSide = 600;
  static constexpr int kSlowPauseMs = 60;

  PictureTestServer();
  ~PictureTestServer();

  // "http://127.0.0.1:<port><path>"
  std::string url(const std::string& path) const { return server_.url(path); }
  // How many requests reached the path.
  int requestCount(const std::string& path) const;
  // Lets every held request (now and later) answer.
  void releaseHeld();
  HTTPTestServer& http() { return server_; }

  // The bytes served, for comparing with what reached a cache.
  static const std::string& pngBytes();
  static const std::string& jpegBytes();
  static const std::string& gifBytes();
  static const std::string& largeBytes();

 private:
  HTTPTestServer::Response waitForRelease();

  std::mutex lock_;
  std::condition_variable released_;
  bool heldReleased_ = false;
  HTTPTestServer server_;
};
