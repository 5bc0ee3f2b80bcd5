/*
 * Reads Lottie animated values from JSON and evaluates them at a frame. Property::Read turns a
 * number, a list, or a list of key objects into either a static value or Keyframes. Property::At
 * finds the key segment that holds the frame and eases the fraction through the key's Bezier
 * easing, which EaseParameter solves for its parameter. It then blends each dimension, or for
 * spatial keys moves along the tangent Bezier by arc length, measured with adaptive Gauss–Legendre
 * quadrature. ShapeProperty does the same for outlines: it points into the document's number rows
 * where it can and copies into owned_ otherwise, and EqualiseCounts splits every key to one point
 * count so At can blend them number for number into a caller's scratch Shape.
 */
#include "lottie/model/Property.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tarnwick::lottie {

namespace {

// x or y of the Bezier easing curve at parameter u (the ends are 0 and 1).
double Cubic(double c1, double c2, double u) {
  const double v = 1.0 - u;
  // Bernstein form with the end points fixed at 0 and 1, so the first term vanishes; c1 = 0, c2 =
  // 1, u = 0.5 gives 0 + 0.375 + 0.125 = 0.5.
  return 3.0 * v * v * u * c1 + 3.0 * v * u * u * c2 + u * u * u;
}

// Derivative of Cubic in u: 3·c1 at u = 0 and 3·(1 − c2) at u = 1, so a handle sitting on an end
// makes the slope zero there, which EaseParameter guards against.
double CubicSlope(double c1, double c2, double u) {
  const double v = 1.0 - u;
  return 3.0 * v * v * c1 + 6.0 * v * u * (c2 - c1) + 3.0 * u * u * (1.0 - c2);
}

// Point of the cubic Bezier in dimension d, and its derivative.
double BezierAt(const double* p0, const double* p1, const double* p2, const double* p3, int d,
                double u) {
  const double v = 1.0 - u;
  return v * v * v * p0[d] + 3.0 * v * v * u * p1[d] + 3.0 * v * u * u * p2[d] + u * u * u * p3[d];
}

// Length of the derivative vector over the first `dimensions` coordinates: the integrand of arc
// length, and the rate AlongPath divides by in its Newton steps.
double Speed(const double* p0, const double* p1, const double* p2, const double* p3, int dimensions,
             double u) {
  const double v = 1.0 - u;
  double sum = 0;
  for (int d = 0; d < dimensions; ++d) {
    const double derivative = 3.0 * v * v * (p1[d] - p0[d]) + 6.0 * v * u * (p2[d] - p1[d]) +
                              3.0 * u * u * (p3[d] - p2[d]);
    sum += derivative * derivative;
  }
  return std::sqrt(sum);
}

// Five-point Gauss–Legendre rule on [a, b].
double GaussLegendre(const double* p0, const double* p1, const double* p2, const double* p3,
                     int dimensions, double a, double b) {
  // Nodes on [-1, 1], paired index for index with the weights below; the rule is exact for
  // polynomials up to degree nine, while Speed is a square root and is only approximated.
  static constexpr std::array<double, 5> kNodes = {0.0, -0.5384693101056831, 0.5384693101056831,
                                                   -0.9061798459386640, 0.9061798459386640};
  static constexpr std::array<double, 5> kWeights = {0.5688888888888889, 0.4786286704993665,
                                                     0.4786286704993665, 0.2369268850561891,
                                                     0.2369268850561891};
  // Maps the nodes from [-1, 1] onto [a, b]; `half` also scales the sum, so on [0, 1] the nodes
  // sit at 0.5 ± 0.5·node and the weights are halved.
  const double half = (b - a) / 2.0;
  const double middle = (a + b) / 2.0;
  double sum = 0;
  for (std::size_t i = 0; i < kNodes.size(); ++i) {
    sum += kWeights[i] * Speed(p0, p1, p2, p3, dimensions, middle + half * kNodes[i]);
  }
  return sum * half;
}

// Splits until the halves agree with the whole: a cusp (handles that fold
// back) is where a fixed rule would be off.
double AdaptiveLength(const double* p0, const double* p1, const double* p2, const double* p3,
                      int dimensions, double a, double b, double whole, int depth) {
  const double middle = (a + b) / 2.0;
  // Each half is integrated on its own and compared with `whole`, the one-piece estimate the
  // caller already made for [a, b].
  const double left = GaussLegendre(p0, p1, p2, p3, dimensions, a, middle);
  const double right = GaussLegendre(p0, p1, p2, p3, dimensions, middle, b);
  // At most twelve halvings (4,096 pieces): where handles fold back into a
  // cusp the speed has a kink, which costs about length / 4096^2 on its
  // piece, under a thousandth of a pixel for paths of thousands of pixels. A
  // length past the largest double is not made finite by more.
  if (depth >= 12 || !std::isfinite(whole) ||
      std::fabs(left + right - whole) <= 1e-10 * std::max(1.0, whole)) {
    return left + right;
  }
  // Each half recurses with its own estimate as the new whole, so only pieces that still disagree
  // are split further.
  return AdaptiveLength(p0, p1, p2, p3, dimensions, a, middle, left, depth + 1) +
         AdaptiveLength(p0, p1, p2, p3, dimensions, middle, b, right, depth + 1);
}

// A lone number gives one value and an array its numeric elements in order, skipping others;
// anything else gives an empty list, which callers treat as absent.
std::vector<double> NumbersOf(JsonValue json) {
  std::vector<double> values;
  if (json.IsNumber()) {
    values.push_back(json.Number());
  } else if (json.IsArray()) {
    for (const JsonValue& element : json.Elements()) {
      if (element.IsNumber()) values.push_back(element.Number());
    }
  }
  return values;
}

// One easing handle's x or y: a number or one per dimension.
std::vector<double> HandleOf(JsonValue handle, std::string_view axis, double fallback) {
  std::vector<double> values = NumbersOf(handle.Get(axis));
  if (values.empty()) values.push_back(fallback);
  return values;
}

// Missing handles fall back to o = (0, 0) and i = (1, 1): equal x and y, the straight easing that
// Ease returns unchanged.
Easing ReadEasing(JsonValue key) {
  Easing easing;
  easing.outX = HandleOf(key.Get("o"), "x", 0.0);
  easing.outY = HandleOf(key.Get("o"), "y", 0.0);
  easing.inX = HandleOf(key.Get("i"), "x", 1.0);
  easing.inY = HandleOf(key.Get("i"), "y", 1.0);
  return easing;
}

double Pick(const std::vector<double>& values, std::size_t d) {
  // A dimension past the end takes the last entry, so one handle value serves every dimension;
  // this needs a non-empty list, which HandleOf always returns.
  return values[std::min(d, values.size() - 1)];
}

double KeyTime(JsonValue key, const std::string& where) {
  const JsonValue time = key.Get("t");
  if (!time.IsNumber()) throw LottieError(where + ": a key without its time \"t\"");
  return time.Number();
}

bool IsKeyList(JsonValue k) {
  // A list is keyed only when its first element is an object with "t"; a plain list such as [100,
  // 50] is a static value.
  if (!k.IsArray() || k.size() == 0) return false;
  const std::vector<JsonValue> elements = k.Elements();
  return elements.front().IsObject() && elements.front().Get("t");
}

bool CarriesExpression(JsonValue json) {
  // Only a non-empty string in "x" counts; it is recorded in expression_ and nothing here
  // evaluates it.
  return json.Get("x").IsString() && !json.Get("x").String().empty();
}

// The segment of keys that holds `frame`: k with keys[k].time <= frame <
// keys[k + 1].time; -1 before the first key, keys.size() - 1 from the last.
template <typename Key>
std::ptrdiff_t Segment(const std::vector<Key>& keys, double frame) {
  // Needs keys non-empty and in time order. For keys at 0, 10, 20: frame -1 gives -1, frame 5
  // gives 0, frame 10 gives 1, frame 25 gives 2.
  if (frame < keys.front().time) return -1;
  const auto after = std::upper_bound(keys.begin(), keys.end(), frame,
                                      [](double f, const Key& key) { return f < key.time; });
  return (after - keys.begin()) - 1;
}

}  // namespace

