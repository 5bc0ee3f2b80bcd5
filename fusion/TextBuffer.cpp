#include "fusion/TextBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tarnwick {

namespace {

// a * b, or the largest size_t when that overflows.
std::size_t SaturatingProduct(std::size_t a, std::size_t b) {
  if (a != 0 && b > SIZE_MAX / a) {
    return SIZE_MAX;
  }
  return a * b;
}

std::size_t SaturatingSum(std::size_t a, std::size_t b) {
  return b > SIZE_MAX - a ? SIZE_MAX : a + b;
}

// Later collection items count for at most this many times what is written.
constexpr std::size_t kLaterItemsPerWritten = 8;

}  // namespace

HeapRoom::~HeapRoom() {
  std::free(chars_);
}

char* HeapRoom::Resize(std::size_t capacity) {
  void* resized = std::realloc(chars_, capacity + 1);
  if (resized == nullptr) throw std::bad_alloc();
  chars_ = static_cast<char*>(resized);
  return chars_;
}

void TextBuffer::Resize(std::size_t capacity) {
  // Until the room answers, the characters' place is unknown: a room that
  // fails may have moved them.
  chars_ = nullptr;
  chars_ = room_.Resize(capacity);
  capacity_ = capacity;
}

void TextBuffer::Reserve(std::size_t capacity) {
  if (chars_ != nullptr && capacity <= capacity_) {
    return;
  }
  if (capacity > limit_) {
    throw std::bad_alloc();
  }
  Resize(capacity);
}

void TextBuffer::EnsureRoom(std::size_t extra, std::size_t expectedLength) {
  if (chars_ != nullptr && extra <= spare()) {
    return;
  }
  if (extra > limit_ - size_) {
    throw std::bad_alloc();
  }
  const std::size_t needed = size_ + extra;
  const std::size_t plain = std::min(limit_, std::max(needed, capacity_ + capacity_ / 2));
  // A guess past the limit is no guess: the text would be refused first.
  if (expectedLength > plain && expectedLength <= limit_) {
    try {
      Reserve(expectedLength);
      return;
    } catch (const std::bad_alloc&) {
      // Only a guess: the plain growth below may still fit.
    }
  }
  Reserve(plain);
}

void TextBuffer::ReserveAhead(std::size_t extra, std::size_t expectedLength) {
  EnsureRoom(std::min(extra, limit_ - size_), expectedLength);
}

void TextBuffer::Append(const char* chars, std::size_t count) {
  EnsureRoom(count);
  std::memcpy(end(), chars, count);
  size_ += count;
}

void TextBuffer::Release() noexcept {
  if (chars_ != nullptr) chars_[size_] = '\0';
  chars_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}

// Why the later items are capped at eight times what is written: masks alike
// (the common export) reach the whole text at the second mask, after one
// growth of the first mask alone. A few big masks followed by many small ones
// would make an uncapped guess reserve the big size for every small one;
// capped, a wrong guess reserves at most eight times the text written so
// far, memory that is reserved but never touched.
std::size_t ExpectedTextLength(std::size_t written, std::size_t keyframeText, int32_t keyframesLeft,
                               int32_t keyframeCount, uint32_t laterItems) {
  const std::size_t restOfMask =
      SaturatingProduct(static_cast<std::size_t>(keyframesLeft), keyframeText);
  const std::size_t laterMasks = SaturatingProduct(
      SaturatingProduct(laterItems, static_cast<std::size_t>(keyframeCount)), keyframeText);
  return SaturatingSum(SaturatingSum(written, restOfMask),
                       std::min(laterMasks, SaturatingProduct(written, kLaterItemsPerWritten)));
}

}  // namespace tarnwick
