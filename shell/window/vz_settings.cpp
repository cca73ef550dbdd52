/*
 * Moves the start-up options, number format and window placement between the settings store and
 * plain structs. Reading fills in a default for each missing key and forces memory sizes and
 * format letters into range. Placement edges are read without repair, so the result of
 * ReadPlacement has to pass MendSavedPlacement before it is applied. The write functions leave
 * flushing to the caller.
 */
#include "shell/window/vz_settings.h"

namespace oxe {

AppSettings ReadAppSettings(shell::SettingsStore& store) {
  AppSettings s;
  s.memMin = store.ReadInt("MemMin", kSmallestMemMin);
  if (s.memMin < kSmallestMemMin) s.memMin = kSmallestMemMin;
  else if (s.memMin > kLargestMemory) s.memMin = kLargestMemory;
  s.memMax = store.ReadInt("MemMax", 0x8000000);
  // Checked against the minimum already clamped above. With MemMin 0x10000000 and no MemMax saved,
  // the default 0x8000000 is too small and becomes 0x10000000.
  if (s.memMax < s.memMin) s.memMax = s.memMin;
  else if (s.memMax > kLargestMemory) s.memMax = kLargestMemory;
  s.codeOptimization = store.ReadInt("CodeOptimization", 1);
  s.discardAssert = store.ReadInt("DiscardAssert", 0);
  s.interactiveHilight = store.ReadInt("InteractiveHilight", 1);
  s.thickLines = store.ReadInt("ThickLines", 0);
  s.bkColor = static_cast<uint32_t>(store.ReadInt("BkColor", 0xE5E5E5));
  const QString type = store.ReadString("FormatType", QStringLiteral("g"));
  const char16_t letter = type.isEmpty() ? u'g' : type[0].unicode();
  // Only the first character counts, and only an ASCII letter is accepted: "exp" gives 'e', while
  // "4" or an empty string gives 'g'.
  s.formatType = (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z') ? static_cast<char>(letter) : 'g';
  const QString imaginary = store.ReadString("FormatImagSymbol", QStringLiteral("j"));
  s.imaginarySymbol = !imaginary.isEmpty() && (imaginary[0] == 'i' || imaginary[0] == 'j')
                          ? static_cast<char>(imaginary[0].unicode())
                          : 'j';
  s.formatDigits = store.ReadInt("FormatNDigits", 4);
  s.formatLoose = store.ReadInt("FormatLoose", 0);
  return s;
}

void WriteNumberFormat(shell::SettingsStore& store, char type, int digits, char imaginary, bool loose) {
  // Uses the same keys as ReadAppSettings, so the next start reads this format back.
  store.WriteString("FormatType", QString(QChar(type)));
  store.WriteInt("FormatNDigits", digits);
  store.WriteString("FormatImagSymbol", QString(QChar(imaginary)));
  store.WriteInt("FormatLoose", loose ? 1 : 0);
}

bool MendSavedPlacement(shell::Placement* p, int screenWidth, int screenHeight) {
  if (p->left < 0 || p->right < 0 || p->top < 0 || p->bottom < 0) return false;
  if (p->left > p->right || p->right > 1000 || p->top > p->bottom || p->bottom > 1000) return false;
  // The window keeps its size: moving only the edge could leave it with
  // its left edge right of its right edge.
  if (p->left >= screenWidth - kIconSize) {
    p->right += screenWidth - kIconSize - p->left;
    p->left = screenWidth - kIconSize;
  }
  if (p->top >= screenHeight - kIconSize) {
    p->bottom += screenHeight - kIconSize - p->top;
    p->top = screenHeight - kIconSize;
  }
  return true;
}

shell::Placement ReadPlacement(shell::SettingsStore& store, const shell::Placement& current) {
  shell::Placement p;
  p.flags = store.ReadInt("WindowFlags", current.flags);
  p.showCommand = store.ReadInt("WindowShowCmd", current.showCommand);
  // The default -1 marks an edge that was never saved, which MendSavedPlacement refuses.
  p.left = store.ReadInt("WindowLeft", -1);
  p.right = store.ReadInt("WindowRight", -1);
  p.top = store.ReadInt("WindowTop", -1);
  p.bottom = store.ReadInt("WindowBottom", -1);
  return p;
}

void WritePlacement(shell::SettingsStore& store, const shell::Placement& p) {
  store.WriteInt("WindowFlags", p.flags);
  store.WriteInt("WindowShowCmd", p.showCommand);
  store.WriteInt("WindowLeft", p.left);
  store.WriteInt("WindowRight", p.right);
  store.WriteInt("WindowTop", p.top);
  store.WriteInt("WindowBottom", p.bottom);
}

}  // namespace oxe