double EaseCoordinate(double c1, double c2, double u) {
  // Cubic and CubicSlope exposed for other files.
  return Cubic(c1, c2, u);
}

double EaseSlope(double c1, double c2, double u) {
  return CubicSlope(c1, c2, u);
}

double Ease(double x1, double y1, double x2, double y2, double t) {
  // Fractions outside [0, 1] are clamped to the ends; equal handles make the curve y = x, so the
  // solve is skipped.
  if (t <= 0.0) return 0.0;
  if (t >= 1.0) return 1.0;
  if (x1 == y1 && x2 == y2) return t;  // a straight line
  // Finds the parameter where the curve's x equals t, then reads y there.
  return Cubic(y1, y2, EaseParameter(x1, x2, t));
}

double EaseParameter(double x1, double x2, double t) {
  // Clamped x handles keep x(u) rising on [0, 1], so it has one root and the bracket below stays
  // valid.
  x1 = std::clamp(x1, 0.0, 1.0);
  x2 = std::clamp(x2, 0.0, 1.0);
  // x(u) rises from 0 to 1: Newton's steps where the slope allows, halving
  // otherwise.
  double low = 0.0;
  double high = 1.0;
  // Starting at u = t is exact for the straight handles x1 = 1/3, x2 = 2/3, where x(u) = u.
  double u = t;
  // At most 100 steps; u is returned as last set even if the tolerance was not reached.
  for (int i = 0; i < 100; ++i) {
    const double x = Cubic(x1, x2, u) - t;
    if (std::fabs(x) < 1e-14) break;
    // Since x(u) rises, the sign of the error says which side of the root u lies on, narrowing
    // [low, high].
    if (x > 0) {
      high = u;
    } else {
      low = u;
    }
    const double slope = CubicSlope(x1, x2, u);
    double next = slope > 1e-12 ? u - x / slope : (low + high) / 2.0;
    // A Newton step that leaves the bracket, or is NaN, falls back to halving, so u stays inside
    // even where the slope vanishes at an end.
    if (!(next > low && next < high)) next = (low + high) / 2.0;
    u = next;
  }
  return u;
}

