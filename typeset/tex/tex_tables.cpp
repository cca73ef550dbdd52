/*
 * Turns control words and character codes into the codes, classes, negations and names that
 * formula conversion needs. Two hand-written tables, commands and symbols, are the source: at
 * compile time they are merged into an index sorted by name, and a hash table over that index
 * serves LookUpTexControl. The symbol rows also feed three class structures: direct arrays for
 * ASCII and for one block of operators, and a sorted index that TexClassOfWide searches for the
 * rest. Smaller sets and lists answer questions about limits, delimiters, colours, function names
 * and error texts. Nothing here changes at run time, so the calls need no set-up and no particular
 * order.
 */
#include "typeset/tex/tex_tables.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "typeset/tex/tex_converter.h"

namespace oxe {
namespace {

// Names are case-sensitive, so "bmatrix" and "Bmatrix" are separate rows, and they are stored
// without the leading backslash. The rows need no sorting, since BuildNameIndex does that. The
// codes from "arccos" (0xE01C) to "tanh" (0xE03D) must stay consecutive and in the order of
// kFunctionNames, which TexFunctionName indexes by the distance from the first of them.
constexpr TexCommandRow kCommands[] = {
    {"atop", kTexCmdAtop},       {"bf", kTexCmdBf},           {"bmatrix", kTexCmdBmatrix},
    {"Bmatrix", kTexCmdBigBmatrix}, {"color", kTexCmdColor},  {"cr", kTexCmdCr},
    {"frac", kTexCmdFrac},       {"hbox", kTexCmdHbox},       {"left", kTexCmdLeft},
    {"matrix", kTexCmdMatrix},   {"mit", kTexCmdMit},         {"not", kTexCmdNot},
    {"of", kTexCmdOf},           {"over", kTexCmdOver},       {"pmatrix", kTexCmdPmatrix},
    {"right", kTexCmdRight},     {"rm", kTexCmdRm},           {"root", kTexCmdRoot},
    {"vmatrix", kTexCmdVmatrix}, {"Vmatrix", kTexCmdBigVmatrix},
    {"backslash", kTexCmdBackslash}, {"\\", kTexCmdNewRow},
    {"limits", kTexCmdLimits},   {"nolimits", kTexCmdNolimits},
    {"arccos", 0xE01C}, {"arcsin", 0xE01D}, {"arctan", 0xE01E}, {"arg", 0xE01F},
    {"cos", 0xE020},    {"cosh", 0xE021},   {"cot", 0xE022},    {"coth", 0xE023},
    {"csc", 0xE024},    {"deg", 0xE025},    {"det", 0xE026},    {"dim", 0xE027},
    {"begin", kTexCmdBegin}, {"end", kTexCmdEnd}, {"sb", '_'}, {"sp", '^'},
    {"{", kTexCmdLeftBrace}, {"}", kTexCmdRightBrace}, {"|", 0x2016},
    {"exp", 0xE028},    {"gcd", 0xE029},    {"hom", 0xE02A},    {"inf", 0xE02B},
    {"injlim", 0xE02C}, {"ker", 0xE02D},    {"lg", 0xE02E},     {"lim", 0xE02F},
    {"liminf", 0xE030}, {"limsup", 0xE031}, {"ln", 0xE032},     {"log", 0xE033},
    {"max", 0xE034},    {"min", 0xE035},    {"Pr", 0xE036},     {"projlim", 0xE037},
    {"sec", 0xE038},    {"sin", 0xE039},    {"sinh", 0xE03A},   {"sup", 0xE03B},
    {"tan", 0xE03C},    {"tanh", 0xE03D},
    {"acute", 0xE03E},  {"bar", 0xE03F},    {"breve", 0xE040},  {"check", 0xE041},
    {"dddot", 0xE042},  {"ddot", 0xE043},   {"dot", 0xE044},    {"grave", 0xE045},
    {"hat", 0xE046},    {"overline", 0xE047}, {"sqrt", kTexCmdSqrt}, {"tilde", 0xE049},
    {"underline", 0xE04A}, {"vec", 0xE04B}, {"widehat", 0xE04C}, {"widetilde", 0xE04D},
};

// Each row holds a name, a character code and a class. A null name means the character is only
// classified and no control word leads to it. Row order matters where a code appears twice,
// because the first row decides the class: 0x25B3 is listed as "triangle" with class 0 and later
// as "bigtriangleup" with class 2, so looking up its class gives 0.
constexpr TexSymbolRow kSymbols[] = {
    // Ordinary symbols, Greek and the spacing commands.
    {nullptr, '.', 0}, {"aleph", 0x2135, 0}, {"hbar", 0x210F, 0}, {"imath", 0x0131, 0},
    {"jmath", 0x0237, 0}, {"ell", 0x2113, 0}, {"wp", 0x2118, 0}, {"Re", 0x211C, 0},
    {"Im", 0x2111, 0}, {"partial", 0x2202, 0}, {"infty", 0x221E, 0}, {"prime", 0x2032, 0},
    {"emptyset", 0x2205, 0}, {"nabla", 0x2207, 0}, {"surd", 0x221A, 0}, {"top", 0x22A4, 0},
    {"bot", 0x22A5, 0}, {"perp", 0x22A5, 0}, {"angle", 0x2220, 0}, {"triangle", 0x25B3, 0},
    {"forall", 0x2200, 0}, {"exists", 0x2203, 0}, {"neg", 0x00AC, 0}, {"flat", 0x266D, 0},
    {"natural", 0x266E, 0}, {"sharp", 0x266F, 0}, {"clubsuit", 0x2663, 0},
    {"diamondsuit", 0x2662, 0}, {"heartsuit", 0x2661, 0}, {"spadesuit", 0x2660, 0},
    {"alpha", 0x03B1, 0}, {"beta", 0x03B2, 0}, {"gamma", 0x03B3, 0}, {"delta", 0x03B4, 0},
    {"varepsilon", 0x03B5, 0}, {"zeta", 0x03B6, 0}, {"eta", 0x03B7, 0}, {"theta", 0x03B8, 0},
    {"iota", 0x03B9, 0}, {"kappa", 0x03BA, 0}, {"lambda", 0x03BB, 0}, {"mu", 0x03BC, 0},
    {"nu", 0x03BD, 0}, {"xi", 0x03BE, 0}, {"omicron", 0x03BF, 0}, {"pi", 0x03C0, 0},
    {"rho", 0x03C1, 0}, {"varsigma", 0x03C2, 0}, {"sigma", 0x03C3, 0}, {"tau", 0x03C4, 0},
    {"upsilon", 0x03C5, 0}, {"varphi", 0x03C6, 0}, {"chi", 0x03C7, 0}, {"psi", 0x03C8, 0},
    {"omega", 0x03C9, 0}, {"vartheta", 0x03D1, 0}, {"phi", 0x03D5, 0}, {"varrho", 0x03F1, 0},
    {"epsilon", 0x03F5, 0},
    {",", 0xE05E, 0}, {"!", 0xE05F, 0}, {":", 0xE060, 0}, {";", 0xE061, 0},
    {"quad", 0xE062, 0}, {"qquad", 0xE063, 0},
    // Capital Greek.
    {"Alpha", 0x0391, 9}, {"Beta", 0x0392, 9}, {"Gamma", 0x0393, 9}, {"Delta", 0x0394, 9},
    {"Epsilon", 0x0395, 9}, {"Zeta", 0x0396, 9}, {"Eta", 0x0397, 9}, {"Theta", 0x0398, 9},
    {"Iota", 0x0399, 9}, {"Kappa", 0x039A, 9}, {"Lambda", 0x039B, 9}, {"Mu", 0x039C, 9},
    {"Nu", 0x039D, 9}, {"Xi", 0x039E, 9}, {"Omicron", 0x039F, 9}, {"Pi", 0x03A0, 9},
    {"Rho", 0x03A1, 9}, {"Sigma", 0x03A3, 9}, {"Tau", 0x03A4, 9}, {"Upsilon", 0x03A5, 9},
    {"Phi", 0x03A6, 9}, {"Chi", 0x03A7, 9}, {"Psi", 0x03A8, 9}, {"Omega", 0x03A9, 9},
    // Large operators.
    {"int", 0x222B, 1}, {"iint", 0x222C, 1}, {"iiint", 0x222D, 1}, {"iiiint", 0x2A0C, 1},
    {"oint", 0x222E, 1}, {"oiint", 0x222F, 1}, {"sum", 0x2211, 1}, {"prod", 0x220F, 1},
    {"coprod", 0x2210, 1}, {"bigcap", 0x22C2, 1}, {"bigcup", 0x22C3, 1},
    {"bigsqcup", 0x2A06, 1}, {"bigvee", 0x22C1, 1}, {"bigwedge", 0x22C0, 1},
    {"bigodot", 0x2A00, 1}, {"bigotimes", 0x2A02, 1}, {"bigoplus", 0x2A01, 1},
    {"biguplus", 0x2A04, 1},
    // Binary operators.
    {nullptr, '*', 2}, {"cdot", 0x22C5, 2}, {"times", 0x00D7, 2}, {"ast", 0x2217, 2},
    {"star", 0x22C6, 2}, {"diamond", 0x22C4, 2}, {"circ", 0x2218, 2}, {"bullet", 0x2219, 2},
    {"div", 0x00F7, 2}, {"lhd", 0x22B2, 2}, {"cap", 0x2229, 2}, {"cup", 0x222A, 2},
    {"sqcap", 0x2293, 2}, {"sqcup", 0x2294, 2}, {"triangleleft", 0x25C1, 2},
    {"triangleright", 0x25B7, 2}, {"wr", 0x2240, 2}, {"bigcirc", 0x25EF, 2},
    {"bigtriangleup", 0x25B3, 2}, {"bigtriangledown", 0x25BD, 2}, {"rhd", 0x22B3, 2},
    {"vee", 0x2228, 2}, {"wedge", 0x2227, 2}, {"otimes", 0x2297, 2}, {nullptr, 0x2298, 2},
    {"odot", 0x2299, 2}, {"dagger", 0x2020, 2}, {"ddagger", 0x2021, 2}, {"amalg", 0x2A3F, 2},
    {"unlhd", 0x22B4, 2}, {"unrhd", 0x22B5, 2},
    // Operators that may be prefix.
    {nullptr, '+', 3}, {nullptr, '-', 3}, {"pm", 0x00B1, 3}, {"mp", 0x2213, 3},
    {"setminus", 0x2216, 3}, {"uplus", 0x228E, 3}, {"oplus", 0x2295, 3},
    {"ominus", 0x2296, 3},
    {nullptr, '/', 4}, {nullptr, '\\', 4}, {nullptr, '|', 4},
    // Relations and arrows; the unnamed rows are the negations \not makes.
    {nullptr, ':', 5}, {nullptr, '=', 5}, {nullptr, '<', 5}, {nullptr, '>', 5},
    {"leq", 0x2264, 5}, {"le", 0x2264, 5}, {"prec", 0x227A, 5}, {"preceq", 0x227C, 5},
    {nullptr, 0x22E0, 5}, {"ll", 0x226A, 5}, {"subset", 0x2282, 5}, {"subseteq", 0x2286, 5},
    {nullptr, 0x2288, 5}, {"sqsubseteq", 0x2291, 5}, {"in", 0x2208, 5}, {"vdash", 0x22A2, 5},
    {"smile", 0x2323, 5}, {"frown", 0x2322, 5}, {"sqsubset", 0x228F, 5}, {"geq", 0x2265, 5},
    {"ge", 0x2265, 5}, {"succ", 0x227B, 5}, {"succeq", 0x227D, 5}, {nullptr, 0x22E1, 5},
    {"gg", 0x226B, 5}, {"supset", 0x2283, 5}, {"supseteq", 0x2287, 5}, {nullptr, 0x2289, 5},
    {"sqsupseteq", 0x2292, 5}, {"ni", 0x220B, 5}, {nullptr, 0x220C, 5}, {"dashv", 0x22A3, 5},
    {"mid", 0x2223, 5}, {"parallel", 0x2225, 5}, {"sqsupset", 0x2290, 5},
    {"equiv", 0x2261, 5}, {nullptr, 0x2262, 5}, {"sim", 0x223C, 5}, {"simeq", 0x2243, 5},
    {nullptr, 0x2244, 5}, {"asymp", 0x224D, 5}, {"approx", 0x2248, 5}, {nullptr, 0x2249, 5},
    {"cong", 0x2245, 5}, {"bowtie", 0x22C8, 5}, {"propto", 0x221D, 5}, {"models", 0x22A8, 5},
    {"doteq", 0x2250, 5}, {"Join", 0x2A1D, 5}, {"neq", 0x2260, 5}, {"ne", 0x2260, 5},
    {"nsim", 0x2241, 5}, {"ncong", 0x2247, 5}, {"nless", 0x226E, 5}, {"ngtr", 0x226F, 5},
    {nullptr, 0x2270, 5}, {nullptr, 0x2271, 5}, {"nprec", 0x2280, 5}, {"nsucc", 0x2281, 5},
    {"notin", 0x2209, 5}, {nullptr, 0x2284, 5}, {nullptr, 0x2285, 5},
    {"leftarrow", 0x2190, 5}, {"gets", 0x2190, 5}, {"uparrow", 0x2191, 5},
    {"rightarrow", 0x2192, 5}, {"to", 0x2192, 5}, {"downarrow", 0x2193, 5},
    {"leftrightarrow", 0x2194, 5}, {"updownarrow", 0x2195, 5}, {"nwarrow", 0x2196, 5},
    {"nearrow", 0x2197, 5}, {"searrow", 0x2198, 5}, {"swarrow", 0x2199, 5},
    {"mapsto", 0x21A6, 5}, {"hookleftarrow", 0x21A9, 5}, {"hookrightarrow", 0x21AA, 5},
    {"Longleftrightarrow", 0x27FA, 5}, {"longmapsto", 0x27FC, 5}, {"Leftarrow", 0x21D0, 5},
    {"Uparrow", 0x21D1, 5}, {"Rightarrow", 0x21D2, 5}, {"Downarrow", 0x21D3, 5},
    {"Leftrightarrow", 0x21D4, 5}, {"Updownarrow", 0x21D5, 5},
    // Opening, closing, punctuation.
    {nullptr, '(', 6}, {"lbrack", 0x005B, 6}, {"lbrace", 0x007B, 6}, {"lfloor", 0x230A, 6},
    {"langle", 0x27E8, 6}, {"lceil", 0x2308, 6},
    {nullptr, '!', 7}, {nullptr, ')', 7}, {nullptr, '?', 7}, {"rbrack", 0x005D, 7},
    {"rbrace", 0x007D, 7}, {"rfloor", 0x230B, 7}, {"rangle", 0x27E9, 7}, {"rceil", 0x2309, 7},
    {nullptr, ';', 8}, {nullptr, ',', 8}, {"ldots", 0x2026, 8}, {"vdots", 0x22EE, 8},
    {"cdots", 0x22EF, 8}, {"ddots", 0x22F1, 8},
};

constexpr int kCommandCount = static_cast<int>(std::size(kCommands));
constexpr int kSymbolCount = static_cast<int>(std::size(kSymbols));

// Orders names by unsigned bytes and can run at compile time. A shorter name sorts before a longer
// one that begins with it, since its terminator is the smaller byte: "sin" comes before "sinh".
constexpr int NameCompare(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (*a != *b) return static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b) ? -1 : 1;
    // Reached only when both bytes are equal, so a zero here ends both names at once and neither
    // is read past its terminator.
    if (*a == '\0') return 0;
  }
}

