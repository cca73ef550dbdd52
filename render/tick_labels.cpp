#include "render/tick_labels.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "render/axis_decoration.h"

namespace oxe {

namespace {

// A label in fixed notation longer than this many characters (the sign not
// counted) is written with an exponent when its value is large or small.
constexpr int kLongestFixedLabel = 6;
constexpr double kLargeLabel = 1e5, kSmallLabel = 1e-3;
// Values that need this many digits after their leading one to tell
// neighbouring labels apart are written as differences from an offset.
constexpr int kOffsetDigits = 5;
// Digits after the leading one that fit a label buffer with its exponent.
constexpr int kMostDigits = 12;

// The place of the leading digit of v (0 for units, -1 for tenths).
int LeadingPlace(double v) { return static_cast<int>(std::floor(std::log10(std::fabs(v)))); }

// The place of the last digit the resolution needs: 0.25 needs hundredths.
int ResolutionPlace(double resolution) {
  int place = LeadingPlace(resolution);
  for (int k = 0; k < 3; ++k, --place) {
    const double q = resolution / std::pow(10.0, place);
    if (std::fabs(q - std::round(q)) < 1e-6 * q) break;
  }
  return place;
}

// Decimals v needs in fixed notation to show itself (at most kMostDigits).
int DecimalsOf(double v) {
  for (int d = 0; d < kMostDigits; ++d) {
    const double scale = std::pow(10.0, d);
    if (std::fabs(std::round(v * scale) / scale - v) <= 1e-9 * std::fabs(v)) return d;
  }
  return kMostDigits;
}

// Decimals of a fixed label of v in the style.
int FixedDecimals(double v, const AxisLabelStyle& style) {
  if (style.resolution > 0) {
    const int place = ResolutionPlace(style.resolution);
    return place < 0 ? (-place < kMostDigits ? -place : kMostDigits) : 0;
  }
  return DecimalsOf(v);
}

// Mantissa digits of an exponent label of v in the style.
int MantissaDigits(double v, const AxisLabelStyle& style) {
  int digits = style.precision;
  if (style.resolution > 0) digits = LeadingPlace(v) - ResolutionPlace(style.resolution);
  if (digits < 0) digits = 0;
  return digits < kMostDigits ? digits : kMostDigits;
}

// Drops the zeros that end the fraction of text[0..n), and then a lone point.
int DropTrailingZeros(char* text, int n) {
  if (!std::memchr(text, '.', static_cast<size_t>(n))) return n;
  while (n > 0 && text[n - 1] == '0') --n;
  if (n > 0 && text[n - 1] == '.') --n;
  return n;
}

int WriteFixed(double v, int decimals, char* buffer) {
  char text[64];
  int n = std::snprintf(text, sizeof text, "%.*f", decimals, v);
  if (n < 0 || n >= static_cast<int>(sizeof text)) return 0;
  n = DropTrailingZeros(text, n);
  if (n >= kTickLabelBuffer) n = kTickLabelBuffer - 1;
  std::memcpy(buffer, text, static_cast<size_t>(n));
  return n;
}

// "1.5e6", "-2e-4": the mantissa without trailing zeros, the exponent
// without its plus sign and leading zeros.
int WriteExponent(double v, int digits, char* buffer) {
  char text[64];
  const int n = std::snprintf(text, sizeof text, "%.*e", digits, v);
  if (n < 0 || n >= static_cast<int>(sizeof text)) return 0;
  const char* e = std::strchr(text, 'e');
  if (!e) return WriteFixed(v, 0, buffer);
  int mantissa = DropTrailingZeros(text, static_cast<int>(e - text));
  char out[64];
  std::memcpy(out, text, static_cast<size_t>(mantissa));
  int at = mantissa;
  out[at++] = 'e';
  const char* p = e + 1;
  if (*p == '-') out[at++] = *p;
  if (*p == '-' || *p == '+') ++p;
  while (*p == '0' && p[1] != 0) ++p;
  while (*p) out[at++] = *p++;
  if (at >= kTickLabelBuffer) at = kTickLabelBuffer - 1;
  std::memcpy(buffer, out, static_cast<size_t>(at));
  return at;
}

// The value a label shows: the difference from the offset, put back on the
// labels' grid so that subtraction leaves no dust ("0.004999999").
double ShownValue(double v, const AxisLabelStyle& style) {
  if (!style.hasOffset) return v;
  const double d = v - style.offset;
  if (!(style.resolution > 0)) return d;
  return std::round(d / style.resolution) * style.resolution + 0.0;
}

// The offset for values from lo to hi: the middle rounded to the power of
// ten above their span, so the differences have as few digits as the span.
double OffsetFor(double lo, double hi) {
  const int place = LeadingPlace(hi - lo) + 1;
  const double middle = (lo + hi) / 2;
  // Divide by an exact power of ten rather than multiply by an inexact one.
  if (place < 0) {
    const double scale = std::pow(10.0, -place);
    return std::round(middle * scale) / scale;
  }
  const double unit = std::pow(10.0, place);
  return std::round(middle / unit) * unit;
}

}  // namespace

AxisLabelStyle ChooseAxisLabelStyle(const double* values, int count, double resolution,
                                    int minimumPrecision) {
  AxisLabelStyle style;
  style.precision = minimumPrecision;
  style.resolution = resolution > 0 && std::isfinite(resolution) ? resolution : 0;
  double lo = INFINITY, hi = -INFINITY;
  int digits = 0;
  const int place = style.resolution > 0 ? ResolutionPlace(style.resolution) : 0;
  for (int i = 0; i < count; ++i) {
    const double v = values[i];
    if (!std::isfinite(v)) continue;
    lo = std::fmin(lo, v);
    hi = std::fmax(hi, v);
    if (v != 0 && style.resolution > 0 && LeadingPlace(v) - place > digits)
      digits = LeadingPlace(v) - place;
  }
  if (style.resolution > 0 && digits >= kOffsetDigits && hi > lo) {
    style.hasOffset = true;
    style.offset = OffsetFor(lo, hi);
  }
  for (int i = 0; i < count; ++i) {
    const double v = ShownValue(values[i], style);
    if (v == 0 || !std::isfinite(v)) continue;
    const double size = std::fabs(v);
    if (size < kLargeLabel && size >= kSmallLabel) continue;
    char text[kTickLabelBuffer];
    const int n = WriteFixed(size, FixedDecimals(v, style), text);
    // A value below the last decimal a fixed label carries would read 0;
    // one of more digits than the text holds (1e100) would read nothing.
    const bool readsZero = n == 1 && text[0] == '0';
    if (n > kLongestFixedLabel || n == kTickLabelBuffer - 1 || readsZero || n == 0) style.exponent = true;
  }
  return style;
}

int FormatAxisLabel(double v, const AxisLabelStyle& style, char* buffer) {
  v = ShownValue(v, style);
  if (v == 0) {
    buffer[0] = '0';
    return 1;
  }
  if (!std::isfinite(v)) return WriteExponent(v, 0, buffer);
  if (style.exponent) return WriteExponent(v, MantissaDigits(v, style), buffer);
  return WriteFixed(v, FixedDecimals(v, style), buffer);
}

int FormatAxisOffset(const AxisLabelStyle& style, char* buffer) {
  if (!style.hasOffset) return 0;
  buffer[0] = style.offset < 0 ? '-' : '+';
  const double size = std::fabs(style.offset);
  char text[kTickLabelBuffer];
  int n = 0;
  if (size >= kLargeLabel || (size < kSmallLabel && size > 0)) {
    n = WriteExponent(size, kMostDigits, text);
  } else {
    n = WriteFixed(size, DecimalsOf(size), text);
  }
  if (n > kTickLabelBuffer - 2) n = kTickLabelBuffer - 2;
  std::memcpy(buffer + 1, text, static_cast<size_t>(n));
  return n + 1;
}

}  // namespace oxe
