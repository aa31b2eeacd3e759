// Progress reports of a request: byte counts and expected sizes for the
// queue and the progress delegates (on the main thread), bars through
// setProgress:, and the progress blocks.

#include "http/RQHTTPRequest.h"
#include "http/RQHTTPRequestShared.h"

namespace {

using AmountSelector = RQSelector<RQHTTPRequest*, std::int64_t>;

// Each of these selectors pairs a message name with the delegate member it calls. The
// function-local static builds it once, on first use, even when several threads arrive together.
const AmountSelector& didReceiveBytes() {
  static const auto selector = AmountSelector::of("request:didReceiveBytes:", &RQProgressDelegate::requestDidReceiveBytes);
  return selector;
}
const AmountSelector& didSendBytes() {
  static const auto selector = AmountSelector::of("request:didSendBytes:", &RQProgressDelegate::requestDidSendBytes);
  return selector;
}
const AmountSelector& incrementDownloadSize() {
  static const auto selector =
      AmountSelector::of("request:incrementDownloadSizeBy:", &RQProgressDelegate::requestIncrementDownloadSizeBy);
  return selector;
}
const AmountSelector& incrementUploadSize() {
  static const auto selector =
      AmountSelector::of("request:incrementUploadSizeBy:", &RQProgressDelegate::requestIncrementUploadSizeBy);
  return selector;
}

}  // namespace

void RQHTTPRequest::updateProgressIndicators() {
  if (mainRequest_) return;
  // Accurate mode reports at every call; otherwise a single unit is reported on completion, and
  // updatedProgress_ keeps later calls from repeating it. The flag is tested once for both
  // directions, so the upload setting it does not silence the download.
  if (showAccurateProgress_ || (complete_ && !updatedProgress_)) {
    updateUploadProgress();
    updateDownloadProgress();
  }
}

void RQHTTPRequest::updateUploadProgress() {
  if (isCancelled() || totalBytesSent_ == 0) return;
  // Comes before the early return below: the first partial amount has to be recorded even though
  // it is not reported.
  takeUploadBufferSize();
  std::int64_t amount = 1;
  if (showAccurateProgress_) {
    // With a body of 100000 bytes, a first amount of 32768 is not reported; at 65536, with
    // lastBytesSent_ at 32768, the amount is 32768. A body that leaves whole in the first amount
    // is reported at once.
    if (totalBytesSent_ != postLength_ && lastBytesSent_ == 0) return;
    amount = static_cast<std::int64_t>(totalBytesSent_) - static_cast<std::int64_t>(lastBytesSent_);
    if (amount == 0) return;
  } else {
    updatedProgress_ = true;
  }
  auto self = this->self<RQHTTPRequest>();
  if (didSendBytes().isAnsweredBy(queue().get())) {
    performOnMainThreadWaitingWhenThere([self, amount] { didSendBytes().performOn(self->queue().get(), self.get(), amount); });
  }
  performSelectorOnTarget(didSendBytes(), &uploadProgressDelegate_, self, this, amount);
  // Both figures leave out the send buffer: in that example 65536 - 32768 = 32768 of 100000 -
  // 32768 = 67232, so the bar can still end full.
  updateProgressIndicator(&uploadProgressDelegate_, totalBytesSent_ - uploadBufferSize_, postLength_ - uploadBufferSize_,
                          self);
  std::uint64_t total = postLength_;
  // The block is looked up when the report runs, not when it is queued; the captured self keeps
  // the request alive until then.
  performOnMainThreadWaitingWhenThere([self, amount, total] {
    if (auto block = self->bytesSentBlock()) block(static_cast<std::uint64_t>(amount), total);
  });
}

void RQHTTPRequest::takeUploadBufferSize() {
  // The first amount the stream reports is its send buffer filling, not
  // bytes on their way: the size and the bar count only what leaves after.
  if (uploadBufferSize_ != 0 || totalBytesSent_ == 0 || totalBytesSent_ == postLength_) return;
  // The announced size shrinks by the same amount, so that the reported bytes can add up to it:
  // 100000 becomes 67232.
  uploadBufferSize_ = totalBytesSent_;
  if (showAccurateProgress_) incrementUploadSizeBy(-static_cast<std::int64_t>(uploadBufferSize_));
}

void RQHTTPRequest::updateDownloadProgress() {
  if (!responseHeaders() || needsRedirect_) return;
  if (contentLength_ == 0 && !complete_) return;
  // A resumed download counts the part it already had: 400 bytes kept and 100 read of a remaining
  // 600 give 500 of 1000.
  std::uint64_t readSoFar = totalBytesRead_ + partialDownloadSize_;
  std::int64_t amount = 1;
  if (showAccurateProgress_ && contentLength_ > 0) {
    amount = static_cast<std::int64_t>(readSoFar) - static_cast<std::int64_t>(lastBytesRead_);
    if (amount == 0) return;
  } else {
    updatedProgress_ = true;
  }
  auto self = this->self<RQHTTPRequest>();
  if (didReceiveBytes().isAnsweredBy(queue().get())) {
    performOnMainThreadWaitingWhenThere(
        [self, amount] { didReceiveBytes().performOn(self->queue().get(), self.get(), amount); });
  }
  performSelectorOnTarget(didReceiveBytes(), &downloadProgressDelegate_, self, this, amount);
  std::uint64_t total = contentLength_ + partialDownloadSize_;
  updateProgressIndicator(&downloadProgressDelegate_, readSoFar, total, self);
  performOnMainThreadWaitingWhenThere([self, amount, total] {
    if (auto block = self->bytesReceivedBlock()) block(static_cast<std::uint64_t>(amount), total);
  });
  // Kept in the same terms as readSoFar, earlier part included, and stored only after the amount
  // was taken from the old value, so the next report counts just the new bytes.
  lastBytesRead_ = readSoFar;
}