double BezierLength(const double* p0, const double* p1, const double* p2, const double* p3,
                    int dimensions, double u) {
  // Non-positive u gives 0; u above 1 is integrated as given, past the curve's end.
  if (u <= 0.0) return 0.0;
  const double whole = GaussLegendre(p0, p1, p2, p3, dimensions, 0.0, u);
  return AdaptiveLength(p0, p1, p2, p3, dimensions, 0.0, u, whole, 0);
}

double Easing::At(std::size_t d, double t) const {
  // Each handle value is picked on its own, so three x values with one y use per-dimension x with
  // the shared y.
  return Ease(Pick(outX, d), Pick(outY, d), Pick(inX, d), Pick(inY, d), t);
}

Property Property::Read(JsonValue json, const std::string& where, std::vector<double> fallback) {
  Property property(std::move(fallback));
  // With no json at all the fallback becomes the static value.
  if (!json) return property;
  // An object keeps its value under "k"; any other json is taken as the value itself, such as a
  // bare 100 or [0, 0].
  const JsonValue k = json.IsObject() ? json.Get("k") : json;
  if (!k) throw LottieError(where + ": a property without its value \"k\"");
  property.expression_ = json.IsObject() && CarriesExpression(json);
  if (!IsKeyList(k)) {
    // A static value must hold at least one number; keyed values skip this check.
    std::vector<double> value = NumbersOf(k);
    if (value.empty())
      throw LottieError(where + ": a value that is not a number or a list of them");
    property.value_ = std::move(value);
    return property;
  }
  const std::vector<JsonValue> keys = k.Elements();
  for (std::size_t n = 0; n < keys.size(); ++n) {
    const std::string place = where + ".k[" + std::to_string(n) + "]";
    if (!keys[n].IsObject()) throw LottieError(place + ": a key that is not an object");
    Keyframe key;
    key.time = KeyTime(keys[n], place);
    key.start = NumbersOf(keys[n].Get("s"));
    key.end = NumbersOf(keys[n].Get("e"));
    key.easing = ReadEasing(keys[n]);
    key.hold = keys[n].Get("h").Bool();
    key.outTangent = NumbersOf(keys[n].Get("to"));
    key.inTangent = NumbersOf(keys[n].Get("ti"));
    // A key is spatial only when both tangents have two or more numbers; At also requires both
    // ends to have two values.
    key.spatial = key.outTangent.size() >= 2 && key.inTangent.size() >= 2;
    // A key may leave out "s" when the previous key has "e", which StartOf then uses; the first
    // key has no previous one and must have "s".
    if (key.start.empty() && (n == 0 || property.keys_.back().end.empty())) {
      throw LottieError(place + ": a key without its value \"s\"");
    }
    property.keys_.push_back(std::move(key));
  }
  return property;
}