// Counts the rows that will enter the name index. The count has to be a constant expression,
// because it sizes the arrays built below.
constexpr int CountNamedSymbols() {
  int n = 0;
  for (const TexSymbolRow& row : kSymbols) n += row.name != nullptr;
  return n;
}

// Every control word of both tables, sorted by name and, for equal names,
// by table order, so that the first entry of a name is the first row.
struct NameEntry {
  const char* name;
  uint16_t code;
  // Position in the merged sequence, commands first and then named symbols; it settles ties
  // between equal names.
  int order;
};
constexpr int kNameCount = kCommandCount + CountNamedSymbols();

// Commands are appended before symbols, so a name present in both tables would resolve to its
// command. The number of entries written must equal kNameCount, which holds because the null test
// here is the one CountNamedSymbols uses.
constexpr std::array<NameEntry, kNameCount> BuildNameIndex() {
  std::array<NameEntry, kNameCount> index{};
  int n = 0;
  for (const TexCommandRow& row : kCommands) {
    index[n] = {row.name, row.code, n};
    ++n;
  }
  for (const TexSymbolRow& row : kSymbols)
    if (row.name != nullptr) {
      index[n] = {row.name, row.code, n};
      ++n;
    }
  std::sort(index.begin(), index.end(), [](const NameEntry& a, const NameEntry& b) {
    const int c = NameCompare(a.name, b.name);
    // std::sort does not keep equal elements in their original order, so the position has to be
    // compared explicitly.
    return c != 0 ? c < 0 : a.order < b.order;
  });
  return index;
}
constexpr std::array<NameEntry, kNameCount> kNameIndex = BuildNameIndex();

