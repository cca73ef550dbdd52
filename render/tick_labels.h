// How the tick labels of one axis are written. All labels of an axis share
// one notation (fixed, or mantissa and exponent), carry enough digits that
// labels of different values differ, and, when the values differ only far to
// the right of their leading digit, show the differences from a common
// offset that is written once beside the axis.
#pragma once

namespace oxe {

// Labels of one axis the notation is chosen from at most.
inline constexpr int kMaxAxisLabels = 512;

struct AxisLabelStyle {
  bool exponent = false;  // every label but 0 as a mantissa and an exponent
  int precision = 0;      // digits after the leading one
  double resolution = 0;  // the smallest difference a label must show; 0: none
  bool hasOffset = false;
  double offset = 0;      // subtracted from each value before it is written
};

// The style of labels of the given values (count of them). resolution: the
// step between neighbouring labels of a linear axis, 0 for a logarithmic
// one; minimumPrecision: the digits after the leading one that every label
// may show at least.
AxisLabelStyle ChooseAxisLabelStyle(const double* values, int count, double resolution,
                                    int minimumPrecision);

// The label of value v in the style; the length written into buffer
// (kTickLabelBuffer bytes).
int FormatAxisLabel(double v, const AxisLabelStyle& style, char* buffer);

// The offset as written beside the axis ("+1e6", "-0.5"); 0 without one.
int FormatAxisOffset(const AxisLabelStyle& style, char* buffer);

}  // namespace oxe
