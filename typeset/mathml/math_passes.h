// What the layout and drawing passes of the formula engine share.
#pragma once

#include <cstdint>

#include "typeset/mathml/math_renderer.h"

namespace oxe {

enum MathOperatorClass : int32_t {
  kMathOrdinary = 0,
  kMathSeparator = 1,
  kMathRelation = 2,
  kMathPrefixSign = 3,
  kMathInfixSign = 4,
  kMathInvisibleComma = 5,
  kMathInvisibleTimes = 6,
  kMathDot = 9,
  kMathApplyFunction = 10,
};

inline constexpr char16_t kMathInvisibleCommaChar = 0xE89C;
inline constexpr char16_t kMathInvisibleTimesChar = 0xE89E;
inline constexpr char16_t kMathApplyFunctionChar = 0xE8A0;

// The em width of a script level: level 0 or every deeper level.
inline double MathEm(const MathRenderer* r, int32_t level) { return level == 0 ? r->em0 : r->em1; }
inline double MathFenceWidth(double em, double height) { return height == 0 ? 0.3 * em : 0.15 * height; }

// Trims blanks (and with the flag the invisible operators) from both ends.
void TrimMathText(const char16_t** text, int32_t* length, bool invisible);
// A UTF-8 copy from the allocator (3 bytes for any unit from U+0800 on), or
// null; an empty text gives a static empty copy that needs no release.
char* CopyMathTextUtf8(MathRenderer* r, const char16_t* text, int32_t length, int32_t* bytes);
void ReleaseMathText(MathRenderer* r, char* copy);
void ApplyMathVariant(int32_t variant, uint8_t* italic, uint8_t* bold);
int32_t ClassifyMathOperator(const char16_t* text, int32_t length, bool first_child);
// Measures one unit of the renderer's encoding (reference letters).
void MeasureMathLetter(MathRenderer* r, char letter, int32_t level, MathBox* box);
// The one-unit replacements of an operator: "-" is a minus, "'" a prime.
char16_t MathOperatorReplacement(char16_t c);

// Pass callbacks for the XML parser; the user data is the MathLayout.
bool OnMathStartElement(const char16_t* name, int32_t length, const char16_t* attributes, bool empty,
                        void* user);
bool OnMathEndElement(const char16_t* name, int32_t length, bool empty, void* user);
bool OnMathCharacters(const char16_t* text, int32_t length, void* user);
bool OnMathDrawStartElement(const char16_t* name, int32_t length, const char16_t* attributes,
                            bool empty, void* user);
bool OnMathDrawEndElement(const char16_t* name, int32_t length, bool empty, void* user);
bool OnMathDrawCharacters(const char16_t* text, int32_t length, void* user);

}  // namespace oxe
