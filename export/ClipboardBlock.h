// The module's room for the settings text: the movable global block the
// clipboard takes, grown in place as the text is written, so the text is
// written once and handed over without a copy.
#ifndef TARNWICK_EXPORT_CLIPBOARD_BLOCK_H
#define TARNWICK_EXPORT_CLIPBOARD_BLOCK_H

#include <cstddef>
#include <exception>

#include "fusion/TextBuffer.h"
#include "platform/Win32.h"

namespace tarnwick {

// The system gave a block but no pointer to its bytes.
struct TextBlockUnavailable : std::exception {};

class ClipboardBlock final : public TextRoom {
 public:
  ClipboardBlock() = default;
  // Frees the block unless it was handed over.
  ~ClipboardBlock() override;
  ClipboardBlock(const ClipboardBlock&) = delete;
  ClipboardBlock& operator=(const ClipboardBlock&) = delete;

  // Throws std::bad_alloc when the system grants no block (the block, if
  // any, still this room's), TextBlockUnavailable when it cannot be locked.
  char* Resize(std::size_t capacity) override;

  // Ends `text` (kept in this room) with its NUL, shrinks the block to the
  // text and the NUL, unlocks it and gives it up: from then on it is the
  // caller's, and the text is empty. Throws as Resize does, the block then
  // still this room's.
  HGLOBAL HandOver(TextBuffer& text);

 private:
  // Unlocks and frees the block, if there is one.
  void Free() noexcept;

  HGLOBAL block_ = nullptr;
  char* chars_ = nullptr;  // the block's bytes while it is locked
};

}  // namespace tarnwick

#endif
