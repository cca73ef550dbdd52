// The runtime's settings as start-up reads them: the memory block's sizes
// (clamped), the compiler options, the preferences and the display format,
// each with its default; the display format written back when the document
// ends; the rule that accepts or mends a saved window placement.
#pragma once

#include <cstdint>

#include "shell/platform/frame_window.h"
#include "shell/platform/settings_store.h"

namespace oxe {

inline constexpr int kSmallestMemMin = 0x800000;
inline constexpr int kLargestMemory = 0x7FF00000;

struct AppSettings {
  int memMin = kSmallestMemMin;
  int memMax = 0x8000000;
  int codeOptimization = 1;
  int discardAssert = 0;
  int interactiveHilight = 1;
  int thickLines = 0;
  uint32_t bkColor = 0xE5E5E5;
  char formatType = 'g';
  int formatDigits = 4;
  char imaginarySymbol = 'j';
  int formatLoose = 0;
};

AppSettings ReadAppSettings(shell::SettingsStore& store);
void WriteNumberFormat(shell::SettingsStore& store, char type, int digits, char imaginary, bool loose);

// The saved placement (values of -1 where none was saved) against the
// screen's size: false when an edge is missing or out of its 0 to 1000
// pixel bounds (the current placement stays); otherwise true, with a left
// or top edge beyond the screen moved one icon (32 pixels) inside it.
bool MendSavedPlacement(shell::Placement* saved, int screenWidth, int screenHeight);
inline constexpr int kIconSize = 32;

// The window's placement in the settings.
shell::Placement ReadPlacement(shell::SettingsStore& store, const shell::Placement& current);
void WritePlacement(shell::SettingsStore& store, const shell::Placement& placement);

}  // namespace oxe