// The first entry of every name in an open-addressed hash table: a look-up
// hashes the name once and compares it with the one or two names its slot
// chain holds, instead of searching among many.
constexpr int kNameSlots = 1024;  // a power of two, well above kNameCount
// Keeps the table less than half full. Probing stops only at an empty slot, so at least one must
// exist or the search for an unknown name would never end.
static_assert(kNameSlots > 2 * kNameCount);
// Cannot clash with a real index, because the assertion above keeps kNameCount below 512.
constexpr uint16_t kNoName = 0xFFFF;

// The table is built from char names and searched with 16-bit ones, and both must hash alike. They
// do for ASCII names; a byte above 0x7F could be negative as a char, widen differently and make
// its name unfindable, so names in the tables must stay ASCII.
template <typename Char>
constexpr uint32_t HashName(const Char* name, int length) {
  // An FNV-1a style hash: xor in the character, then multiply, with unsigned arithmetic that wraps
  // harmlessly.
  uint32_t h = 2166136261u;
  for (int i = 0; i < length; ++i) h = (h ^ static_cast<uint32_t>(name[i])) * 16777619u;
  // Mixes high bits into the low ones, as the slot mask keeps only the lowest ten.
  return h ^ (h >> 15);
}

constexpr int NameLength(const char* name) {
  int n = 0;
  while (name[n] != '\0') ++n;
  return n;
}