namespace {

const std::vector<double>& StartOf(const std::vector<Keyframe>& keys, std::size_t k) {
  // Read refuses a first key without "s", so k - 1 exists whenever start is empty.
  return keys[k].start.empty() ? keys[k - 1].end : keys[k].start;
}

std::vector<double> AlongPath(const Keyframe& key, const std::vector<double>& from,
                              const std::vector<double>& to, double progress) {
  // The path uses at most three dimensions and no more than either end or tangent has; value
  // dimensions beyond that keep from's numbers, so a 3D from with 2D tangents moves only x and y.
  const int dimensions = static_cast<int>(std::min(
      {from.size(), to.size(), std::size_t{3}, key.outTangent.size(), key.inTangent.size()}));
  std::array<double, 3> p0{}, p1{}, p2{}, p3{};
  bool straight = true;
  for (int d = 0; d < dimensions; ++d) {
    p0[d] = from[d];
    p1[d] = from[d] + key.outTangent[d];
    p2[d] = to[d] + key.inTangent[d];
    p3[d] = to[d];
    // A key whose tangents are all zero is a straight segment, interpolated linearly without the
    // arc-length solve.
    straight = straight && key.outTangent[d] == 0.0 && key.inTangent[d] == 0.0;
  }
  std::vector<double> value = from;
  progress = std::clamp(progress, 0.0, 1.0);
  if (straight) {
    for (std::size_t d = 0; d < value.size() && d < to.size(); ++d) {
      value[d] = from[d] + (to[d] - from[d]) * progress;
    }
    return value;
  }
  // Arc length makes progress uniform in distance: 0.5 lands halfway along the curve, not at u =
  // 0.5 where handles may bunch the points.
  const double length = BezierLength(p0.data(), p1.data(), p2.data(), p3.data(), dimensions, 1.0);
  const double wanted = length * progress;
  // The parameter whose arc length is the wanted distance: Newton's steps,
  // kept within the bracket by halving.
  double low = 0.0;
  double high = 1.0;
  // Starting at u = progress is exact when speed is constant along the curve.
  double u = progress;
  // A zero length skips the loop and evaluates the curve at u = progress.
  for (int i = 0; i < 60 && length > 0; ++i) {
    const double error =
        BezierLength(p0.data(), p1.data(), p2.data(), p3.data(), dimensions, u) - wanted;
    if (std::fabs(error) <= 1e-9 * std::max(1.0, length)) break;
    if (error > 0) {
      high = u;
    } else {
      low = u;
    }
    // Speed is the derivative of length in u, so this is Newton's step on length(u) − wanted,
    // bracketed as in EaseParameter.
    const double speed = Speed(p0.data(), p1.data(), p2.data(), p3.data(), dimensions, u);
    double next = speed > 1e-12 ? u - error / speed : (low + high) / 2.0;
    if (!(next > low && next < high)) next = (low + high) / 2.0;
    u = next;
  }
  for (int d = 0; d < dimensions; ++d) {
    value[d] = BezierAt(p0.data(), p1.data(), p2.data(), p3.data(), d, u);
  }
  return value;
}

}  // namespace

std::vector<double> Property::At(double frame) const {
  // Before the first key the first start is held; from the last key on, the last start.
  if (keys_.empty()) return value_;
  const std::ptrdiff_t k = Segment(keys_, frame);
  if (k < 0) return StartOf(keys_, 0);
  const auto index = static_cast<std::size_t>(k);
  if (index + 1 >= keys_.size()) return StartOf(keys_, keys_.size() - 1);
  const Keyframe& key = keys_[index];
  const std::vector<double>& from = StartOf(keys_, index);
  // A key without "e" heads for the next key's start.
  const std::vector<double>& to = key.end.empty() ? StartOf(keys_, index + 1) : key.end;
  if (key.hold) return from;
  const double span = keys_[index + 1].time - key.time;
  // Keys at the same time give span 0 and t = 1, a jump to the target; keys at 10 and 20 give t =
  // 0.5 at frame 15, before easing.
  const double t = span > 0 ? (frame - key.time) / span : 1.0;
  if (key.spatial && from.size() >= 2 && to.size() >= 2) {
    // A spatial key eases once, by its first dimension's curve, and applies that progress along
    // the path.
    return AlongPath(key, from, to, key.easing.At(0, t));
  }
  std::vector<double> value = from;
  // Only dimensions both ends share are blended; extra ones in from are kept.
  for (std::size_t d = 0; d < value.size() && d < to.size(); ++d) {
    value[d] = from[d] + (to[d] - from[d]) * key.easing.At(d, t);
  }
  return value;
}

