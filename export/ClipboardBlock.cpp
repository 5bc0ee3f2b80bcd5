#include "export/ClipboardBlock.h"

#include <new>

namespace tarnwick {

ClipboardBlock::~ClipboardBlock() {
  Free();
}

void ClipboardBlock::Free() noexcept {
  if (block_ == nullptr) {
    return;
  }
  if (chars_ != nullptr) {
    GlobalUnlock(block_);
    chars_ = nullptr;
  }
  GlobalFree(block_);
  block_ = nullptr;
}

char* ClipboardBlock::Resize(std::size_t capacity) {
  // A movable block is resized unlocked; it may move, its text kept. When it
  // cannot be had or resized, the block (if any) stays this room's to free.
  if (chars_ != nullptr) {
    GlobalUnlock(block_);
    chars_ = nullptr;
  }
  const std::size_t bytes = capacity + 1;  // the NUL the clipboard's text ends with
  HGLOBAL resized = block_ == nullptr ? GlobalAlloc(GMEM_MOVEABLE, bytes)
                                      : GlobalReAlloc(block_, bytes, GMEM_MOVEABLE);
  if (resized == nullptr) {
    throw std::bad_alloc();
  }
  block_ = resized;
  chars_ = static_cast<char*>(GlobalLock(block_));
  if (chars_ == nullptr) {
    throw TextBlockUnavailable();
  }
  return chars_;
}

HGLOBAL ClipboardBlock::HandOver(TextBuffer& text) {
  text.Reserve(text.size());  // an empty text still gets its block
  const std::size_t size = text.size();
  const bool spare = text.capacity() != size;
  text.Release();
  GlobalUnlock(block_);
  chars_ = nullptr;
  if (spare) {
    HGLOBAL shrunk = GlobalReAlloc(block_, size + 1, GMEM_MOVEABLE);
    if (shrunk == nullptr) {
      throw std::bad_alloc();  // the block, unlocked, is still this room's to free
    }
    block_ = shrunk;
  }
  HGLOBAL block = block_;
  block_ = nullptr;
  return block;
}

}  // namespace tarnwick