// Storing the length beside the index lets a look-up reject most wrong candidates without reading
// their names.
struct NameSlot {
  uint16_t entry;  // index in kNameIndex, kNoName for an empty slot
  uint8_t length;
};
// Places names by linear probing: each takes the slot its hash selects, or the next free one,
// wrapping from 1023 to 0. LookUpTexControl must walk the same path, so the hash, the mask and the
// step have to change in both places together.
constexpr std::array<NameSlot, kNameSlots> BuildNameSlots() {
  std::array<NameSlot, kNameSlots> slots{};
  // Zero-initialised slots would all point at entry 0, a real name, so they are marked empty
  // first.
  for (NameSlot& slot : slots) slot = {kNoName, 0};
  for (int i = 0; i < kNameCount; ++i) {
    // Only the first entry of a name: it is the first matching row.
    if (i > 0 && NameCompare(kNameIndex[i - 1].name, kNameIndex[i].name) == 0) continue;
    const int length = NameLength(kNameIndex[i].name);
    // During constant evaluation a throw is a compile error, so an overlong name stops the build
    // instead of being cut to fit the eight-bit length.
    if (length > 255) throw "a control name too long for its slot";
    uint32_t at = HashName(kNameIndex[i].name, length) & (kNameSlots - 1);
    while (slots[at].entry != kNoName) at = (at + 1) & (kNameSlots - 1);
    slots[at] = {static_cast<uint16_t>(i), static_cast<uint8_t>(length)};
  }
  return slots;
}
constexpr std::array<NameSlot, kNameSlots> kNameSlotTable = BuildNameSlots();

