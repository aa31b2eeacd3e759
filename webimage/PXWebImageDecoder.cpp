/*
 * Makes decoded copies of images on an operation queue and hands them back on the main thread.
 * decodeImage packs the image, the delegate and the user info into one shared record,
 * decodeImageWithInfo makes the copy, and notifyDelegateOnMainThreadWithInfo calls the delegate.
 * The record is moved from step to step, so its last reference ends with the main-thread block.
 */
#include "webimage/PXWebImageDecoder.h"

#include "platform/foundation/PerformRequests.h"

PXWebImageDecoder::PXWebImageDecoder() : imageDecodingQueue_(std::make_shared<NSOperationQueue>()) {}

std::shared_ptr<PXWebImageDecoder> PXWebImageDecoder::sharedImageDecoder() {
  static auto* decoder = new std::shared_ptr<PXWebImageDecoder>(std::make_shared<PXWebImageDecoder>());
  return *decoder;
}

void PXWebImageDecoder::decodeImage(UIImagePtr image, std::shared_ptr<PXWebImageDecoderDelegate> delegate,
                                    std::shared_ptr<NSDictionary> userInfo) {
  auto decodeInfo = std::make_shared<const DecodeInfo>(DecodeInfo{std::move(image), std::move(delegate),
                                                                  std::move(userInfo)});
  // The operation holds the decoder as well, so that an answer never reaches
  // a decoder that has gone.
  auto decoder = self<PXWebImageDecoder>();
  // The block is mutable so that it can move its captured record out; a const capture would be
  // copied, leaving a reference behind with the queue.
  imageDecodingQueue_->addOperationWithBlock(
      [decoder, decodeInfo]() mutable { decoder->decodeImageWithInfo(std::move(decodeInfo)); });
}

void PXWebImageDecoder::decodeImageWithInfo(std::shared_ptr<const DecodeInfo> decodeInfo) {
  UIImagePtr decoded = UIImage::decodedImageWithImage(decodeInfo->image);
  UIImagePtr decompressedImage = decoded ? decoded : decodeInfo->image;
  auto decoder = self<PXWebImageDecoder>();
  performOnMainThread(
      [decoder, decompressedImage, decodeInfo = std::move(decodeInfo)] {
        decoder->notifyDelegateOnMainThreadWithInfo(decompressedImage, *decodeInfo);
      },
      false);
}

void PXWebImageDecoder::notifyDelegateOnMainThreadWithInfo(const UIImagePtr& decompressedImage,
                                                           const DecodeInfo& decodeInfo) {
  // Without a delegate the decode has still run, and its result is dropped here.
  if (decodeInfo.delegate) {
    decodeInfo.delegate->imageDecoderDidFinishDecodingImage(this, decompressedImage, decodeInfo.userInfo);
  }
}