// An outline as the file keeps it: {"i", "o", "v", "c"}, or a list holding one.
ShapeView ShapeProperty::ReadShape(JsonValue json, const std::string& where) {
  // A list reads its first element, so a keyed "s" written as [outline] reads like a bare outline.
  if (json.IsArray() && json.size() > 0) json = json.Elements().front();
  if (!json.IsObject()) throw LottieError(where + ": not an outline {\"v\", \"i\", \"o\"}");
  ShapeView shape;
  const struct {
    const char* key;
    const double** into;
  } lists[] = {{"v", &shape.vertices}, {"i", &shape.inTangents}, {"o", &shape.outTangents}};
  std::size_t counts[3] = {0, 0, 0};
  for (std::size_t n = 0; n < 3; ++n) {
    const JsonValue points = json.Get(lists[n].key);
    if (!points.IsArray()) {
      throw LottieError(where + "." + lists[n].key + ": missing, or not a list of points");
    }
    const double* rows = nullptr;
    std::size_t rowLength = 0;
    // When the document holds the points as rows of two numbers the view points straight into them
    // without copying, which is why the document must outlive the property.
    if (points.Rows(rows, counts[n], rowLength) && rowLength == 2) {
      *lists[n].into = rows;  // x, y after x, y, as the document holds them
      continue;
    }
    std::vector<double> copied;
    // Points with more than two numbers keep only x and y.
    copied.reserve(2 * points.size());
    for (const JsonValue& point : points.Elements()) {
      const double* xy = nullptr;
      std::size_t count = 0;
      if (!point.Numbers(xy, count) || count < 2) {
        throw LottieError(where + "." + lists[n].key + ": a point that is not [x, y]");
      }
      copied.push_back(xy[0]);
      copied.push_back(xy[1]);
    }
    counts[n] = copied.size() / 2;
    // Moving the inner vector hands over its buffer, so the pointer taken below stays valid when
    // owned_ later grows.
    owned_.push_back(std::move(copied));
    *lists[n].into = owned_.back().data();
  }
  // Every vertex needs exactly one in and one out tangent.
  if (counts[1] != counts[0] || counts[2] != counts[0]) {
    throw LottieError(where + ": " + std::to_string(counts[0]) + " vertices but " +
                      std::to_string(counts[1]) + " in and " + std::to_string(counts[2]) +
                      " out tangents");
  }
  shape.count = counts[0];
  const JsonValue closed = json.Get("c");
  shape.closed = !(closed && !closed.Bool());  // closed unless the file says otherwise
  return shape;
}

ShapeProperty ShapeProperty::Read(JsonValue json, const std::string& where) {
  ShapeProperty property;
  // Unlike Property::Read, an absent or non-object json is refused rather than given a fallback.
  if (!json.IsObject()) throw LottieError(where + ": a mask without its outline");
  const JsonValue k = json.Get("k");
  if (!k) throw LottieError(where + ": an outline without its value \"k\"");
  property.expression_ = CarriesExpression(json);
  if (!IsKeyList(k)) {
    // A static outline reads from k itself, and its closedness is kept for Closed.
    property.value_ = property.ReadShape(k, where + ".k");
    property.closed_ = property.value_.closed;
    return property;
  }
  const std::vector<JsonValue> keys = k.Elements();
  for (std::size_t n = 0; n < keys.size(); ++n) {
    const std::string place = where + ".k[" + std::to_string(n) + "]";
    if (!keys[n].IsObject()) throw LottieError(place + ": a key that is not an object");
    ShapeKeyframe key;
    key.time = KeyTime(keys[n], place);
    const bool hasStart = static_cast<bool>(keys[n].Get("s"));
    if (hasStart) key.start = property.ReadShape(keys[n].Get("s"), place + ".s");
    if (keys[n].Get("e")) key.end = property.ReadShape(keys[n].Get("e"), place + ".e");
    if (!hasStart) {
      // An old export's closing key has its outline in the previous "e".
      if (n == 0 || property.keys_.back().end.vertices == nullptr) {
        throw LottieError(place + ": a key without its outline \"s\"");
      }
      // Copies the view, not the numbers: both keys then point at the same buffer.
      key.start = property.keys_.back().end;
    }
    key.easing = ReadEasing(keys[n]);
    key.hold = keys[n].Get("h").Bool();
    property.keys_.push_back(std::move(key));
  }
  // Closedness comes from the first key alone.
  property.closed_ = property.keys_.front().start.closed;
  // Runs only after every key is read, since it needs the largest count of all of them.
  property.EqualiseCounts();
  return property;
}

