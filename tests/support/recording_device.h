// A drawing device that records every call as a line of text, for tests of
// code that draws through the drawing callbacks. Texts measure a fixed 6
// units per byte, 12 high, descent -3 and axis height 4, so that layouts do
// not depend on fonts. Any slot can be removed with clear().
#pragma once

#include <string>
#include <vector>

#include "figures/drawing_callbacks.h"

namespace oxe::test {

class RecordingDevice {
 public:
  static constexpr double kCharWidth = 6, kTextHeight = 12, kDescent = -3, kAxisHeight = 4;

  RecordingDevice();

  // The record to draw through; pass `user()` as the user value. Edit its
  // slots and metrics freely (null a slot to remove it).
  DrawingCallbacks& callbacks() { return callbacks_; }
  void* user() { return this; }

  const std::vector<std::string>& calls() const { return calls_; }
  // All calls, one per line.
  std::string log() const;
  void clear() { calls_.clear(); }

 private:
  static RecordingDevice& Of(void* user) { return *static_cast<RecordingDevice*>(user); }
  void Add(std::string line) { calls_.push_back(std::move(line)); }

  DrawingCallbacks callbacks_;
  std::vector<std::string> calls_;
};

// "x,y" with up to six significant digits, as the log writes coordinates.
std::string FormatPoint(double x, double y);

}  // namespace oxe::test