// Every classified character, sorted by code and table order.
struct ClassEntry {
  uint16_t code;
  uint8_t texClass;
  int order;
};
// Takes in the unnamed rows too, since a character needs a class whether or not a control word
// produces it.
constexpr std::array<ClassEntry, kSymbolCount> BuildClassIndex() {
  std::array<ClassEntry, kSymbolCount> index{};
  for (int i = 0; i < kSymbolCount; ++i) index[i] = {kSymbols[i].code, kSymbols[i].texClass, i};
  std::sort(index.begin(), index.end(), [](const ClassEntry& a, const ClassEntry& b) {
    // With equal codes in table order, a lower-bound search lands on the earliest row for that
    // code.
    return a.code != b.code ? a.code < b.code : a.order < b.order;
  });
  return index;
}
constexpr std::array<ClassEntry, kSymbolCount> kClassIndex = BuildClassIndex();

// The classes of the ASCII characters, most of a formula, looked up directly.
constexpr std::array<uint8_t, 128> BuildAsciiClasses() {
  // Characters without a symbol row, such as letters and digits, keep 0, the class of the ordinary
  // rows.
  std::array<uint8_t, 128> classes{};
  // The inner loop runs backwards so that the earliest row for a code is written last and wins,
  // the same rule the sorted index follows.
  for (int c = 127; c >= 0; --c)
    for (int i = kSymbolCount - 1; i >= 0; --i)
      if (kSymbols[i].code == c) classes[c] = kSymbols[i].texClass;
  return classes;
}

