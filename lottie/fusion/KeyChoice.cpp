#include "lottie/fusion/KeyChoice.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "fusion/SettingsText.h"
#include "fusion/SettingsWriter.h"

namespace tarnwick::lottie {

namespace {

// The least a keyframe entry adds to the text, to refuse a move past the
// ceiling before any of it is computed.
constexpr std::size_t kLeastEntry = 200;
// The most points of one tool's host outlines kept while its keys are
// chosen (6 numbers each); past it they are computed again when asked.
constexpr std::size_t kMostKeptPoints = std::size_t{1} << 21;

int32_t Floor(double frame) {
  return RoundFrame(std::floor(frame));
}

int32_t Ceil(double frame) {
  return RoundFrame(std::ceil(frame));
}

// The host's outline on the whole frames of a range, each computed once
// and kept while it fits in kMostKeptPoints; any other time computed anew.
class HostFrames {
 public:
  HostFrames(const MaskTrack& track, int64_t first, int64_t last) : track_(track), first_(first) {
    const auto frames = static_cast<std::size_t>(std::max<int64_t>(last - first + 1, 0));
    const std::size_t points = std::max<std::size_t>(track.mask().outline.VertexCount(), 1);
    if (frames <= kMostKeptPoints / points) kept_.resize(frames);
  }

  // Valid until the next call.
  const std::vector<NormalisedPoint>& At(int64_t frame) {
    const int64_t slot = frame - first_;
    if (slot < 0 || slot >= static_cast<int64_t>(kept_.size())) {
      track_.At(static_cast<double>(frame), scratch_);
      return scratch_;
    }
    std::vector<NormalisedPoint>& points = kept_[static_cast<std::size_t>(slot)];
    if (points.empty()) track_.At(static_cast<double>(frame), points);
    return points;
  }

  void Outline(double time, std::vector<NormalisedPoint>& points) {
    if (time == std::floor(time) && std::fabs(time) < 9.0e15) {
      points = At(static_cast<int64_t>(time));
    } else {
      track_.At(time, points);
    }
  }

 private:
  const MaskTrack& track_;
  int64_t first_;
  std::vector<std::vector<NormalisedPoint>> kept_;
  std::vector<NormalisedPoint> scratch_;
};

// The composition frames of the outline's keys; none when a time remap
// on the way hides where they fall.
std::optional<std::vector<double>> OutlineTimes(const MaskTrack& track) {
  return track.FramesOf(track.mask().outline.keys());
}

// The host's own keys: one per outline key (or one for a still outline),
// each on the frame after the one before, its outline taken at the key's
// own time.
std::vector<MotionKey> HostKeys(const MaskTrack& track) {
  std::vector<double> times = OutlineTimes(track).value_or(std::vector<double>{});
  if (times.empty()) times.push_back(track.composition().firstFrame);
  std::vector<MotionKey> keys;
  int32_t previous = 0;
  for (std::size_t j = 0; j < times.size(); ++j) {
    const int32_t frame = RoundFrame(times[j]);
    previous = j == 0 ? frame : DistinctFrameNumber(frame, previous);
    MotionKey key;
    key.frame = previous;
    key.time = times[j];
    keys.push_back(key);
  }
  return keys;
}

// A key on every whole frame from the first change to the last, each
// outline taken on its frame.
std::vector<MotionKey> EveryKeys(const MaskTrack& track, std::array<double, 2> span) {
  const int32_t low = Floor(span[0]);
  const int32_t high = Ceil(span[1]);
  const auto frames = static_cast<std::size_t>(int64_t{high} - low + 1);
  if (frames > kTextCeiling / kLeastEntry) {
    throw LottieError("the text would pass the 1 GiB it may hold: " + LayerPlace(track.layer()) +
                      " moves over " + std::to_string(frames) + " frames");
  }
  std::vector<MotionKey> keys(frames);
  for (std::size_t j = 0; j < frames; ++j) {
    keys[j].frame = static_cast<int32_t>(low + static_cast<int64_t>(j));
    keys[j].time = keys[j].frame;
  }
  return keys;
}

// Gives each span between keys its handles: a third of the way for a
// linear move, the timing's own for a curve, none around a step.
void SetHandles(std::vector<MotionKey>& keys, const std::vector<Timing>& spans) {
  for (std::size_t k = 0; k + 1 < keys.size(); ++k) {
    MotionKey& from = keys[k];
    MotionKey& to = keys[k + 1];
    const Timing& timing = k < spans.size() ? spans[k] : Timing{};
    const double a = from.frame;
    const double b = to.frame;
    const auto value = static_cast<double>(k);
    if (timing.step) {
      from.stepOut = true;
      from.linear = false;
    } else if (timing.Linear()) {
      from.right = Handle{a + (b - a) / 3.0, value + 1.0 / 3.0};
      to.left = Handle{b - (b - a) / 3.0, (value + 1.0) - 1.0 / 3.0};
    } else {
      from.right = Handle{a + timing.x1 * (b - a), value + timing.y1};
      to.left = Handle{a + timing.x2 * (b - a), value + timing.y2};
      from.linear = false;
      to.linear = false;
    }
  }
}

}  // namespace

bool UsableTolerance(double pixels) {
  return pixels > 0 && pixels <= 1e6;
}

int32_t RoundFrame(double frame) {
  const double rounded = std::floor(frame + 0.5);
  if (!(rounded >= INT32_MIN && rounded <= INT32_MAX)) {
    throw LottieError("a key at frame " + std::to_string(frame) +
                      ", beyond the frames the text can key");
  }
  return static_cast<int32_t>(rounded);
}

namespace {

// Chooses the keys of the fit over the frames [low, high] the host is
// matched on; see KeyChoice.h.
class Fitter {
 public:
  Fitter(const MaskTrack& track, const KeyRequest& request, HostFrames& host,
         std::array<int64_t, 2> shown)
      : track_(track),
        request_(request),
        host_(host),
        shown_(shown),
        width_(track.composition().width),
        height_(track.composition().height) {}

