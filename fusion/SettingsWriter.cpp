/*
 * Writes the settings text for a collection, mask by mask, in a fixed call order: BeginMask, then
 * per key BeginKeyframe, Point for each point, EndKeyframe, then EndMask, and Finish at the end.
 * Each Begin call stores state for the calls after it: the key count, the later items, whether the
 * mask is closed, the previous key's frame and the point placement.
 */
#include "fusion/SettingsWriter.h"

#include <cstdint>

namespace tarnwick {

int32_t DistinctFrameNumber(int32_t frame, int32_t previousFrame) {
  if (frame > previousFrame) {
    return frame;
  }
  // Frame 5 after 5 becomes 6; after INT32_MAX it stays INT32_MAX, so the +1 never overflows.
  return previousFrame == INT32_MAX ? INT32_MAX : previousFrame + 1;
}

SettingsWriter::SettingsWriter(TextRoom& room, uint32_t itemCount, int32_t width, int32_t height,
                               std::size_t ceiling, MaskTool tool)
    : text_(room, ceiling),
      ceiling_(ceiling),
      tool_(tool),
      itemCount_(itemCount),
      width_(width),
      height_(height) {}

void SettingsWriter::BeginMask(uint32_t index, int32_t entryCount, const MaskInputs& inputs) {
  // With 4 items and index 1, two items follow; the text-length guess uses this.
  laterItems_ = itemCount_ - index - 1;
  entryCount_ = entryCount;
  text_.ReserveAhead(kToolTextEstimate);
  // The document head goes in only before the first mask. That mask's index and name are kept for
  // the Polygon document tail.
  if (!wroteMask_) {
    AppendDocumentHead(text_);  // the text's block is made only for a mask
    wroteMask_ = true;
    firstMask_ = index;
    firstName_ = inputs.name;
  }
  if (inputs.levelKeys != nullptr) AppendLevelSpline(text_, tool_, index, inputs);
  closed_ = inputs.closed;
  if (tool_ == MaskTool::kPolygon) {
    AppendPolygonToolHead(text_, index, width_, height_, inputs);
  } else {
    AppendToolHead(text_, index, width_, height_, inputs);
  }
}

void SettingsWriter::BeginKeyframe(int32_t entry, int32_t frame, int32_t segmentCount,
                                   const KeyPlacement& placement,
                                   const PolygonKeyHandles& handles) {
  // The first key keeps its frame, so frames 10, 10, 9 become 10, 11, 12.
  previousFrame_ = entry == 0 ? frame : DistinctFrameNumber(frame, previousFrame_);
  if (tool_ == MaskTool::kPolygon) {
    AppendPolygonKeyframeHead(text_, previousFrame_, entry, handles, closed_);
  } else {
    AppendKeyframeHead(text_, previousFrame_, entry);
  }
  if (segmentCount > 0) {
    // With 10 points this is 10*120+256 = 1456 characters.
    const std::size_t keyframeText =
        static_cast<std::size_t>(segmentCount) * kPointLineEstimate + kKeyframeTextEstimate;
    text_.ReserveAhead(keyframeText,
                       ExpectedTextLength(text_.size(), keyframeText, entryCount_ - entry,
                                          entryCount_, laterItems_));
  }
  placement_ = placement;
}

void SettingsWriter::EndKeyframe(int32_t entry) {
  if (tool_ == MaskTool::kPolygon) {
    AppendPolygonKeyframeTail(text_, entry == entryCount_ - 1);
  } else {
    AppendKeyframeTail(text_, entry == entryCount_ - 1);
  }
}

void SettingsWriter::EndMask(uint32_t index) {
  // The 64-bit sum keeps index UINT32_MAX from wrapping to 0.
  AppendToolTail(text_, static_cast<uint64_t>(index) + 1 >= itemCount_);
}

void SettingsWriter::Finish() {
  if (tool_ == MaskTool::kPolygon) {
    AppendPolygonDocumentTail(text_, firstMask_, firstName_);
  } else {
    AppendDocumentTail(text_);
  }
}

}  // namespace tarnwick