// The classes of the mathematical operators block (U+2200 to U+22FF), where
// the symbols past ASCII that formulas use most lie (\cdot, \le, \in...),
// also looked up directly.
constexpr uint16_t kOperatorBlock = 0x2200;
// Slot n holds the class of 0x2200 + n: \in is 0x2208, so slot 8 becomes 5. Rows are walked from
// last to first so that the earliest one wins, and unlisted characters keep 0.
constexpr std::array<uint8_t, 256> BuildOperatorBlockClasses() {
  std::array<uint8_t, 256> classes{};
  for (int i = kSymbolCount - 1; i >= 0; --i) {
    const int c = kSymbols[i].code;
    if (c >= kOperatorBlock && c < kOperatorBlock + 256) classes[c - kOperatorBlock] = kSymbols[i].texClass;
  }
  return classes;
}
constexpr std::array<uint8_t, 256> kOperatorBlockClasses = BuildOperatorBlockClasses();

struct NegationPair {
  uint16_t relation, negated;
};
// Each negated code also has a class 5 row in kSymbols, so the result of a negation is still
// classed as a relation. A pair added here needs such a row as well, or its result would fall back
// to ordinary.
constexpr NegationPair kNegations[] = {
    {'<', 0x226E},    {'>', 0x226F},    {'=', 0x2260},    {0x2248, 0x2249}, {0x2261, 0x2262},
    {0x2264, 0x2270}, {0x2265, 0x2271}, {0x2208, 0x2209}, {0x220B, 0x220C}, {0x223C, 0x2241},
    {0x2243, 0x2244}, {0x2282, 0x2284}, {0x2283, 0x2285}, {0x2286, 0x2288}, {0x2287, 0x2289},
    {0x2245, 0x2247}, {0x227A, 0x2280}, {0x227B, 0x2281}, {0x227C, 0x22E0}, {0x227D, 0x22E1},
};

// Ten of the function names, among them lim, max and sup, and the class 1 symbols except the
// integrals, which are left out on purpose of the set: 0x2211 (\sum) is in, 0x222B (\int) is not.
constexpr uint16_t kLimitsCodes[] = {
    0xE026, 0xE029, 0xE02B, 0xE02F, 0xE030, 0xE031, 0xE034, 0xE035, 0xE036, 0xE03B,
    0x2211, 0x220F, 0x2210, 0x22C2, 0x22C3, 0x2A06, 0x22C1, 0x22C0, 0x2A00, 0x2A02,
    0x2A01, 0x2A04,
};