// Every key's outlines at the largest count of any, so each blend is point
// for point.
void ShapeProperty::EqualiseCounts() {
  std::size_t most = 0;
  for (const ShapeKeyframe& key : keys_) {
    // Absent ends (null vertices) count as zero.
    most = std::max({most, key.start.count, key.end.vertices ? key.end.count : 0});
  }
  for (ShapeKeyframe& key : keys_) {
    for (ShapeView* shape : {&key.start, &key.end}) {
      // Absent ends stay null, so At still falls back to the next key's start.
      if (shape->vertices == nullptr || shape->count == most) continue;
      countChanges_ = true;
      Shape split;
      SplitToCount(*shape, most, split);
      // Read before *shape is replaced below.
      const bool closed = shape->closed;
      // The three buffers move into owned_ and the view takes its pointers from the last three
      // entries, so they outlive `split`.
      owned_.push_back(std::move(split.vertices));
      owned_.push_back(std::move(split.inTangents));
      owned_.push_back(std::move(split.outTangents));
      const std::size_t last = owned_.size();
      *shape = ShapeView{owned_[last - 3].data(), owned_[last - 2].data(), owned_[last - 1].data(),
                         most, closed};
    }
  }
}

namespace {

// The segment from point k to the next as Bezier control points.
std::array<std::array<double, 2>, 4> SegmentOf(const Shape& shape, std::size_t k) {
  // The index wraps, so segment count - 1 runs back to point 0; for open outlines SplitToCount
  // never asks for it.
  const std::size_t next = (k + 1) % (shape.vertices.size() / 2);
  const double* v = shape.vertices.data();
  const double* in = shape.inTangents.data();
  const double* out = shape.outTangents.data();
  // The middle two points are absolute: k's out tangent added to k, and next's in tangent added to
  // next.
  return {{{v[2 * k], v[2 * k + 1]},
           {v[2 * k] + out[2 * k], v[2 * k + 1] + out[2 * k + 1]},
           {v[2 * next] + in[2 * next], v[2 * next + 1] + in[2 * next + 1]},
           {v[2 * next], v[2 * next + 1]}}};
}

double SegmentLength(const Shape& shape, std::size_t k) {
  const auto p = SegmentOf(shape, k);
  return BezierLength(p[0].data(), p[1].data(), p[2].data(), p[3].data(), 2, 1.0);
}

// Splits segment k at the middle of its parameter: a point after k.
void SplitSegment(Shape& shape, std::size_t k) {
  const auto p = SegmentOf(shape, k);
  const std::size_t next = (k + 1) % (shape.vertices.size() / 2);
  // De Casteljau at u = 1/2: midpoints of the control polygon, then of those, with s the point on
  // the curve.
  std::array<double, 2> q0{}, q1{}, q2{}, r0{}, r1{}, s{};
  for (int d = 0; d < 2; ++d) {
    q0[d] = (p[0][d] + p[1][d]) / 2;
    q1[d] = (p[1][d] + p[2][d]) / 2;
    q2[d] = (p[2][d] + p[3][d]) / 2;
    r0[d] = (q0[d] + q1[d]) / 2;
    r1[d] = (q1[d] + q2[d]) / 2;
    s[d] = (r0[d] + r1[d]) / 2;
  }
  for (int d = 0; d < 2; ++d) {
    // The outer handles shrink to the halves: k's out becomes (p1 − p0)/2 and next's in becomes
    // (p2 − p3)/2.
    shape.outTangents[2 * k + d] = q0[d] - p[0][d];
    shape.inTangents[2 * next + d] = q2[d] - p[3][d];
  }
  // The new point goes right after k, shifting later points up by one; for a closed outline's last
  // segment (next = 0) it is appended at the end, still between k and point 0.
  const auto at = static_cast<std::ptrdiff_t>(2 * (k + 1));
  shape.vertices.insert(shape.vertices.begin() + at, {s[0], s[1]});
  // The new point's tangents are stored relative to s, like every other.
  shape.inTangents.insert(shape.inTangents.begin() + at, {r0[0] - s[0], r0[1] - s[1]});
  shape.outTangents.insert(shape.outTangents.begin() + at, {r1[0] - s[0], r1[1] - s[1]});
}

}  // namespace

