// The writer against the real Win32 clipboard (run under Wine).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "export/ClipboardBlock.h"
#include "export/ClipboardWriter.h"
#include "fusion/TextBuffer.h"

namespace tarnwick {
namespace {

// The text written into its block, as the export writes it, and handed over.
bool WriteToClipboard(std::string_view text) {
  // The whole text goes into the buffer in one append, capped at kTextCeiling, and the block is
  // handed to the writer; the result is the writer's success flag.
  ClipboardBlock block;
  TextBuffer buffer(block, kTextCeiling);
  buffer.Append(text.data(), text.size());
  return ClipboardWriter(GetDesktopWindow(), block.HandOver(buffer));
}

// Copies the clipboard's CF_TEXT up to its first NUL and records the block size. It returns false
// when the clipboard cannot be opened, holds no text, or its block cannot be locked. Every
// successful open is closed again.
bool ReadText(std::string& text, SIZE_T& blockSize) {
  if (!OpenClipboard(nullptr)) return false;
  HANDLE data = GetClipboardData(CF_TEXT);
  bool found = false;
  if (data != nullptr) {
    const char* bytes = static_cast<const char*>(GlobalLock(data));
    if (bytes != nullptr) {
      text = bytes;
      blockSize = GlobalSize(data);
      GlobalUnlock(data);
      found = true;
    }
  }
  CloseClipboard();
  return found;
}

// Holds the clipboard open from another thread for a while.
class Holder {
 public:
  // The thread opens the clipboard, raises ready_, keeps it for the given time, then closes it.
  // The constructor spins until ready_, so the test goes on only after the open was attempted, and
  // opened() tells whether it worked.
  explicit Holder(DWORD milliseconds) {
    thread_ = std::thread([this, milliseconds] {
      opened_ = OpenClipboard(nullptr) != 0;
      ready_ = true;
      Sleep(milliseconds);
      if (opened_) CloseClipboard();
    });
    while (!ready_) Sleep(1);
  }
  // Joining here makes the end of a Holder's scope wait until the clipboard has been let go.
  ~Holder() { thread_.join(); }
  bool opened() const { return opened_; }

 private:
  std::thread thread_;
  std::atomic<bool> ready_{false};
  std::atomic<bool> opened_{false};
};

TEST(ClipboardWriterWin32, TextArrivesAsCfTextWithOneNul) {
  const std::string text = "{\r\n\tTools = ordered() {\r\n\t},\r\n}\r\n";
  ASSERT_TRUE(WriteToClipboard(text));
  std::string got;
  SIZE_T size = 0;
  ASSERT_TRUE(ReadText(got, size));
  EXPECT_EQ(got, text);
  EXPECT_GE(size, text.size() + 1);  // the system may round a block up
}

TEST(ClipboardWriterWin32, GivesUpWhileHeldAndKeepsOldContent) {
  ASSERT_TRUE(WriteToClipboard("old"));
  {
    // A full second held, during which the writer must give up and leave "old" in place.
    Holder holder(1000);
    ASSERT_TRUE(holder.opened());
    EXPECT_FALSE(WriteToClipboard("new"));
  }
  std::string got;
  SIZE_T size = 0;
  ASSERT_TRUE(ReadText(got, size));
  EXPECT_EQ(got, "old");
}

TEST(ClipboardWriterWin32, WaitsForAHolderThatLetsGo) {
  {
    // A 30 ms hold that the writer is expected to outlast by retrying.
    Holder holder(30);
    ASSERT_TRUE(holder.opened());
    EXPECT_TRUE(WriteToClipboard("waited"));
  }
  std::string got;
  SIZE_T size = 0;
  ASSERT_TRUE(ReadText(got, size));
  EXPECT_EQ(got, "waited");
}

}  // namespace
}  // namespace tarnwick