// This set and the closing one list their brackets in matching order, but they are only searched
// for membership; no code here pairs them by position.
constexpr uint16_t kOpening[] = {'(', '[', '{', 0x2308, 0x230A, 0x27E8};
constexpr uint16_t kClosing[] = {')', ']', '}', 0x2309, 0x230B, 0x27E9};
// Delimiters with no opening or closing side of their own. In TeX a dot after \left or \right
// stands for an absent delimiter, which is why it belongs to the set.
constexpr uint16_t kLeftRightOnly[] = {'|', '/', '\\', '<', '>', 0x2016, '.'};

// A linear scan; the array length is deduced, so a set can grow without a separate count to
// update.
template <size_t N>
bool Contains(const uint16_t (&set)[N], uint16_t c) {
  return std::find(std::begin(set), std::end(set), c) != std::end(set);
}

// Texts for the function codes, in code order. Some differ from the control word: \injlim gives
// "inj lim" and \liminf gives "lim inf", with a space.
constexpr const char* kFunctionNames[] = {
    "arccos", "arcsin", "arctan", "arg", "cos", "cosh", "cot", "coth", "csc", "deg",
    "det", "dim", "exp", "gcd", "hom", "inf", "inj lim", "ker", "lg", "lim",
    "lim inf", "lim sup", "ln", "log", "max", "min", "Pr", "proj lim", "sec", "sin",
    "sinh", "sup", "tan", "tanh",
};
// Catches a missing or surplus name, but not two names in the wrong order.
static_assert(std::size(kFunctionNames) == kTexCmdLastFunction - kTexCmdFirstFunction + 1);

}  // namespace

// A const object at namespace scope is local to its source file by default; extern makes this one
// visible to others. The initialiser is a constant expression, so the array is filled before any
// start-up code runs.
extern const std::array<uint8_t, 128> kTexAsciiClasses = BuildAsciiClasses();

// Values hold red in the top byte, then green, then blue, and end in FF in each row: "navy" is
// 0x000080FF. The position of a row is the index that TexColourIndex returns, so reordering rows
// changes those results.
const TexColourName kTexColours[kTexColourCount] = {
    {"black", 0x000000FF},  {"silver", 0xC0C0C0FF}, {"gray", 0x808080FF},
    {"white", 0xFFFFFFFF},  {"maroon", 0x800000FF}, {"red", 0xFF0000FF},
    {"purple", 0x800080FF}, {"fuchsia", 0xFF00FFFF}, {"green", 0x008000FF},
    {"lime", 0x00FF00FF},   {"olive", 0x808000FF},  {"yellow", 0xFFFF00FF},
    {"navy", 0x000080FF},   {"blue", 0x0000FFFF},   {"teal", 0x008080FF},
    {"aqua", 0x00FFFFFF},
};

// Matches all 32 bits, including the last byte: 0xFF0000FF gives 5 (red), while 0xFF000080 gives
// -1.
int TexColourIndex(uint32_t value) {
  for (int i = 0; i < kTexColourCount; ++i)
    if (kTexColours[i].value == value) return i;
  return -1;
}

// The caller gets a pointer to constant static storage and must not free it; count must not be
// null.
const TexCommandRow* TexCommandTable(int* count) {
  *count = kCommandCount;
  return kCommands;
}

// Unlike the command rows, some of these have a null name, so a caller has to test it before use.
const TexSymbolRow* TexSymbolTable(int* count) {
  *count = kSymbolCount;
  return kSymbols;
}