void SplitToCount(const ShapeView& shape, std::size_t count, Shape& into) {
  const std::size_t numbers = 2 * shape.count;
  into.vertices.assign(shape.vertices, shape.vertices + numbers);
  into.inTangents.assign(shape.inTangents, shape.inTangents + numbers);
  into.outTangents.assign(shape.outTangents, shape.outTangents + numbers);
  // A closed outline of n points has n segments, an open one n − 1.
  const std::size_t segments = shape.closed ? shape.count : (shape.count > 0 ? shape.count - 1 : 0);
  if (segments == 0) {
    // Nothing to split: the one point (or the origin) again, without handles.
    const std::array<double, 2> at = shape.count > 0
                                         ? std::array<double, 2>{into.vertices[0], into.vertices[1]}
                                         : std::array<double, 2>{0.0, 0.0};
    // With no segment to split the point is repeated; a count at or below the current one adds
    // nothing.
    while (into.vertices.size() < 2 * count) {
      into.vertices.insert(into.vertices.end(), at.begin(), at.end());
      into.inTangents.insert(into.inTangents.end(), {0.0, 0.0});
      into.outTangents.insert(into.outTangents.end(), {0.0, 0.0});
    }
    return;
  }
  std::vector<double> lengths;
  for (std::size_t k = 0; k < segments; ++k) lengths.push_back(SegmentLength(into, k));
  // The longest segment is halved each time and only its two pieces are measured again. Lengths 10
  // and 4 needing two more points: 10 splits into about 5 and 5, then the longer of those is
  // split.
  while (into.vertices.size() < 2 * count) {
    const auto longest = static_cast<std::size_t>(std::max_element(lengths.begin(), lengths.end()) -
                                                  lengths.begin());
    SplitSegment(into, longest);
    lengths[longest] = SegmentLength(into, longest);
    lengths.insert(lengths.begin() + static_cast<std::ptrdiff_t>(longest) + 1,
                   SegmentLength(into, longest + 1));
  }
}

namespace {

void Blend(const double* from, const double* to, std::size_t count, double progress,
           std::vector<double>& into) {
  into.resize(count);
  // `count` numbers, not points: callers pass twice the point count.
  for (std::size_t n = 0; n < count; ++n) into[n] = from[n] + (to[n] - from[n]) * progress;
}

}  // namespace

ShapeView ShapeProperty::At(double frame, Shape& scratch) const {
  // A static outline is returned as read, whatever the frame.
  if (keys_.empty()) return value_;
  const std::ptrdiff_t k = Segment(keys_, frame);
  if (k < 0) return keys_.front().start;
  const auto index = static_cast<std::size_t>(k);
  if (index + 1 >= keys_.size()) return keys_.back().start;
  const ShapeKeyframe& key = keys_[index];
  // On a key, or held: the key's own outline, as the file has it.
  if (key.hold || frame == key.time) return key.start;
  const ShapeView& to = key.end.vertices == nullptr ? keys_[index + 1].start : key.end;
  const double span = keys_[index + 1].time - key.time;
  // An outline eases by its first dimension's curve only.
  const double progress = key.easing.At(0, span > 0 ? (frame - key.time) / span : 1.0);
  // After EqualiseCounts both ends have the same count, so blending 2·count numbers from each is
  // point for point.
  const std::size_t numbers = 2 * key.start.count;
  Blend(key.start.vertices, to.vertices, numbers, progress, scratch.vertices);
  Blend(key.start.inTangents, to.inTangents, numbers, progress, scratch.inTangents);
  Blend(key.start.outTangents, to.outTangents, numbers, progress, scratch.outTangents);
  // The view points into scratch and stays valid until scratch is changed; closedness follows the
  // starting key.
  return scratch.View(key.start.closed);
}

}  // namespace tarnwick::lottie
