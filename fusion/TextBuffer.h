// The settings text as it is written, straight into its room: the module's
// is the movable global block the clipboard takes at the end (so the text is
// written once and never copied whole), the Lottie way's plain memory it
// hands on piece by piece. This unit owns how the text grows: the growth
// step, the room estimates of the format's blocks, the guess at the whole
// length and the ceiling; a room only gives the memory.
#ifndef TARNWICK_FUSION_TEXT_BUFFER_H
#define TARNWICK_FUSION_TEXT_BUFFER_H

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarnwick {

// No paste target takes more: an export that would pass it is refused as
// memory running out.
constexpr std::size_t kTextCeiling = std::size_t{1} << 30;

// Upper bounds of the text one block of the format adds, for reserving ahead.
constexpr std::size_t kToolTextEstimate = 1200;
constexpr std::size_t kKeyframeTextEstimate = 256;
constexpr std::size_t kPointLineEstimate = 120;

// Where a text's characters are kept: memory a text asks to grow (never to
// shrink) as it is written.
class TextRoom {
 public:
  virtual ~TextRoom() = default;
  // Room for `capacity` characters and a NUL after them, the characters
  // written so far kept; where they now are (the room may move). Throws
  // std::bad_alloc when the memory cannot be had, the room then as it was
  // though perhaps at another place (asked again, it tells).
  virtual char* Resize(std::size_t capacity) = 0;
};

// Plain memory of the process's own, freed with the room.
class HeapRoom final : public TextRoom {
 public:
  HeapRoom() = default;
  ~HeapRoom() override;
  HeapRoom(const HeapRoom&) = delete;
  HeapRoom& operator=(const HeapRoom&) = delete;
  char* Resize(std::size_t capacity) override;

 private:
  char* chars_ = nullptr;
};

class TextBuffer {
 public:
  // A text that would pass `limit` characters is refused as memory running
  // out, before anything beyond the limit is reserved. Kept in `room`, which
  // must outlive the text, or in plain memory of its own.
  explicit TextBuffer(std::size_t limit = kTextCeiling) noexcept : TextBuffer(ownRoom_, limit) {}
  TextBuffer(TextRoom& room, std::size_t limit) noexcept
      : room_(room), limit_(limit < kMaxCapacity ? limit : kMaxCapacity) {}
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

  std::string_view View() const noexcept { return {chars_, size_}; }
  std::size_t size() const noexcept { return size_; }
  std::size_t capacity() const noexcept { return capacity_; }
  std::size_t spare() const noexcept { return capacity_ - size_; }
  std::size_t limit() const noexcept { return limit_; }

  // Room for exactly capacity characters, the text kept; never shrinks.
  // Throws std::bad_alloc when the room cannot grow or the capacity is
  // beyond the limit, and what else the room throws.
  void Reserve(std::size_t capacity);
  // Requests beyond this are refused before the system sees them.
  static constexpr std::size_t kMaxCapacity = PTRDIFF_MAX / 2;

  // Makes room for extra more characters, or throws std::bad_alloc when they
  // would take the text past its limit. When the text must grow it grows by
  // half again, or straight to expectedLength, the caller's guess at the
  // whole text's length, when that is more; a guess the system cannot meet,
  // or past the limit, falls back to the plain growth. Growth never reserves
  // past the limit, and reserves no more than the text and its next step.
  void EnsureRoom(std::size_t extra, std::size_t expectedLength = 0);
  // EnsureRoom for an estimate of what is coming, which may overstate it:
  // room up to the limit at most, so an estimate alone never refuses the text.
  void ReserveAhead(std::size_t extra, std::size_t expectedLength = 0);

  // Appends the characters, growing as EnsureRoom does when they do not fit.
  void Append(const char* chars, std::size_t count);
  // Where the next characters go, and taking in count characters written
  // there; count must be within spare().
  char* end() noexcept { return chars_ + size_; }
  void Extend(std::size_t count) noexcept { size_ += count; }
  // Forgets the characters written, keeping the block and its room: for a
  // writer that hands its text on piece by piece.
  void Clear() noexcept { size_ = 0; }

  // Ends the text with its NUL (the room always has one more character)
  // and lets the room go: from then on it is its owner's to hand over, and
  // this text is empty.
  void Release() noexcept;

 private:
  // The room resized to capacity characters and the NUL after them.
  void Resize(std::size_t capacity);

  HeapRoom ownRoom_;
  TextRoom& room_;
  char* chars_ = nullptr;  // the room's characters, once it has any
  std::size_t limit_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// A guess at the whole text's length when a keyframe needs more room: the
// mask's keyframes still to come look like this one, and the collection's
// later items like this whole mask, counted at most eight times what is
// written.
std::size_t ExpectedTextLength(std::size_t written, std::size_t keyframeText, int32_t keyframesLeft,
                               int32_t keyframeCount, uint32_t laterItems);

}  // namespace tarnwick

#endif
