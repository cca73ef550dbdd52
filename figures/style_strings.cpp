// Style strings: one or more styles, each at most one colour token and one
// kind token in either order, separated by commas or by a token that the
// current style cannot take.
#include <cstring>

#include "engine/status.h"
#include "figures/styles.h"

namespace oxe {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

uint32_t PackColor(int r, int g, int b, int a) {
  return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

uint32_t ColorFromLetter(char c) {
  switch (c | 0x20) {
    case 'k': return 0xFF000000;
    case 'b': return 0xFFFF0000;
    case 'g': return 0xFF008000;
    case 'c': return 0xFFFFFF00;
    case 'r': return 0xFF0000FF;
    case 'm': return 0xFFFF00FF;
    case 'y': return 0xFF00FFFF;
    default: return 0xFFFFFFFF;  // 'w'
  }
}

bool IsColorLetter(char c) { return c != 0 && std::strchr("kbgcrmywKBGCRMYW", c) != nullptr; }

}  // namespace

// Colour from 3, 4, 6 or 8 hexadecimal digits (rgb, rgba, rrggbb, rrggbbaa).
bool ColorFromHexDigits(const char* digits, int count, uint32_t* color) {
  if (count != 3 && count != 4 && count != 6 && count != 8) return false;
  int v[8];
  for (int k = 0; k < count; ++k)
    if ((v[k] = HexDigit(digits[k])) < 0) return false;
  switch (count) {
    case 3: *color = PackColor(v[0] * 17, v[1] * 17, v[2] * 17, 0xFF); return true;
    case 4: *color = PackColor(v[0] * 17, v[1] * 17, v[2] * 17, v[3] * 17); return true;
    case 6:
      *color = PackColor(v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5], 0xFF);
      return true;
    case 8:
      *color = PackColor(v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5], v[6] * 16 + v[7]);
      return true;
    default: return false;
  }
}

namespace {

struct Token {
  enum Kind { kEnd, kComma, kColor, kOther } kind;
  char letter;     // the token's first character
  uint32_t color;  // colour tokens
  bool bold;       // upper-case colour token
};

// Reads the token at *pos and advances; 108 for a malformed 'h(...)' token.
int NextToken(const char* text, int length, int* pos, Token* token) {
  if (*pos >= length) {
    token->kind = Token::kEnd;
    return kOk;
  }
  const char c = text[(*pos)++];
  token->letter = c;
  token->bold = c >= 'A' && c <= 'Z';
  if (c == ',') {
    token->kind = Token::kComma;
  } else if (IsColorLetter(c)) {
    token->kind = Token::kColor;
    token->color = ColorFromLetter(c);
  } else if (c == 'h' || c == 'H') {
    if (*pos >= length || text[*pos] != '(') return kUnknownOption;
    const int start = ++*pos;
    while (*pos < length && text[*pos] != ')') {
      if (HexDigit(text[*pos]) < 0) return kUnknownOption;
      ++*pos;
    }
    if (*pos >= length) return kUnknownOption;
    if (!ColorFromHexDigits(text + start, *pos - start, &token->color)) return kUnknownOption;
    ++*pos;  // the ')'
    token->kind = Token::kColor;
  } else {
    token->kind = Token::kOther;
  }
  return kOk;
}

struct ParsedStyle {
  bool hasColor = false, hasKind = false, bold = false;
  uint32_t color = kColorBlack;
  char kind = 0;
};

// Applies one style to the record; 108 for an unknown kind token.
int ApplyStyle(const ParsedStyle& p, StyleRecord* style) {
  StyleRecord r = *style;
  const uint32_t c = p.hasColor ? p.color : kColorBlack;
  const uint8_t bold = p.bold ? StyleBold : 0;
  if (p.hasColor) r.flags &= ~StyleDefaultColor;
  if (!p.hasKind) {
    r.color = c;
    if (r.marker) r.markerEdgeColor = c;
    if (r.flags & StyleFill) r.fillColor = c;
    r.flags |= bold;
  } else {
    const char k = p.kind;
    switch (k) {
      case ' ':
        r.lineStyle = 0;
        r.marker = 0;
        break;
      case '_': case '-': case ':': case '!': case 'n':
        r.lineStyle = uint8_t(k);
        r.marker = 0;
        if (p.hasColor) r.color = c;
        r.flags |= bold;
        break;
      case '.': case 'o': case 'x': case '+': case '*': case '^': case 'v': case '[': case '<':
        r.lineStyle = 0;
        r.marker = k == '<' ? 'd' : uint8_t(k);  // '<' has always meant the diamond here
        if (p.hasColor) r.markerEdgeColor = c;
        r.flags |= bold;
        break;
      case 'a': case 'A': case 's':
        r.lineStyle = '_';
        r.marker = 0;
        if (p.hasColor) r.color = c;
        r.flags = uint8_t((k == 'a' ? StyleArrowEnd
                           : k == 'A' ? StyleArrowStart | StyleArrowEnd
                                      : StyleStairs) | bold);
        break;
      case 'f':
        r.lineStyle = 0;
        r.marker = 0;
        if (p.hasColor) r.color = r.fillColor = c;
        r.flags = uint8_t(StyleFill | (p.hasColor ? 0 : StyleDefaultColor));
        break;
      case 't':
        r.lineStyle = '_';
        r.marker = 'o';
        if (p.hasColor) r.color = r.markerEdgeColor = c;
        r.flags = uint8_t(StyleStems | bold);
        break;
      default:
        return kUnknownOption;
    }
  }
  if (p.bold && r.lineStyle == 'n') r.lineStyle = '_';
  // An arrow's head is drawn in its line's colour, whichever of the arrow
  // and the colour comes first.
  const bool arrow = (r.flags & (StyleArrowStart | StyleArrowEnd)) != 0;
  if (arrow && r.marker == 0 && (!p.hasKind || p.kind == 'a' || p.kind == 'A'))
    r.markerEdgeColor = r.markerFaceColor = r.color;
  *style = r;
  return kOk;
}

}  // namespace

