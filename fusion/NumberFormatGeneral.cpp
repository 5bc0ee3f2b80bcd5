// "%.15g", as Fusion writes the numbers of its splines, from the exact
// decimal expansion of the double: the same digits on every platform,
// including standard libraries without a floating to_chars (the page's).
#include <cstring>
#include <string>
#include <vector>

#include "fusion/NumberFormat.h"

namespace tarnwick {

namespace {

constexpr int kSignificant = 15;

// Every decimal digit of a finite magnitude, most significant first, and
// how many of them stand before the point (negative: zeros after it first).
struct Expansion {
  std::string digits;
  int beforePoint = 0;
};

// mantissa * 2^exponent written out in full: a double's value is a whole
// number times a power of two, so with 5^-exponent it is a whole number of
// 10^exponent, which base-10^9 limbs hold exactly.
Expansion Expand(uint64_t mantissa, int exponent) {
  constexpr uint64_t kLimb = 1000000000;
  std::vector<uint32_t> limbs{static_cast<uint32_t>(mantissa % kLimb),
                              static_cast<uint32_t>(mantissa / kLimb % kLimb),
                              static_cast<uint32_t>(mantissa / kLimb / kLimb)};
  const auto multiply = [&](uint64_t factor) {
    uint64_t carry = 0;
    for (uint32_t& limb : limbs) {
      const uint64_t product = limb * factor + carry;
      limb = static_cast<uint32_t>(product % kLimb);
      carry = product / kLimb;
    }
    while (carry != 0) {
      limbs.push_back(static_cast<uint32_t>(carry % kLimb));
      carry /= kLimb;
    }
  };
  // Factors of at most 2^29 or 5^12 keep every product within 64 bits.
  for (int left = exponent; left > 0; left -= 29) multiply(uint64_t{1} << (left < 29 ? left : 29));
  for (int left = -exponent; left > 0; left -= 12) {
    uint64_t power = 1;
    for (int i = 0; i < (left < 12 ? left : 12); ++i) power *= 5;
    multiply(power);
  }
  Expansion expansion;
  for (std::size_t i = limbs.size(); i-- > 0;) {
    char group[9];
    uint32_t limb = limbs[i];
    for (int d = 8; d >= 0; --d) {
      group[d] = static_cast<char>('0' + limb % 10);
      limb /= 10;
    }
    expansion.digits.append(group, 9);
  }
  const std::size_t first = expansion.digits.find_first_not_of('0');
  expansion.digits.erase(0, first == std::string::npos ? expansion.digits.size() : first);
  const int fractionDigits = exponent < 0 ? -exponent : 0;
  expansion.beforePoint = static_cast<int>(expansion.digits.size()) - fractionDigits;
  return expansion;
}

// Rounds to kSignificant digits, half to even on the exact value.
void Round(Expansion& expansion) {
  std::string& digits = expansion.digits;
  if (digits.size() <= static_cast<std::size_t>(kSignificant)) return;
  const char next = digits[kSignificant];
  const bool restNonZero = digits.find_first_not_of('0', kSignificant + 1) != std::string::npos;
  digits.resize(kSignificant);
  const bool up = next > '5' || (next == '5' && (restNonZero || (digits.back() - '0') % 2 == 1));
  if (!up) return;
  std::size_t i = digits.size();
  while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
  if (i == 0) {
    digits.insert(digits.begin(), '1');
    digits.pop_back();
    ++expansion.beforePoint;
  } else {
    ++digits[i - 1];
  }
}

std::size_t Write(const std::string& text, char* out) {
  std::memcpy(out, text.data(), text.size());
  return text.size();
}

}  // namespace

std::size_t FormatGeneral15(double x, char* out) {
  uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  const bool negative = (bits >> 63) != 0;
  const auto biased = static_cast<int>((bits >> 52) & 0x7ff);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  std::string text = negative ? "-" : "";
  if (biased == 0x7ff) return Write(fraction != 0 ? "0/0" : (negative ? "-1e999" : "1e999"), out);
  if (biased == 0 && fraction == 0) return Write(text + "0", out);
  const uint64_t mantissa = biased == 0 ? fraction : fraction | (uint64_t{1} << 52);
  Expansion expansion = Expand(mantissa, (biased == 0 ? 1 : biased) - 1075);
  Round(expansion);
  std::string& digits = expansion.digits;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int exponent10 = expansion.beforePoint - 1;
  if (exponent10 < -4 || exponent10 >= kSignificant) {
    text += digits.substr(0, 1);
    if (digits.size() > 1) text += "." + digits.substr(1);
    const int magnitude = exponent10 < 0 ? -exponent10 : exponent10;
    text += std::string(exponent10 < 0 ? "e-" : "e+") + (magnitude < 10 ? "0" : "") +
            std::to_string(magnitude);
  } else if (expansion.beforePoint <= 0) {
    text += "0." + std::string(static_cast<std::size_t>(-expansion.beforePoint), '0') + digits;
  } else {
    const auto whole = static_cast<std::size_t>(expansion.beforePoint);
    if (digits.size() <= whole) {
      text += digits + std::string(whole - digits.size(), '0');
    } else {
      text += digits.substr(0, whole) + "." + digits.substr(whole);
    }
  }
  return Write(text, out);
}

}  // namespace tarnwick