  // Keys on `frames` (the host's, rising) and whatever more the frames
  // from `low` to `high` need; the spans' timings in `spans`.
  std::vector<int32_t> Fit(std::vector<int32_t> frames, int32_t low, int32_t high,
                           std::vector<Timing>& spans);

 private:
  bool Fits(int32_t a, int32_t b, const Timing& timing);
  bool FitsHeld(int32_t key, int32_t from, int32_t to);
  std::vector<Timing> Curves(int32_t a, int32_t b) const;
  bool Carries(int32_t a, int32_t to, Timing& found);
  int32_t Farthest(int32_t a, int32_t b, Timing& timing);

  const MaskTrack& track_;
  const KeyRequest& request_;
  HostFrames& host_;
  std::array<int64_t, 2> shown_;
  double width_, height_;
  std::vector<NormalisedPoint> from_, to_, mixed_;
};

// Whether Fusion, moving from the host's outline on frame a to its outline
// on frame b by `timing`, stays within the tolerance on every frame shown
// between them.
bool Fitter::Fits(int32_t a, int32_t b, const Timing& timing) {
  const int64_t first = std::max<int64_t>(int64_t{a} + 1, shown_[0]);
  const int64_t last = std::min<int64_t>(int64_t{b} - 1, shown_[1]);
  if (first > last) return true;
  from_ = host_.At(a);
  to_ = host_.At(b);
  for (int64_t frame = first; frame <= last; ++frame) {
    if (!track_.ShownOn(frame)) continue;
    const auto at = static_cast<double>(frame);
    Mix(from_, to_, Fraction(timing, a, b, at), mixed_);
    if (Apart(mixed_, host_.At(frame), width_, height_) > request_.tolerance) return false;
  }
  return true;
}

// Whether the key's outline, held, matches the frames shown from..to.
bool Fitter::FitsHeld(int32_t key, int32_t from, int32_t to) {
  from_ = host_.At(key);
  for (int64_t frame = std::max<int64_t>(from, shown_[0]);
       frame <= std::min<int64_t>(to, shown_[1]); ++frame) {
    if (!track_.ShownOn(frame)) continue;
    if (Apart(from_, host_.At(frame), width_, height_) > request_.tolerance) return false;
  }
  return true;
}

// The part of an ease from key time t0 to t1 that runs from frame a to
// frame b, as a timing of its own: the cubic cut at a and b (de Casteljau)
// and scaled to the unit square. Where a and b are the keys' own frames it
// is the ease itself.
std::optional<Timing> PartOf(const Easing& easing, std::size_t d, double t0, double t1, double a,
                             double b) {
  const auto pick = [d](const std::vector<double>& values) {
    return values[std::min(d, values.size() - 1)];
  };
  const double x1 = std::clamp(pick(easing.outX), 0.0, 1.0);
  const double y1 = pick(easing.outY);
  const double x2 = std::clamp(pick(easing.inX), 0.0, 1.0);
  const double y2 = pick(easing.inY);
  if (a == t0 && b == t1) return Timing{x1, y1, x2, y2, false};
  const double ua = EaseParameter(x1, x2, (a - t0) / (t1 - t0));
  const double ub = EaseParameter(x1, x2, (b - t0) / (t1 - t0));
  // The cut's control points: each end, and a third of the way along its
  // tangent.
  const auto cut = [ua, ub](double c1, double c2) {
    const double third = (ub - ua) / 3.0;
    const double from = EaseCoordinate(c1, c2, ua);
    const double to = EaseCoordinate(c1, c2, ub);
    return std::array<double, 4>{from, from + third * EaseSlope(c1, c2, ua),
                                 to - third * EaseSlope(c1, c2, ub), to};
  };
  const std::array<double, 4> x = cut(x1, x2);
  const std::array<double, 4> y = cut(y1, y2);
  if (!(x[3] > x[0]) || y[3] == y[0]) return std::nullopt;
  return Timing{(x[1] - x[0]) / (x[3] - x[0]), (y[1] - y[0]) / (y[3] - y[0]),
                (x[2] - x[0]) / (x[3] - x[0]), (y[2] - y[0]) / (y[3] - y[0]), false};
}

// The host's own timing curves over frames a to b: the part of each ease
// of the outline or of a placing property whose keys hold a and b between
// them.
std::vector<Timing> Fitter::Curves(int32_t a, int32_t b) const {
  std::vector<Timing> curves;
  const auto take = [&](const std::optional<Timing>& part) {
    if (!part) return;
    Timing timing = *part;
    // Each handle within its keys' frames and values, so Fusion blends
    // only the two keys.
    for (double* value : {&timing.x1, &timing.y1, &timing.x2, &timing.y2}) {
      *value = std::clamp(*value, 0.0, 1.0);
    }
    if (timing.Linear()) return;
    for (const Timing& known : curves) {
      if (known.x1 == timing.x1 && known.y1 == timing.y1 && known.x2 == timing.x2 &&
          known.y2 == timing.y2) {
        return;
      }
    }
    curves.push_back(timing);
  };
  // Each ease on the composition's frames, where they are known.
  const auto ease = [&](const Link& link, const Easing& easing, std::size_t dimensions, double from,
                        double to) {
    const std::optional<double> t0 = track_.OuterTime(link, from);
    const std::optional<double> t1 = track_.OuterTime(link, to);
    if (!t0 || !t1 || !(*t0 <= a && b <= *t1 && *t0 < *t1)) return;
    for (std::size_t d = 0; d < dimensions; ++d) take(PartOf(easing, d, *t0, *t1, a, b));
  };
  const std::vector<ShapeKeyframe>& outline = track_.mask().outline.keys();
  const Link inner = track_.Own();
  for (std::size_t k = 0; k + 1 < outline.size(); ++k) {
    if (!outline[k].hold) ease(inner, outline[k].easing, 1, outline[k].time, outline[k + 1].time);
  }
  for (const Link& link : track_.links()) {
    for (const Property* property : link.layer->transform.Placing()) {
      const std::vector<Keyframe>& keys = property->keys();
      for (std::size_t k = 0; k + 1 < keys.size(); ++k) {
        if (!keys[k].hold) ease(link, keys[k].easing, 3, keys[k].time, keys[k + 1].time);
      }
    }
  }
  return curves;
}

// Whether one timing carries the move from frame a to frame `to`: linear,
// one of the host's curves, or a step; which in `found`.
bool Fitter::Carries(int32_t a, int32_t to, Timing& found) {
  found = Timing{};
  if (Fits(a, to, found)) return true;
  if (!request_.handles) return false;
  for (const Timing& curve : Curves(a, to)) {
    if (Fits(a, to, curve)) {
      found = curve;
      return true;
    }
  }
  found.step = true;
  return Fits(a, to, found);
}

// The farthest frame before b that one timing carries a move from a to,
// found by doubling then halving; its timing in `timing`.
int32_t Fitter::Farthest(int32_t a, int32_t b, Timing& timing) {
  const auto fits = [&](int32_t to, Timing& found) { return Carries(a, to, found); };
  Timing found;
  int64_t good = int64_t{a} + 1;  // nothing between: always within
  int64_t bad = b;
  int64_t probe = int64_t{a} + 2;
  while (probe < bad && fits(static_cast<int32_t>(probe), found)) {
    good = probe;
    probe = a + 2 * (probe - a);
  }
  bad = std::min(bad, probe);
  while (bad - good > 1) {
    const int64_t middle = good + (bad - good) / 2;
    if (fits(static_cast<int32_t>(middle), found)) {
      good = middle;
    } else {
      bad = middle;
    }
  }
  const auto reached = static_cast<int32_t>(good);
  fits(reached, timing);
  return reached;
}

std::vector<int32_t> Fitter::Fit(std::vector<int32_t> frames, int32_t low, int32_t high,
                                 std::vector<Timing>& spans) {
  if (frames.empty()) frames.push_back(low);
  if (frames.front() > low && !FitsHeld(frames.front(), low, frames.front() - 1)) {
    frames.insert(frames.begin(), low);
  }
  if (frames.back() < high && !FitsHeld(frames.back(), frames.back() + 1, high)) {
    frames.push_back(high);
  }
  std::vector<int32_t> keys{frames.front()};
  for (std::size_t k = 0; k + 1 < frames.size(); ++k) {
    int32_t a = frames[k];
    const int32_t b = frames[k + 1];
    Timing timing;
    while (!Carries(a, b, timing)) {
      const int32_t reached = Farthest(a, b, timing);
      spans.push_back(timing);
      keys.push_back(reached);
      a = reached;
    }
    spans.push_back(timing);
    keys.push_back(b);
  }
  return keys;
}

// The drift of the keys as Fusion moves them, over the frames shown from
// one before the first change (or key) to one after the last.
Drift MeasureDrift(const MaskTrack& track, const std::vector<MotionKey>& keys,
                   std::array<int64_t, 2> measured, std::array<int64_t, 2> shown,
                   HostFrames& host) {
  Drift drift;
  drift.measured = true;
  FusionMotion fusion(keys, [&host](double time, std::vector<NormalisedPoint>& points) {
    host.Outline(time, points);
  });
  const double width = track.composition().width;
  const double height = track.composition().height;
  for (int64_t frame = measured[0]; frame <= measured[1]; ++frame) {
    if (!track.ShownOn(frame)) continue;
    const auto at = static_cast<double>(frame);
    const std::vector<NormalisedPoint>& moved = fusion.At(at);
    const double apart = Apart(moved, host.At(frame), width, height);
    if (apart > drift.largest) {
      drift.largest = apart;
      drift.at = static_cast<int32_t>(frame);
    }
    if (!(apart > kDriftPixels)) continue;
    // The ends stand for the frames beyond them, as far as it is shown.
    const auto first = static_cast<int32_t>(frame == measured[0] ? shown[0] : frame);
    const auto last = static_cast<int32_t>(frame == measured[1] ? shown[1] : frame);
    if (!drift.ranges.empty() && drift.ranges.back()[1] == first - 1) {
      drift.ranges.back()[1] = last;
    } else {
      drift.ranges.push_back({first, last});
    }
  }
  return drift;
}

// The whole frames of the outline's keys, rising, each once.
std::vector<int32_t> OutlineFrames(const MaskTrack& track) {
  std::vector<int32_t> frames;
  for (const double time : OutlineTimes(track).value_or(std::vector<double>{})) {
    frames.push_back(RoundFrame(time));
  }
  std::sort(frames.begin(), frames.end());
  frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
  return frames;
}

// The fit's keys over the frames shown from the first change to the last;
// where the layer is shown only before or after the changes, the one
// frame of it nearest them.
std::vector<MotionKey> FitKeys(const MaskTrack& track, const KeyRequest& request,
                               std::array<double, 2> span, std::array<int64_t, 2> shown,
                               HostFrames& host, std::vector<Timing>& spans) {
  int64_t from = std::max<int64_t>(shown[0], Floor(span[0]));
  int64_t to = std::min<int64_t>(shown[1], Ceil(span[1]));
  if (from > to) from = to = shown[0] > to ? shown[0] : shown[1];
  Fitter fitter(track, request, host, shown);
  const std::vector<int32_t> fitted =
      fitter.Fit(OutlineFrames(track), static_cast<int32_t>(from), static_cast<int32_t>(to), spans);
  std::vector<MotionKey> keys(fitted.size());
  for (std::size_t k = 0; k < fitted.size(); ++k) {
    keys[k].frame = fitted[k];
    keys[k].time = fitted[k];
  }
  return keys;
}

}  // namespace

KeyPlan PlanKeys(const MaskTrack& track, const KeyRequest& request) {
  KeyPlan plan;
  const std::optional<std::array<double, 2>> span = track.ChangeSpan();
  // Through a time remap the host's keys fall nowhere the text can say.
  const bool every = request.policy == KeyPolicy::kEvery ||
                     (request.policy == KeyPolicy::kHost && !OutlineTimes(track));
  if (every && span && (track.ChainMoves() || track.OutlineMoves())) {
    plan.keys = EveryKeys(track, *span);
  } else {
    plan.keys = HostKeys(track);
  }
  if (OutlineTimes(track)) {
    plan.hostKeys = request.policy == KeyPolicy::kHost
                        ? plan.keys.size()
                        : std::max<std::size_t>(OutlineFrames(track).size(), 1);
  }
  std::array<int64_t, 2> shown = track.ShownFrames();
  shown = {std::max<int64_t>(shown[0], INT32_MIN), std::min<int64_t>(shown[1], INT32_MAX)};
  // Nothing but the outline's own linear blend between keys on whole
  // frames (a track that bends is keyed, so it has a span of changes).
  if (!track.BendsBetweenKeys() || !span || shown[0] > shown[1]) {
    plan.drift.measured = true;
    SetHandles(plan.keys, {});
    return plan;
  }
  // The frames measured: one either side of every change and key, as far
  // as the layer is shown; the ends stand for the frames beyond.
  const double low = std::min<double>(plan.keys.front().frame, (*span)[0]);
  const double high = std::max<double>(plan.keys.back().frame, (*span)[1]);
  const std::array<int64_t, 2> measured = {
      std::clamp<int64_t>(static_cast<int64_t>(std::floor(std::max(low, -9.0e15))) - 1, shown[0],
                          shown[1]),
      std::clamp<int64_t>(static_cast<int64_t>(std::ceil(std::min(high, 9.0e15))) + 1, shown[0],
                          shown[1])};
  if (measured[1] - measured[0] > kMostDriftFrames) {
    SetHandles(plan.keys, {});
    return plan;
  }
  HostFrames host(track, measured[0], measured[1]);
  std::vector<Timing> spans;
  if (request.policy == KeyPolicy::kFit) {
    plan.keys = FitKeys(track, request, *span, shown, host, spans);
    for (const Timing& timing : spans) plan.eased += timing.step || timing.Linear() ? 0 : 1;
  }
  SetHandles(plan.keys, spans);
  plan.drift = MeasureDrift(track, plan.keys, measured, shown, host);
  return plan;
}

}  // namespace tarnwick::lottie