namespace {

// Reads the styles of the text in order and hands each complete one to
// `visit` with its index; stops at the first status `visit` answers other
// than 0, and at style `last` when last >= 0. Malformed colour tokens
// anywhere before the stop give 108.
template <typename Visit>
int ScanStyles(const char* text, int length, int last, int* count, Visit visit) {
  if (length < 0) length = text ? int(std::strlen(text)) : 0;
  int pos = 0;
  int styles = 0;
  bool open = false;     // the current style can take another token
  bool pending = false;  // the current style has not been visited yet
  ParsedStyle current;
  for (;;) {
    Token t;
    if (const int status = NextToken(text, length, &pos, &t)) return status;
    const bool isColor = t.kind == Token::kColor;
    const bool ends = t.kind == Token::kEnd || t.kind == Token::kComma ||
                      !open || (isColor ? current.hasColor : current.hasKind);
    if (t.kind == Token::kComma && pos == 1) return kUnknownOption;
    if (ends && pending) {
      pending = false;
      if (const int status = visit(styles - 1, current)) return status;
      if (styles - 1 == last) break;
    }
    if (t.kind == Token::kEnd) break;
    if (t.kind == Token::kComma) {
      open = false;
      continue;
    }
    if (ends) {
      ++styles;
      open = pending = true;
      current = ParsedStyle{};
    }
    if (isColor) {
      current.hasColor = true;
      current.color = t.color;
      current.bold = t.bold;
    } else {
      current.hasKind = true;
      current.kind = t.letter;
    }
    if (current.hasColor && current.hasKind) open = false;
  }
  if (count) *count = styles;
  return kOk;
}

}  // namespace

int ParseStyleString(const char* text, int length, int index, int* count, StyleRecord* style) {
  return ScanStyles(text, length, index, count, [&](int i, const ParsedStyle& p) {
    return i == index ? ApplyStyle(p, style) : int(kOk);
  });
}

int GetAllStylesFromString(const char* text, int length, const StyleRecord* defaults,
                           StyleRecord* out) {
  StyleRecord start;
  if (defaults) start = *defaults; else InitStyleRecord(&start);
  return ScanStyles(text, length, -1, nullptr, [&](int i, const ParsedStyle& p) {
    StyleRecord r = start;
    const int status = ApplyStyle(p, &r);
    if (status == kOk && out) out[i] = r;
    return status;
  });
}

int CountStyles(const char* text, int length, int* count) {
  return ParseStyleString(text, length, -1, count, nullptr);
}

int GetStyleFromString(const char* text, int length, int i, const StyleRecord* defaults,
                       StyleRecord* out) {
  StyleRecord r;
  if (defaults) r = *defaults; else InitStyleRecord(&r);
  int n = 0;
  if (const int status = CountStyles(text, length, &n)) return status;
  if (n > 0) {
    const int index = ((i % n) + n) % n;
    if (const int status = ParseStyleString(text, length, index, nullptr, &r)) return status;
  }
  *out = r;
  return kOk;
}

}  // namespace oxe