// The name is given by length and needs no terminator. On failure the code is left untouched, so
// it may be read only after a true result.
bool LookUpTexControl(const uint16_t* name, int length, uint16_t* code) {
  // Slots store lengths up to 255, so a longer name cannot match and is turned away before it is
  // hashed.
  if (length <= 0 || length > 255) return false;
  for (uint32_t at = HashName(name, length) & (kNameSlots - 1);; at = (at + 1) & (kNameSlots - 1)) {
    const NameSlot slot = kNameSlotTable[at];
    // Names are never removed from the table, so an empty slot proves that the name was not placed
    // further along the chain.
    if (slot.entry == kNoName) return false;
    // Must come before the characters are compared: equal lengths keep the reads inside the stored
    // name and stop "sin" from matching the start of "sinh".
    if (slot.length != length) continue;
    const char* entry = kNameIndex[slot.entry].name;
    int i = 0;
    while (i < length && name[i] == static_cast<unsigned char>(entry[i])) ++i;
    if (i == length) {
      *code = kNameIndex[slot.entry].code;
      return true;
    }
  }
}

// Tries the direct array first, then a binary search. For 0x2192 the search finds the "rightarrow"
// row, class 5; for a code without a row it answers kTexOrdinary.
int TexClassOfWide(uint16_t c) {
  if (c >= kOperatorBlock && c < kOperatorBlock + 256) return kOperatorBlockClasses[c - kOperatorBlock];
  const auto* found = std::lower_bound(kClassIndex.begin(), kClassIndex.end(), c,
                                       [](const ClassEntry& e, uint16_t v) { return e.code < v; });
  // The lower bound is the first code not less than c, so it may be the next larger one or the
  // end; the end must be ruled out before the entry is read.
  if (found == kClassIndex.end() || found->code != c) return kTexOrdinary;
  return found->texClass;
}

// Zero means that no negated form is listed, so callers must test for it before using the result
// as a character.
uint16_t TexNegationOf(uint16_t c) {
  for (const NegationPair& pair : kNegations)
    if (pair.relation == c) return pair.negated;
  return 0;
}

bool IsTexLimitsCode(uint16_t c) { return Contains(kLimitsCodes, c); }
bool IsTexOpeningDelimiter(uint16_t c) { return Contains(kOpening, c); }
bool IsTexClosingDelimiter(uint16_t c) { return Contains(kClosing, c); }
// Independent of the class of a character: '<' is a class 5 relation in kSymbols and is still
// accepted here.
bool IsTexLeftRightOnly(uint16_t c) { return Contains(kLeftRightOnly, c); }

// Codes outside the function range give an empty string rather than null, so the result can be
// used as text without a test.
const char* TexFunctionName(uint16_t code) {
  if (code < kTexCmdFirstFunction || code > kTexCmdLastFunction) return "";
  return kFunctionNames[code - kTexCmdFirstFunction];
}

const char* TexErrorMessage(int code) {
  // The position of a text is its error code, counted from 0 for "OK": code 5 gives "Unknown
  // control sequence". Inserting a text in the middle shifts the codes of those after it.
  static const char* const kMessages[] = {
      "OK",
      "Initialization error",
      "End",
      "Trailing backslash",
      "Token too large",
      "Unknown control sequence",
      "Unknown environment name",
      "Stack overflow",
      "Invalid token",
      "Invalid parenthesis token",
      "Multiple \\over",
      "Missing argument",
      "Invalid argument",
      "\\root without \\of",
      "Invalid argument of \\not",
      "Invalid limit control",
      "Empty math",
      "Unclosed group",
      "Unexpected }",
      "Multiple superscripts",
      "Multiple subscripts",
      "Illegal parameter number",
      "Unexpected &",
      "Unexpected \\cr",
      "Unexpected $",
      "Unexpected \\right",
      "Unexpected \\end",
      "Mismatched \\end",
      "Unexpected \\of",
      "Unknown color",
      "Missing \\right",
      "Garbage after final $",
      "Write out-of-memory error",
      "Conversion error",
      "Internal error",
      "Not implemented",
  };
  // Negative codes and codes past the last text get a placeholder, so the result is never null.
  // The size is cast to int to keep the comparison signed.
  if (code < 0 || code >= static_cast<int>(std::size(kMessages))) return "???";
  return kMessages[code];
}

}  // namespace oxe