// The amount is a change and may be negative: takeUploadBufferSize withdraws bytes,
// resetProgressForNewAttempt gives them back.
void RQHTTPRequest::incrementUploadSizeBy(std::int64_t amount) {
  auto self = this->self<RQHTTPRequest>();
  if (incrementUploadSize().isAnsweredBy(queue().get())) {
    performOnMainThreadWaitingWhenThere(
        [self, amount] { incrementUploadSize().performOn(self->queue().get(), self.get(), amount); });
  }
  performSelectorOnTarget(incrementUploadSize(), &uploadProgressDelegate_, self, this, amount);
  performOnMainThreadWaitingWhenThere([self, amount] {
    if (auto block = self->uploadSizeIncrementedBlock()) block(amount);
  });
}

void RQHTTPRequest::incrementDownloadSizeBy(std::int64_t amount) {
  auto self = this->self<RQHTTPRequest>();
  if (incrementDownloadSize().isAnsweredBy(queue().get())) {
    performOnMainThreadWaitingWhenThere(
        [self, amount] { incrementDownloadSize().performOn(self->queue().get(), self.get(), amount); });
  }
  performSelectorOnTarget(incrementDownloadSize(), &downloadProgressDelegate_, self, this, amount);
  performOnMainThreadWaitingWhenThere([self, amount] {
    if (auto block = self->downloadSizeIncrementedBlock()) block(amount);
  });
}

// Sends a negative amount through the same selector as ordinary reports, so that sums return to
// zero. It reads the last attempt's counts and so must run before they are cleared.
void RQHTTPRequest::removeUploadProgressSoFar() {
  auto self = this->self<RQHTTPRequest>();
  // What the reports counted: the bytes sent after the first buffer.
  std::int64_t amount = -static_cast<std::int64_t>(totalBytesSent_ - uploadBufferSize_);
  if (didSendBytes().isAnsweredBy(queue().get())) {
    performOnMainThreadWaitingWhenThere([self, amount] { didSendBytes().performOn(self->queue().get(), self.get(), amount); });
  }
  performSelectorOnTarget(didSendBytes(), &uploadProgressDelegate_, self, this, amount);
  updateProgressIndicator(&uploadProgressDelegate_, 0, postLength_, self);
  std::uint64_t total = postLength_;
  performOnMainThreadWaitingWhenThere([self, amount, total] {
    if (auto block = self->bytesSentBlock()) block(static_cast<std::uint64_t>(amount), total);
  });
}

// --- sizing ---

void RQHTTPRequest::resetProgressForNewAttempt() {
  if (mainRequest_) return;
  // Another attempt sends the body again: what the last one reported goes
  // back, and the upload size stays what the request announced first, so
  // that receivers summing sizes do not count the body once per attempt.
  if (totalBytesSent_ > 0) removeUploadProgressSoFar();
  // Gives back what takeUploadBufferSize withdrew: 67232 + 32768 is 100000 again. This too has to
  // precede the zeroing below.
  if (uploadBufferSize_ > 0 && showAccurateProgress_) incrementUploadSizeBy(static_cast<std::int64_t>(uploadBufferSize_));
  totalBytesSent_ = 0;
  uploadBufferSize_ = 0;
  auto self = this->self<RQHTTPRequest>();
  if (shouldResetUploadProgress_) {
    if (!uploadSizeAnnounced_) {
      incrementUploadSizeBy(showAccurateProgress_ ? static_cast<std::int64_t>(postLength_) : 1);
      uploadSizeAnnounced_ = true;
    }
    updateProgressIndicator(&uploadProgressDelegate_, 0, 1, self);
  }
  // A resumed download keeps its bar, since the part it already had still counts.
  if (shouldResetDownloadProgress_ && partialDownloadSize_ == 0) {
    updateProgressIndicator(&downloadProgressDelegate_, 0, 1, self);
  }
}

// A gzip stream without content is 20 bytes long: 10 of header, 2 of empty deflate data, 8 of
// trailer. Such a length can come from compressing an empty body, so it says nothing about the
// real download.
bool RQHTTPRequest::announcesCompressedSizingLength(std::uint64_t length) const {
  constexpr std::uint64_t kEmptyGzipBodyLength = 20;
  return mainRequest_ && allowCompressedResponse_ && length == kEmptyGzipBodyLength && showAccurateProgress_ &&
         shouldResetDownloadProgress_;
}

void RQHTTPRequest::sizeDownloadFromHeader(bool lengthAnnounced) {
  if (needsRedirect_ || !showAccurateProgress_ || !shouldResetDownloadProgress_) return;
  // Figures and reports are the main request's when there is one, so its contentLength_ must be
  // set before this call.
  RQHTTPRequest* sized = mainRequest_ ? mainRequest_ : this;
  if (lengthAnnounced) {
    sized->incrementDownloadSizeBy(static_cast<std::int64_t>(sized->contentLength_ + sized->partialDownloadSize_));
  } else {
    // Without a length there is nothing to measure bytes against: one unit
    // when the request completes.
    sized->showAccurateProgress_ = false;
    // Matches the amount of 1 that updateDownloadProgress reports once accurate mode is off.
    sized->incrementDownloadSizeBy(1);
  }
}
