/*
 * Builds one export's settings text in a TextBuffer that refuses to pass a character ceiling. The
 * caller drives the calls in order: BeginMask, then for each entry BeginKeyframe or
 * BeginKeyframeOnFrame, a Point per vertex and EndKeyframe, then EndMask, and Finish after at
 * least one mask. The document head is written only when the first mask begins, and Finish writes
 * the tail for the chosen tool and hands over the block. Within a mask, previousFrame_ keeps each
 * keyframe's frame strictly after the last one.
 */
#include "export/ExportWriter.h"

#include <cstdint>

namespace tarnwick {

namespace {

// Frame number of a keyframe: each time value divided by 1000 on its own,
// truncated toward zero. Neither quotient exceeds 2147483 in magnitude, so the
// sum cannot overflow.
int32_t FrameNumber(const HostTime& inPoint, const HostTime& keyframeTime) {
  // Dividing each value separately can differ from dividing their sum. For example, 1500 and 1500
  // give 1 + 1 = 2, not 3000 / 1000 = 3.
  return inPoint.value / 1000 + keyframeTime.value / 1000;
}

}  // namespace

// For example, frames 10, 10, 9 come out as 10, 11, 12. The second is not after 10, so it takes
// 11, and the third is not after 11, so it takes 12.
int32_t DistinctFrameNumber(int32_t frame, int32_t previousFrame) {
  if (frame > previousFrame) {
    return frame;
  }
  // The check stops previousFrame + 1 from overflowing int32_t.
  return previousFrame == INT32_MAX ? INT32_MAX : previousFrame + 1;
}

ExportWriter::ExportWriter(const Selection& selection, std::size_t ceiling, MaskTool tool)
    : text_(ceiling),
      ceiling_(ceiling),
      tool_(tool),
      itemCount_(selection.itemCount),
      width_(selection.width),
      height_(selection.height) {}

void ExportWriter::BeginMask(uint32_t index, const SelectedMask& mask, const MaskInputs& inputs) {
  // This assumes index is below itemCount_. For example, with 5 items, mask index 1 leaves 3 later
  // items.
  laterItems_ = itemCount_ - index - 1;
  entryCount_ = mask.entryCount;
  inPoint_ = mask.inPoint;
  text_.ReserveAhead(kToolTextEstimate);
  // The first mask's index and own name are kept for the Polygon document tail written by Finish.
  if (!wroteMask_) {
    AppendDocumentHead(text_);  // the text's block is made only for a mask
    wroteMask_ = true;
    firstMask_ = index;
    firstName_ = inputs.name;
  }
  if (inputs.levelKeys != nullptr) AppendLevelSpline(text_, tool_, index, inputs);
  // Each Polygon keyframe head written for this mask needs to know whether the outline is closed.
  closed_ = inputs.closed;
  if (tool_ == MaskTool::kPolygon) {
    AppendPolygonToolHead(text_, index, width_, height_, inputs);
  } else {
    AppendToolHead(text_, index, width_, height_, inputs);
  }
}

void ExportWriter::BeginKeyframe(int32_t entry, const KeyframeEntry& keyframe) {
  BeginKeyframeOnFrame(entry, FrameNumber(inPoint_, keyframe.time), keyframe);
}

void ExportWriter::BeginKeyframeOnFrame(int32_t entry, int32_t frame, const KeyframeEntry& keyframe,
                                        const PolygonKeyHandles& handles) {
  // Entry 0 takes its frame unchanged, which restarts the chain for each mask. Later entries are
  // pushed past the previous entry's frame.
  previousFrame_ = entry == 0 ? frame : DistinctFrameNumber(frame, previousFrame_);
  if (tool_ == MaskTool::kPolygon) {
    AppendPolygonKeyframeHead(text_, previousFrame_, entry, handles, closed_);
  } else {
    AppendKeyframeHead(text_, previousFrame_, entry);
  }
  // The reserve is made only for entries with vertices. For example, 4 segments reserve 4 *
  // kPointLineEstimate + kKeyframeTextEstimate, passed with the entries left in this mask and the
  // later items.
  if (keyframe.segmentCount > 0) {
    const std::size_t keyframeText =
        static_cast<std::size_t>(keyframe.segmentCount) * kPointLineEstimate +
        kKeyframeTextEstimate;
    text_.ReserveAhead(keyframeText,
                       ExpectedTextLength(text_.size(), keyframeText, entryCount_ - entry,
                                          entryCount_, laterItems_));
  }
  // This placement is what each following Point call converts its vertex with.
  anchor_ = keyframe.anchor;
  position_ = keyframe.position;
  toWorld_ = keyframe.toWorld;
}

void ExportWriter::EndKeyframe(int32_t entry) {
  if (tool_ == MaskTool::kPolygon) {
    AppendPolygonKeyframeTail(text_, entry == entryCount_ - 1);
  } else {
    AppendKeyframeTail(text_, entry == entryCount_ - 1);
  }
}

void ExportWriter::EndMask(uint32_t index) {
  // The index is widened to 64 bits so that index + 1 cannot wrap at UINT32_MAX. The last tool is
  // the one on the final collection item.
  AppendToolTail(text_, static_cast<uint64_t>(index) + 1 >= itemCount_);
}

HGLOBAL ExportWriter::Finish() {
  if (tool_ == MaskTool::kPolygon) {
    // The Polygon tail needs the first mask's index and name recorded in BeginMask.
    AppendPolygonDocumentTail(text_, firstMask_, firstName_);
  } else {
    AppendDocumentTail(text_);
  }
  return text_.HandOver();
}

}  // namespace tarnwick
