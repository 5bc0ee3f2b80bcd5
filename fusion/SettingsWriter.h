// Writes the Fusion settings text tool by tool, key by key, point by point,
// into a room of the caller's: the module's clipboard block, or plain memory
// the Lottie way hands on as it goes. It knows nothing of where the masks
// come from.
#ifndef TARNWICK_FUSION_SETTINGS_WRITER_H
#define TARNWICK_FUSION_SETTINGS_WRITER_H

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include "fusion/SettingsText.h"
#include "fusion/TextBuffer.h"
#include "fusion/VertexConversion.h"
#include "geometry/Geometry.h"

namespace tarnwick {

// Fusion keys a polyline's keyframes by frame number, so two keyframes on one
// frame would leave only one after the paste. A keyframe whose frame is not
// after the previous keyframe's takes the frame after it, held at the largest
// number the text can print.
int32_t DistinctFrameNumber(int32_t frame, int32_t previousFrame);

// Where a key's points are placed: the layer's anchor point and position and
// its matrix to the composition, as the host gives them.
struct KeyPlacement {
  Point2 anchor{0.0, 0.0};
  Point2 position{0.0, 0.0};
  Matrix4 toWorld{};
};

class SettingsWriter {
 public:
  // A text of `itemCount` collection items (masks or not: each counts for
  // tool numbers and separators) for a composition of width x height, kept in
  // `room`, which must outlive the writer. The text refuses to pass `ceiling`
  // characters (std::bad_alloc); each mask is written in `tool`, the module's
  // B-spline tool unless asked.
  SettingsWriter(TextRoom& room, uint32_t itemCount, int32_t width, int32_t height,
                 std::size_t ceiling = kTextCeiling, MaskTool tool = MaskTool::kBSpline);

  // Item `index` is a mask of `entryCount` keys.
  void BeginMask(uint32_t index, int32_t entryCount, const MaskInputs& inputs = MaskInputs{});
  // Key `entry` on `frame`, of `segmentCount` points placed by `placement`; a
  // frame not after the previous key's is moved to the frame after it. A
  // Polygon tool's key is written with the handles given.
  void BeginKeyframe(int32_t entry, int32_t frame, int32_t segmentCount,
                     const KeyPlacement& placement,
                     const PolygonKeyHandles& handles = PolygonKeyHandles{});
  void Point(const PathVertex& vertex, bool lastOfKeyframe) {
    AppendPointLine(
        text_,
        ConvertVertex(vertex, placement_.anchor, placement_.position, placement_.toWorld,
                      static_cast<double>(width_), static_cast<double>(height_)),
        lastOfKeyframe);
  }
  void EndKeyframe(int32_t entry);
  void EndMask(uint32_t index);
  // Hands what is written so far to `take` (a std::string_view) and starts
  // the text afresh in the same room, for a caller that streams the text
  // rather than taking it whole; the ceiling still holds for all of it
  // (std::bad_alloc past it).
  template <typename Take>
  void Drain(Take take) {
    drained_ += text_.size();
    if (drained_ > ceiling_) throw std::bad_alloc();
    take(text_.View());
    text_.Clear();
  }
  // Whether any mask's tool was begun.
  bool WroteMask() const { return wroteMask_; }
  // Ends the text with its document tail, after at least one mask.
  void Finish();
  // The text, in the caller's room: for the module to hand its block over.
  TextBuffer& text() { return text_; }

 private:
  TextBuffer text_;
  std::size_t ceiling_;
  std::size_t drained_ = 0;  // characters handed on by Drain
  MaskTool tool_;
  uint32_t itemCount_;
  int32_t width_;
  int32_t height_;
  uint32_t laterItems_ = 0;  // collection items after the current mask
  int32_t entryCount_ = 0;   // keyframe entries of the current mask
  int32_t previousFrame_ = 0;
  bool wroteMask_ = false;
  bool closed_ = true;
  uint32_t firstMask_ = 0;
  std::string firstName_;  // the first tool's own name, when it has one
  KeyPlacement placement_;
};

}  // namespace tarnwick

#endif
