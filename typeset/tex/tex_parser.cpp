// The operator-precedence parser of TeX formulas. Each token either pushes an
// operand, an operator waiting for its operand or a group onto the stack of
// open nodes, or closes open nodes into the ones below them down to a level;
// arguments of commands are single tokens or braced groups that close into
// their command's node when their '}' arrives.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "typeset/tex/mathml_writer.h"
#include "typeset/tex/tex_converter.h"
#include "typeset/tex/tex_tables.h"
#include "typeset/tex/tex_tokenizer.h"
#include "typeset/tex/tex_tree.h"

namespace oxe {
namespace {

using State = TexConverterState;

// Closing levels that are not the precedence of an arriving operator.
constexpr int kCloseAll = 0;
// A lower level closes more. A row end at 1 also closes the cell that an '&' at 2 leaves on top,
// and OnCell and OnRowEnd each test the top node on that basis.
constexpr int kCloseRow = 1;
constexpr int kCloseCell = 2;
constexpr int kCloseOf = 3;
constexpr int kCloseFence = 5;
constexpr int kCloseJuxtaposition = 15;
constexpr int kCloseSpace = 17;

// A name of exactly 15 units is still compared with the table; a 16th unit before the '}' ends in
// kTexUnknownColor.
constexpr int kLongestColourName = 15;
// OnToken's answer for a final '$': the formula ends there.
constexpr int kFinalDollar = -1;
// A longer name is answered with kTexInvalidArgument, a shorter one that is not known with
// kTexUnknownEnvironment.
constexpr int kLongestEnvironmentName = 31;

bool IsDigit(uint16_t c) { return c >= '0' && c <= '9'; }

uint16_t OperandWord(int kind) { return TexKindWord(kind, kTexPrecOperand); }

// The text length is tested before the code is read, because a fenced or \left node has no text
// and its first child would be read instead.
bool TopIs(State* s, int kind, uint16_t code) {
  if (!TexTopIsNode(s)) return false;
  const uint32_t top = TexTopNode(s);
  return TexKindOf(TexNodeKindWord(s, top)) == kind && TexNodeTextLength(s, top) >= 1 &&
         TexNodeCode(s, top) == code;
}

// An open node that waits for its content: \left, a matrix or an array.
bool TopIsOpenBarrier(State* s, int kind) {
  // The stack holds group entries as well as node offsets, so the entry must be known to be a node
  // before its kind word is read.
  if (!TexTopIsNode(s)) return false;
  const uint16_t word = TexNodeKindWord(s, TexTopNode(s));
  // SealTop raises the precedence of a finished matrix or array, so one that is already closed is
  // no longer taken for one still waiting.
  return TexKindOf(word) == kind && TexPrecedenceOf(word) == kTexPrecBarrier;
}

// The extent runs from the node to the end of the used area. An operator of one character without
// children measures 7 + 1 = 8 units, and anything attached makes it longer.
bool TopHasNoChildren(State* s) {
  const uint32_t top = TexTopNode(s);
  return TexTopExtent(s) == uint32_t(kTexNodeHeaderUnits + TexNodeTextLength(s, top));
}

// A finished barrier (a closed group's content, a closed root, fence or
// environment) must not stop later closings.
void SealTop(State* s) {
  const uint32_t top = TexTopNode(s);
  if (TexPrecedenceOf(TexNodeKindWord(s, top)) <= kTexPrecOpenFence)
    SetTexPrecedence(s, top, kTexPrecOperand);
}

// Puts back the font and colour kept in the node's header, so that a \bf or \color inside a cell,
// a row, a table or a \left pair ends with it.
void RestoreStyleFromNode(State* s, uint32_t offset) {
  const uint16_t* node = TexNodeAt(s, offset);
  s->font = node[3];
  s->colour = ReadTexUnits32(node + 4);
}

// A group entry carries its colour as an index into kTexColours, so s->colour must come from that
// table to survive a group. The modulo keeps the index inside the table.
void RestoreStyleFromGroup(State* s, uint32_t entry) {
  s->font = static_cast<uint16_t>(TexGroupFont(entry));
  s->colour = kTexColours[TexGroupColourIndex(entry) % kTexColourCount].value;
}

// --- Operands and operators ---------------------------------------------------------

// Before something that starts an operand: when an operand precedes, the two
// are joined by function application (an identifier before a fence, a
// scripted named function or large operator) or by invisible times.
int Juxtapose(State* s, bool opensFence) {
  // This test also protects the reads below: the flag starts at 1 and is cleared once a node is on
  // top, so past this line there is a top node to look at.
  if (s->expectingOperand) return kTexOk;
  const uint32_t previous = TexTopNode(s);
  const uint16_t word = TexNodeKindWord(s, previous);
  // The node before is inspected before CloseTexTo, which may fold it into the one below. So f( is
  // joined by application, but 2( by invisible times.
  bool apply = opensFence && TexKindOf(word) == kTexIdentifier;
  const uint16_t code = TexNodeCode(s, previous);
  if (TexKindOf(word) == kTexStructure &&
      (code == kTexCodeSup || code == kTexCodeSub || code == kTexCodeSubSup)) {
    // The first child follows the node's text directly. For \sin^2 x the base has become
    // kTexScriptedFunction in TakeScriptBase and the join is application; for x^2 y the base is an
    // identifier and the join is a product.
    const uint32_t base = previous + kTexNodeHeaderUnits + TexNodeTextLength(s, previous);
    if (base < uint32_t(s->nodeUnitsUsed)) {
      const int baseKind = TexKindOf(TexNodeKindWord(s, base));
      apply = baseKind == kTexLargeOperator || baseKind == kTexScriptedFunction;
    }
  }
  if (const int code2 = CloseTexTo(s, kCloseJuxtaposition)) return code2;
  const uint32_t top = TexTopNode(s);
  if (apply) {
    if (const int c = WrapTexTop(s, TexKindWord(kTexInfix, kTexPrecApply), kTexCodeApply)) return c;
  } else {
    const uint16_t times = TexKindWord(kTexInfix, kTexPrecInvisibleTimes);
    // When the closing leaves a product on top, the next factor becomes one more child of it: in
    // abc, c joins the node that already holds a and b instead of nesting it.
    const bool continues = TexNodeKindWord(s, top) == times && TexNodeCode(s, top) == kTexCodeInvisibleTimes;
    if (!continues)
      if (const int c = WrapTexTop(s, times, kTexCodeInvisibleTimes)) return c;
  }
  // The new operator now waits, so the caller must push a node or open something next.
  s->expectingOperand = 1;
  return kTexOk;
}

// Pushes an operand that is complete at once. Juxtapose first ties it to an operand before it, and
// clearing the flag lets the next operator see it as its left side.
int PushOperand(State* s, int kind, uint16_t c) {
  if (const int code = Juxtapose(s, false)) return code;
  if (const int code = PushTexNode(s, OperandWord(kind), c)) return code;
  s->expectingOperand = 0;
  return kTexOk;
}

// An operator between two operands: it closes to its precedence, then either
// goes on with the node of the same associative operator or takes what is
// finished as its first operand (the empty operand when there is none).
int Infix(State* s, uint16_t kindWord, uint16_t c, int level) {
  if (const int code = CloseTexTo(s, level)) return code;
  const uint32_t top = TexTopNode(s);
  // The whole kind word and the character must agree. With the associative bit set, a second equal
  // operator adds a third child to the same node; another operator of the same level wraps the
  // first node as its left operand.
  const bool continues = (kindWord & kTexAssociative) != 0 && TexNodeKindWord(s, top) == kindWord &&
                         TexNodeTextLength(s, top) == 1 && TexNodeCode(s, top) == c;
  if (!continues)
    if (const int code = WrapTexTop(s, kindWord, c)) return code;
  s->expectingOperand = 1;
  return kTexOk;
}

// The precedence serves twice: it is packed into the kind word and it is the level down to which
// open nodes are closed.
int Infix(State* s, int kind, int precedence, uint16_t c) {
  return Infix(s, TexKindWord(kind, precedence), c, precedence);
}

// An operator that waits for the operand after it.
int Prefix(State* s, int kind, int precedence, const uint16_t* text, int length) {
  // An operand before a prefix operator is joined to it first, so in 2\sum the sum becomes a
  // factor of a product.
  if (const int code = Juxtapose(s, false)) return code;
  if (const int code = PushTexNode(s, TexKindWord(kind, precedence), text, length)) return code;
  s->expectingOperand = 1;
  return kTexOk;
}

int OnOperatorClass(State* s, int texClass, uint16_t c) {
  // The same character is infix or prefix depending on what precedes it: in a-b the minus finds a
  // finished operand, while in a=-b the relation has just set expectingOperand and the minus
  // becomes a prefix.
  const bool infix = !s->expectingOperand;
  switch (texClass) {
    case kTexLargeOp: {
      // The limits mark travels inside the precedence and so reaches the kind word, where OnLimits
      // can set or clear it later.
      const int precedence = kTexPrecLargeOp + (IsTexLimitsCode(c) ? kTexPrecLimitsMark : 0);
      return Prefix(s, kTexLargeOperator, precedence, &c, 1);
    }
    case kTexBinary:
      if (infix) return Infix(s, kTexInfix, kTexPrecBinary, c);
      return Prefix(s, kTexPrefix, kTexPrecPrefix, &c, 1);
    case kTexPlusMinus:
      if (infix) return Infix(s, kTexInfix, kTexPrecPlus, c);
      return Prefix(s, kTexPrefix, kTexPrecPrefix, &c, 1);
    case kTexSlash:
      if (infix) return Infix(s, kTexInfix, kTexPrecSlash, c);
      return Prefix(s, kTexPrefix, kTexPrecPrefix, &c, 1);
    case kTexRelationClass:
      // Relations and punctuation have no prefix form; with nothing before them they go through
      // Infix all the same.
      return Infix(s, kTexRelation, kTexPrecRelation, c);
    case kTexPunctuation:
      return Infix(s, kTexInfix, kTexPrecPunctuation, c);
    default:
      return PushOperand(s, kTexIdentifier, c);
  }
}

int OnNamedFunction(State* s, uint16_t command) {
  // In inline style the mark is left off even for functions that would take limits; a following
  // \limits can still set it through OnLimits.
  const bool limits = IsTexLimitsCode(command) && (s->flags & kTexInlineStyle) == 0;
  const char* name = TexFunctionName(command);
  uint16_t text[16];
  int length = 0;
  // The name is widened from one byte to one unit per character, and at most the 16 units of the
  // buffer are filled.
  while (name[length] != '\0' && length < 16) {
    text[length] = static_cast<unsigned char>(name[length]);
    ++length;
  }
  return Prefix(s, kTexFunction, kTexPrecFunction + (limits ? kTexPrecLimitsMark : 0), text, length);
}

// After an operand the space becomes a node round it that waits for a second operand; otherwise it
// is a node that waits for a single one. In a\,\,b the first space wraps a and the second, finding
// the flag set, is pushed as a space before b.
int OnSpacing(State* s, uint16_t c) {
  if (!s->expectingOperand) {
    if (const int code = CloseTexTo(s, kCloseSpace)) return code;
    if (const int code = WrapTexTop(s, TexKindWord(kTexSpaceBetween, kTexPrecSpace), c)) return code;
  } else {
    if (const int code = PushTexNode(s, TexKindWord(kTexSpaceBefore, kTexPrecSpace), c)) return code;
  }
  s->expectingOperand = 1;
  return kTexOk;
}

// --- Fences ----------------------------------------------------------------------------

int OnOpeningFence(State* s, uint16_t c) {
  if (const int code = Juxtapose(s, true)) return code;
  // The fenced node has no text of its own: its fences are children. The opening one is pushed and
  // attached at once, which leaves the fenced node on top and open for its content.
  if (const int code = PushTexNode(s, TexKindWord(kTexFenced, kTexPrecOpenFence), nullptr, 0))
    return code;
  if (const int code = PushTexNode(s, OperandWord(kTexFence), c)) return code;
  if (const int code = AttachTexTop(s)) return code;
  // The content starts afresh, so the minus in (-x) is read as a prefix and not as a subtraction
  // from the fence.
  s->expectingOperand = 1;
  return kTexOk;
}

// Appends a fence character to the top node and finishes it.
int CloseFencedTop(State* s, int fenceKind, uint16_t c) {
  if (const int code = PushTexNode(s, OperandWord(fenceKind), c)) return code;
  if (const int code = AttachTexTop(s)) return code;
  // Sealing comes after the attach, when the fenced node is on top again; from here on it counts
  // as an ordinary operand.
  SealTop(s);
  s->expectingOperand = 0;
  return kTexOk;
}

// A closing fence closes the innermost open fence, whatever its opening
// character (half-open intervals). Without one it follows what precedes it
// inside a fenced node of its own, as do '!' and '?', which close nothing.
int OnClosingFence(State* s, uint16_t c, bool closes) {
  if (closes) {
    if (const int code = CloseTexTo(s, kCloseFence)) return code;
    // Kind alone is not enough here. In a)) after one opening fence, the first ')' has already
    // sealed its node, so the second one fails the precedence test and goes on to the wrapping
    // below.
    const uint16_t word = TexNodeKindWord(s, TexTopNode(s));
    if (TexKindOf(word) == kTexFenced && TexPrecedenceOf(word) == kTexPrecOpenFence)
      return CloseFencedTop(s, kTexFence, c);
  } else if (s->expectingOperand) {
    // A '!' or '?' with nothing before it gets the empty operand to stand behind, since the wrap
    // below needs a finished node on top.
    if (const int code = PushTexNode(s, OperandWord(kTexStructure), kTexCodeEmpty)) return code;
    s->expectingOperand = 0;
  }
  // Without a closing step only the operand on top is taken: in a+b! the new node holds b and '!',
  // and the sum stays open below it.
  if (const int code = WrapTexTop(s, TexKindWord(kTexFenced, kTexPrecOperand), nullptr, 0)) return code;
  return CloseFencedTop(s, kTexFence, c);
}

// The delimiter after \left or \right: 0 with *c, or with *none for '.'.
int ReadLeftRightDelimiter(State* s, uint16_t* c, bool* none) {
  TexToken token{};
  const int got = NextTexToken(s, &token);
  if (got == kTexEnd) return kTexMissingArgument;
  if (got != kTexOk) return got;
  uint16_t d = token.c;
  // \{ and \} come from the tokenizer as command codes and are turned back into their characters
  // here. Other commands cannot be delimiters.
  if (token.control) {
    if (d == kTexCmdLeftBrace) d = '{';
    else if (d == kTexCmdRightBrace) d = '}';
    else if (d == kTexCmdBackslash) d = '\\';
    else if (IsTexCommandCode(d)) return kTexInvalidParenthesis;
  } else if (d == '{' || d == '}') {
    return kTexInvalidParenthesis;  // a brace that is not \{ or \} opens or closes a group
  }
  *none = d == '.';
  // The character has to be in one of the three delimiter tables, so a letter or digit after \left
  // is refused.
  if (!*none && !IsTexOpeningDelimiter(d) && !IsTexClosingDelimiter(d) && !IsTexLeftRightOnly(d))
    return kTexInvalidParenthesis;
  *c = d;
  return kTexOk;
}

// A '.' still puts a child into the node, the empty operand, so the place of each delimiter is
// filled whether it is visible or not.
int PushLeftRightDelimiter(State* s, uint16_t c, bool none) {
  if (none) return PushTexNode(s, OperandWord(kTexStructure), kTexCodeEmpty);
  return PushTexNode(s, OperandWord(kTexLeftRightFence), c);
}

int OnLeft(State* s) {
  uint16_t c = 0;
  bool none = false;
  if (const int code = ReadLeftRightDelimiter(s, &c, &none)) return code;
  if (const int code = Juxtapose(s, true)) return code;
  // The barrier precedence holds against CloseTexTo even at kCloseAll. That is why OnRight,
  // OnCloseBrace and FinishFormula look for a barrier on top after closing everything.
  if (const int code = PushTexNode(s, TexKindWord(kTexLeftRight, kTexPrecBarrier), nullptr, 0))
    return code;
  if (const int code = PushLeftRightDelimiter(s, c, none)) return code;
  if (const int code = AttachTexTop(s)) return code;
  s->expectingOperand = 1;
  return kTexOk;
}

int OnRight(State* s) {
  if (const int code = CloseTexTo(s, kCloseAll)) return code;
  // After closing, the \left node must be directly on top. A brace group or a table opened since
  // then stands in between and makes the \right unexpected.
  if (!TopIsOpenBarrier(s, kTexLeftRight)) return kTexUnexpectedRight;
  uint16_t c = 0;
  bool none = false;
  if (const int code = ReadLeftRightDelimiter(s, &c, &none)) return code;
  // The style goes back before the delimiter is pushed, so that a \color or \bf inside the pair
  // does not reach the closing fence.
  RestoreStyleFromNode(s, TexTopNode(s));
  if (const int code = PushLeftRightDelimiter(s, c, none)) return code;
  if (const int code = AttachTexTop(s)) return code;
  SealTop(s);
  s->expectingOperand = 0;
  return kTexOk;
}

// --- Arguments -------------------------------------------------------------------------

int Continue(State* s, TexGroupRole role);

// The node of a single-token argument.
int PushArgumentToken(State* s, const TexToken& token) {
  const uint16_t c = token.c;
  // These characters structure the formula when typed directly. A '}' here means that no argument
  // was given, while '&', '^' and '_' are present but cannot be one.
  if (!token.control) {
    switch (c) {
      case '}':
        return kTexMissingArgument;
      case '$':
        // With dollar delimiters a '$' would end the formula, so the argument is missing; without
        // them the character itself is the error.
        return (s->flags & kTexDollarDelimits) ? kTexMissingArgument : kTexUnexpectedDollar;
      case '&':
      case '^':
      case '_':
        return kTexInvalidArgument;
      default:
        break;
    }
  }
  if (IsTexCommandCode(c)) return kTexInvalidArgument;
  // The nodes pushed from here on have operand precedence, even those of kinds that otherwise wait
  // for an operand, because ReadArgument attaches them at once. In x^+ the plus is a prefix node
  // without children.
  if (IsTexSpacingCode(c)) return PushTexNode(s, OperandWord(kTexSpaceBefore), c);
  if (IsDigit(c) || c == '.') return PushTexNode(s, OperandWord(kTexNumber), c);
  switch (TexClassOf(c)) {
    case kTexLargeOp:
      return PushTexNode(s, OperandWord(kTexLargeOperator), c);
    case kTexBinary:
    case kTexPlusMinus:
    case kTexSlash:
    case kTexRelationClass:
    case kTexPunctuation:
      return PushTexNode(s, OperandWord(kTexPrefix), c);
    case kTexOpening:
    case kTexClosing:
      return PushTexNode(s, OperandWord(kTexFence), c);
    default:
      return PushTexNode(s, OperandWord(kTexIdentifier), c);
  }
}

// Reads the argument of the node on top: a braced group, whose '}' goes on
// with `role`, or a single token (so x^23 is x squared followed by 3).
int ReadArgument(State* s, TexGroupRole role) {
  TexToken token{};
  const int got = NextTexToken(s, &token);
  if (got == kTexEnd) return kTexMissingArgument;
  if (got != kTexOk) return got;
  if (!token.control && token.c == '{') {
    // The group entry goes above the command's node and remembers the role. Control returns to the
    // main loop, and OnCloseBrace later attaches the content and calls Continue with that role.
    if (const int code = PushTexGroup(s, role)) return code;
    s->expectingOperand = 1;
    return kTexOk;
  }
  if (const int code = PushArgumentToken(s, token)) return code;
  if (const int code = AttachTexTop(s)) return code;
  // A single token is complete already, so the next stage runs at once. For \frac12 the 1 is
  // attached, Continue reads the 2 as the last argument, and the node is sealed.
  return Continue(s, role);
}

// The tree keeps base, superscript, subscript; a superscript given after the
// subscript is moved in front of it.
int MoveSuperscriptBeforeSubscript(State* s) {
  // Siblings are found by adding up their sizes, with no stored addresses, so exchanging two
  // neighbours needs no other correction. The script node must be on top and its superscript the
  // last thing in the area.
  const uint32_t top = TexTopNode(s);
  uint32_t children[3];
  int count = 0;
  if (!TexChildOffsets(s, top, uint32_t(s->nodeUnitsUsed), children, 3, &count) || count != 3)
    return kTexInternalError;
  uint16_t* nodes = TexNodeArea(s);
  uint16_t* subscript = nodes + children[1];
  uint16_t* superscript = nodes + children[2];
  uint16_t* end = nodes + s->nodeUnitsUsed;
  // A short subscript, the usual one, goes round the superscript through a
  // buffer: a few copies instead of a rotation unit by unit.
  constexpr ptrdiff_t kBufferUnits = 64;
  const ptrdiff_t subscriptUnits = superscript - subscript;
  // For x_1^2 both scripts are 8 units long: the subscript's 8 units are saved, the superscript
  // moves down by 8, and the saved units fill the last 8 before the end.
  if (subscriptUnits <= kBufferUnits) {
    uint16_t buffer[kBufferUnits];
    std::memcpy(buffer, subscript, 2 * size_t(subscriptUnits));
    // The ranges overlap when the superscript is longer than the subscript, hence memmove. The
    // subscript has to be in the buffer before this line overwrites it.
    std::memmove(subscript, superscript, 2 * size_t(end - superscript));
    std::memcpy(end - subscriptUnits, buffer, 2 * size_t(subscriptUnits));
  } else {
    std::rotate(subscript, superscript, end);
  }
  return kTexOk;
}

// What follows once an argument has closed into the node on top.
int Continue(State* s, TexGroupRole role) {
  switch (role) {
    case kTexGroupFirstFracArg:
      // The first argument of a fraction is attached; the second has to follow at once, as a token
      // or another group.
      return ReadArgument(s, kTexGroupLastArg);
    case kTexGroupSupAfterSub:
      if (const int code = MoveSuperscriptBeforeSubscript(s)) return code;
      [[fallthrough]];
    case kTexGroupScriptArg:
      s->expectingOperand = 0;
      // Lets a '^' or '_' that comes as the very next token complete this script node. RunParser
      // clears the mark when it hands on that token.
      s->scriptJustClosed = 1;
      return kTexOk;
    default:
      // Accents, fractions and roots end here. A root is still at its open precedence, and without
      // the seal a second \of would find it and add a third child.
      SealTop(s);
      s->expectingOperand = 0;
      return kTexOk;
  }
}

// --- Scripts ---------------------------------------------------------------------------

// The base of a script on top: what precedes, a named function or large
// operator that waits for its operand, or the empty operand.
int TakeScriptBase(State* s) {
  if (!s->expectingOperand) return kTexOk;
  if (TexTopIsNode(s)) {
    const uint32_t top = TexTopNode(s);
    const uint16_t word = TexNodeKindWord(s, top);
    // An operator that already has children is past the point where a script could belong to it,
    // so only a bare one serves as the base.
    if ((TexKindOf(word) == kTexLargeOperator || TexKindOf(word) == kTexFunction) && TopHasNoChildren(s)) {
      // The changed kind is what Juxtapose later recognises as a base joined by application. The
      // precedence is carried over whole, with its limits mark.
      if (TexKindOf(word) == kTexFunction)
        TexNodeAt(s, top)[2] = TexKindWord(kTexScriptedFunction, TexPrecedenceOf(word));
      // From now on the operator counts as a finished operand. In \sum_i x the x is therefore
      // joined to the scripted sum by Juxtapose instead of becoming its child.
      s->expectingOperand = 0;
      return kTexOk;
    }
  }
  // Reached for a script with no base, as in a+^2: the plus is an infix node, so the script is put
  // on the empty operand.
  if (const int code = PushTexNode(s, OperandWord(kTexStructure), kTexCodeEmpty)) return code;
  s->expectingOperand = 0;
  return kTexOk;
}

// Whether a script completes the one before depends on justClosed, not on what the top node looks
// like. In {x_1}^2 the '}' token lies between, the mark is gone, and the superscript wraps the
// whole group in a new node.
int OnScript(State* s, bool superscript, bool justClosed) {
  if (justClosed) {
    const uint32_t top = TexTopNode(s);
    const uint16_t code = TexNodeCode(s, top);
    if (superscript && code == kTexCodeSub) {
      // Both codes are one unit of text, so the node changes its form in place. The superscript
      // lands after the subscript and needs the role that exchanges them.
      TexNodeText(s, top)[0] = kTexCodeSubSup;
      return ReadArgument(s, kTexGroupSupAfterSub);
    }
    if (!superscript && code == kTexCodeSup) {
      TexNodeText(s, top)[0] = kTexCodeSubSup;
      // Here the superscript is already in front, so the subscript is attached at the end and
      // nothing has to move.
      return ReadArgument(s, kTexGroupScriptArg);
    }
    // Reached for a repeated script and also for a third one: after x_1^2 the code is
    // kTexCodeSubSup and neither test above matches.
    return superscript ? kTexMultipleSuperscripts : kTexMultipleSubscripts;
  }
  if (const int code = TakeScriptBase(s)) return code;
  const uint16_t node = superscript ? kTexCodeSup : kTexCodeSub;
  // The wrap makes the base the first child; ReadArgument then supplies the second.
  if (const int code = WrapTexTop(s, OperandWord(kTexStructure), node)) return code;
  return ReadArgument(s, kTexGroupScriptArg);
}

// x' is x with the superscript ', x'' with '' (one identifier).
int OnPrime(State* s, bool justClosed) {
  bool rotate = false;
  if (justClosed) {
    const uint32_t top = TexTopNode(s);
    // A prime is itself a superscript, so it may follow x_1 but not x^2 or x'.
    if (TexNodeCode(s, top) != kTexCodeSub) return kTexMultipleSuperscripts;
    TexNodeText(s, top)[0] = kTexCodeSubSup;
    rotate = true;
  } else {
    if (const int code = TakeScriptBase(s)) return code;
    if (const int code = WrapTexTop(s, OperandWord(kTexStructure), kTexCodeSup)) return code;
  }
  if (const int code = PushTexNode(s, OperandWord(kTexIdentifier), '\'')) return code;
  for (;;) {
    const int32_t before = s->readPosition;
    uint16_t c = 0;
    const int got = ReadTexRaw(s, &c);
    if (got != kTexReadChar || c != '\'') {
      // Whatever is not a prime is put back and read again as the next token, including a
      // malformed sequence, whose error is then reported there.
      s->readPosition = before;
      break;
    }
    if (const int code = AppendTexText(s, c)) return code;
  }
  if (const int code = AttachTexTop(s)) return code;
  // The mark set by Continue lets x'_1 become one node with both scripts.
  return Continue(s, rotate ? kTexGroupSupAfterSub : kTexGroupScriptArg);
}

// --- Groups ----------------------------------------------------------------------------

int OnOpenBrace(State* s) {
  // A brace does not count as a fence: f{x} is a product, while f(x) is an application.
  if (const int code = Juxtapose(s, false)) return code;
  if (const int code = PushTexGroup(s, kTexGroupBrace)) return code;
  s->expectingOperand = 1;
  return kTexOk;
}

// A matrix or array keeps no trailing row that holds only the empty operand
// (a final \cr or \\ before the end).
void DropTrailingEmptyRow(State* s) {
  const uint32_t top = TexTopNode(s);
  const uint32_t end = uint32_t(s->nodeUnitsUsed);
  uint32_t rows[1];
  int rowCount = 0;
  // A capacity of 0 only counts the rows. A table with a single row keeps it even when it is
  // empty.
  if (!TexChildOffsets(s, top, end, rows, 0, &rowCount) || rowCount < 2) return;
  // Walk again for the last row.
  uint32_t last = top + kTexNodeHeaderUnits + TexNodeTextLength(s, top);
  // Each node begins with its full size, so adding the sizes of the first rowCount - 1 rows leads
  // to the last one. This works only when the rows are closed and their sizes written.
  for (int i = 0; i + 1 < rowCount; ++i) last += ReadTexUnits32(TexNodeAt(s, last));
  uint32_t cells[2];
  int cellCount = 0;
  // A last row with two or more cells is kept even if they are empty, since an '&' was written
  // there on purpose of having them.
  if (!TexChildOffsets(s, last, end, cells, 2, &cellCount) || cellCount != 1) return;
  uint32_t content[2];
  int contentCount = 0;
  if (!TexChildOffsets(s, cells[0], end, content, 2, &contentCount) || contentCount != 1) return;
  if (TexNodeTextLength(s, content[0]) != 1 || TexNodeCode(s, content[0]) != kTexCodeEmpty ||
      TexKindOf(TexNodeKindWord(s, content[0])) != kTexStructure)
    return;
  // The last row is the last thing in the node area, so lowering the end removes it.
  s->nodeUnitsUsed = static_cast<int32_t>(last);
}

// Expects everything above the table to have been closed with kCloseAll, so that the last row is
// attached and the table node is on top. The '}' of a matrix and the \end of an array both arrive
// here.
int FinishTable(State* s) {
  DropTrailingEmptyRow(s);
  RestoreStyleFromNode(s, TexTopNode(s));
  SealTop(s);
  s->expectingOperand = 0;
  return kTexOk;
}

int OnCloseBrace(State* s) {
  if (const int code = CloseTexTo(s, kCloseAll)) return code;
  // An open construct on top owns the '}' (a matrix's own) or stands
  // between it and any group below.
  if (TexTopIsNode(s)) {
    const uint16_t word = TexNodeKindWord(s, TexTopNode(s));
    // A matrix is closed by its own brace, an open \left reports the \right it lacks, and an array
    // cannot end with a brace because it waits for \end.
    if (TexPrecedenceOf(word) == kTexPrecBarrier) {
      if (TexKindOf(word) == kTexMatrix) return FinishTable(s);
      if (TexKindOf(word) == kTexLeftRight) return kTexMissingRight;
      if (TexKindOf(word) == kTexArray) return kTexUnexpectedRightBrace;
    }
  }
  // By now the content is a single node on top with its group entry directly below it.
  if (s->openNodes >= 2 && IsTexGroupEntry(TexEntry(s, 1))) {
    const uint32_t group = TexEntry(s, 1);
    // The group entry must go before AttachTexTop, so that the content has the command's node
    // directly below it.
    DropTexEntryBelowTop(s);
    RestoreStyleFromGroup(s, group);
    const TexGroupRole role = TexGroupRoleOf(group);
    // A plain group belongs to no command: its content stays on the stack as an operand and is
    // joined by whatever follows.
    if (role == kTexGroupBrace) {
      SealTop(s);
      s->expectingOperand = 0;
      return kTexOk;
    }
    if (const int code = AttachTexTop(s)) return code;
    return Continue(s, role);
  }
  return kTexUnexpectedRightBrace;
}

// --- Commands ------------------------------------------------------------------------

// The '{' that opens a raw argument, after optional blanks: `atEnd` when the
// text ends before it.
int ReadOpenBrace(State* s, int atEnd) {
  uint16_t c = 0;
  const int got = ReadTexRawNonBlank(s, &c);
  if (got == kTexReadEnd) return atEnd;
  if (got != kTexReadChar) return got;
  return c == '{' ? kTexOk : kTexMissingArgument;
}

// "{name}" after \color, \begin or \end, read raw: kTexEnd when the text
// ends before the '{', `endInside` when it ends before the '}', `invalid`
// for a name longer than `capacity` or, when `asciiOnly`, for a unit past
// ASCII.
int ReadBracedName(State* s, uint16_t* name, int capacity, bool asciiOnly, int invalid, int endInside,
                   int* length) {
  if (const int code = ReadOpenBrace(s, kTexEnd)) return code;
  *length = 0;
  for (;;) {
    uint16_t c = 0;
    const int got = ReadTexRaw(s, &c);
    if (got == kTexReadEnd) return endInside;
    if (got != kTexReadChar) return got;
    if (c == '}') return kTexOk;
    // The capacity is tested after the '}', so a name that fills the buffer exactly is accepted
    // and the array is not written past its end.
    if ((asciiOnly && c >= 0x80) || *length == capacity) return invalid;
    name[(*length)++] = c;
  }
}

// Pushes no node. The new colour applies to the nodes created afterwards, until the end of the
// enclosing group, cell or pair puts the old one back.
int OnColor(State* s) {
  uint16_t name[kLongestColourName];
  int length = 0;
  if (const int code = ReadBracedName(s, name, kLongestColourName, false, kTexUnknownColor,
                                      kTexUnclosedGroup, &length))
    return code;
  for (const TexColourName& colour : kTexColours) {
    int i = 0;
    while (i < length && colour.name[i] != '\0' && name[i] == static_cast<unsigned char>(colour.name[i])) ++i;
    // Both names must end at the same place, so neither a shortened nor a lengthened colour name
    // matches.
    if (i == length && colour.name[i] == '\0') {
      s->colour = colour.value;
      return kTexOk;
    }
  }
  return kTexUnknownColor;
}

int OnHbox(State* s) {
  if (const int code = ReadOpenBrace(s, kTexMissingArgument)) return code;
  if (const int code = Juxtapose(s, false)) return code;
  if (const int code = PushTexNode(s, OperandWord(kTexText), nullptr, 0)) return code;
  s->expectingOperand = 0;
  // The text is read raw and every unit up to the first '}' is kept, blanks included; a '{' inside
  // is text and opens nothing.
  for (;;) {
    uint16_t c = 0;
    const int got = ReadTexRaw(s, &c);
    if (got == kTexReadEnd) return kTexUnclosedGroup;
    if (got != kTexReadChar) return got;
    if (c == '}') return kTexOk;
    if (const int code = AppendTexText(s, c)) return code;
  }
}

// Takes exactly one digit, read raw. #12 gives the parameter 1 followed by the number 2, joined as
// a product.
int OnParameter(State* s) {
  uint16_t c = 0;
  const int got = ReadTexRaw(s, &c);
  if (got == kTexReadEnd) return kTexIllegalParameter;
  if (got != kTexReadChar) return got;
  if (!IsDigit(c)) return kTexIllegalParameter;
  return PushOperand(s, kTexParameter, c);
}

// A matrix command with its braced rows, or the body of an array: the
// table node, its first row and the row's first cell.
int OpenTable(State* s, uint16_t kindWord, const uint16_t* text, int textLength) {
  // Leaves three open nodes on the stack, table, row and cell, each waiting to be attached to the
  // one below it. OnCell and OnRowEnd rely on this order.
  if (const int code = Juxtapose(s, false)) return code;
  if (const int code = PushTexNode(s, kindWord, text, textLength)) return code;
  if (const int code = PushTexNode(s, TexKindWord(kTexStructure, kTexPrecRow), kTexCodeRow)) return code;
  if (const int code = PushTexNode(s, TexKindWord(kTexStructure, kTexPrecCell), kTexCodeCell)) return code;
  s->expectingOperand = 1;
  return kTexOk;
}

int OnMatrix(State* s, uint16_t command) {
  TexToken token{};
  const int got = NextTexToken(s, &token);
  if (got == kTexEnd) return kTexMissingArgument;
  if (got != kTexOk) return got;
  // This '{' is consumed without pushing a group entry, so the matching '}' finds the matrix
  // itself on top and OnCloseBrace finishes it.
  if (token.control || token.c != '{') return kTexMissingArgument;
  return OpenTable(s, TexKindWord(kTexMatrix, kTexPrecBarrier), &command, 1);
}

int OnCell(State* s) {
  if (const int code = CloseTexTo(s, kCloseCell)) return code;
  // Fails outside a table, and also within a brace group inside a cell, where the group stands
  // between the content and the cell.
  if (!TopIs(s, kTexStructure, kTexCodeCell)) return kTexUnexpectedAmpersand;
  // Has to come before the attach, while the finished cell is still the top node. The next cell
  // then starts with the style this one started with.
  RestoreStyleFromNode(s, TexTopNode(s));
  if (const int code = AttachTexTop(s)) return code;
  if (const int code = PushTexNode(s, TexKindWord(kTexStructure, kTexPrecCell), kTexCodeCell)) return code;
  s->expectingOperand = 1;
  return kTexOk;
}

int OnRowEnd(State* s) {
  if (const int code = CloseTexTo(s, kCloseRow)) return code;
  if (!TopIs(s, kTexStructure, kTexCodeRow)) return kTexUnexpectedCr;
  RestoreStyleFromNode(s, TexTopNode(s));
  if (const int code = AttachTexTop(s)) return code;
  // The next row is opened straight away, even if the table ends here; DropTrailingEmptyRow
  // removes it again in that case.
  if (const int code = PushTexNode(s, TexKindWord(kTexStructure, kTexPrecRow), kTexCodeRow)) return code;
  if (const int code = PushTexNode(s, TexKindWord(kTexStructure, kTexPrecCell), kTexCodeCell)) return code;
  s->expectingOperand = 1;
  return kTexOk;
}

// The environment name of \begin or \end, which must be "array".
int ReadEnvironmentName(State* s) {
  uint16_t name[kLongestEnvironmentName];
  int length = 0;
  if (const int code = ReadBracedName(s, name, kLongestEnvironmentName, true, kTexInvalidArgument,
                                      kTexMissingArgument, &length))
    return code;
  static constexpr char kArray[] = "array";
  // The length is compared first, so the loop below reads only units that were stored.
  if (length != 5) return kTexUnknownEnvironment;
  for (int i = 0; i < 5; ++i)
    if (name[i] != static_cast<unsigned char>(kArray[i])) return kTexUnknownEnvironment;
  return kTexOk;
}

int OnBegin(State* s) {
  if (const int code = ReadEnvironmentName(s)) return code;
  // The column specification: 'l' and 'r' mark the column of their position
  // (the first 32 positions) in the left and right masks.
  if (const int code = ReadOpenBrace(s, kTexMissingArgument)) return code;
  uint32_t left = 0, right = 0;
  // Every unit takes up a position, whether it sets a bit or not. For lcr the l sets bit 0 of left
  // and the r bit 2 of right, which gives left = 1 and right = 4.
  for (int position = 0;; ++position) {
    uint16_t c = 0;
    const int got = ReadTexRaw(s, &c);
    if (got == kTexReadEnd) return kTexMissingArgument;
    if (got != kTexReadChar) return got;
    if (c == '}') break;
    // A shift by 32 or more is undefined for a 32-bit value; later positions are read up to the
    // '}' without setting a bit.
    if (position < 32) {
      if (c == 'l') left |= uint32_t{1} << position;
      if (c == 'r') right |= uint32_t{1} << position;
    }
  }
  // The masks follow two zero units, low unit first: lcr is stored as 0, 0, 1, 0, 4, 0.
  uint16_t text[6] = {0, 0};
  WriteTexUnits32(text + 2, left);
  WriteTexUnits32(text + 4, right);
  return OpenTable(s, TexKindWord(kTexArray, kTexPrecBarrier), text, 6);
}

int OnEnd(State* s) {
  if (const int code = ReadEnvironmentName(s)) return code;
  if (const int code = CloseTexTo(s, kCloseAll)) return code;
  if (TopIsOpenBarrier(s, kTexArray)) return FinishTable(s);
  // The array is not on top, so the search goes down the stack. An array still open further below
  // means that something inside it was left unclosed; finding none means there was no \begin to
  // match.
  for (int depth = 0; depth < s->openNodes; ++depth) {
    const uint32_t entry = TexEntry(s, depth);
    if (IsTexGroupEntry(entry)) continue;
    const uint16_t word = TexNodeKindWord(s, entry);
    if (TexKindOf(word) == kTexArray && TexPrecedenceOf(word) == kTexPrecBarrier) return kTexMismatchedEnd;
  }
  return kTexUnexpectedEnd;
}

int OnNot(State* s) {
  TexToken token{};
  const int got = NextTexToken(s, &token);
  if (got == kTexEnd) return kTexMissingArgument;
  if (got != kTexOk) return got;
  // A command code has no negated form and is given 0, the same value that stands for a character
  // without one.
  const uint16_t negated = IsTexCommandCode(token.c) ? 0 : TexNegationOf(token.c);
  if (negated == 0) return kTexInvalidNot;
  // The negated character is an ordinary relation from here on; \not leaves no node of its own.
  return Infix(s, kTexRelation, kTexPrecRelation, negated);
}

// Valid only directly after the operator. In \sum_i\limits the script has already cleared
// expectingOperand, and the command is refused.
int OnLimits(State* s, bool limits) {
  if (!s->expectingOperand || !TexTopIsNode(s)) return kTexInvalidLimits;
  const uint32_t top = TexTopNode(s);
  const uint16_t word = TexNodeKindWord(s, top);
  if ((TexKindOf(word) != kTexLargeOperator && TexKindOf(word) != kTexFunction) || !TopHasNoChildren(s))
    return kTexInvalidLimits;
  // Only the limits bit of the kind word changes, so kind and the rest of the precedence stay as
  // they were.
  TexNodeAt(s, top)[2] = limits ? (word | kTexLimits) : (word & ~kTexLimits);
  return kTexOk;
}

int OnOf(State* s) {
  // Closes the index into the \root node, which has been waiting at kTexPrecOpenRoot since
  // OnCommand pushed it. The radicand then follows as an argument.
  if (const int code = CloseTexTo(s, kCloseOf)) return code;
  if (!TexTopIsNode(s)) return kTexUnexpectedOf;
  const uint32_t top = TexTopNode(s);
  const uint16_t word = TexNodeKindWord(s, top);
  // The precedence separates a root still waiting for its \of from a finished one, which Continue
  // has sealed.
  if (TexKindOf(word) != kTexStructure || TexNodeCode(s, top) != kTexCmdRoot ||
      TexPrecedenceOf(word) != kTexPrecOpenRoot)
    return kTexUnexpectedOf;
  return ReadArgument(s, kTexGroupLastArg);
}

int OnCommand(State* s, uint16_t command) {
  if (command >= kTexCmdFirstFunction && command <= kTexCmdLastFunction)
    return OnNamedFunction(s, command);
  if (command >= kTexCmdFirstAccent && command <= kTexCmdLastAccent) {
    // Operand precedence is enough here because the accent does not wait for the main loop: its
    // argument is read in the next step.
    if (const int code = Prefix(s, kTexAccent, kTexPrecOperand, &command, 1)) return code;
    return ReadArgument(s, kTexGroupLastArg);
  }
  switch (command) {
    case kTexCmdAtop:
    case kTexCmdOver:
      return Infix(s, kTexInfix, kTexPrecOver, command);
    case kTexCmdBf:
      // Only the current style changes; nodes pushed before keep theirs, and the end of the
      // enclosing group restores the former font.
      s->font = 2;
      return kTexOk;
    case kTexCmdRm:
      s->font = 1;
      return kTexOk;
    case kTexCmdMit:
      s->font = 3;
      return kTexOk;
    case kTexCmdMatrix:
    case kTexCmdPmatrix:
    case kTexCmdBmatrix:
    case kTexCmdBigBmatrix:
    case kTexCmdVmatrix:
    case kTexCmdBigVmatrix:
      return OnMatrix(s, command);
    case kTexCmdColor:
      return OnColor(s);
    case kTexCmdCr:
    case kTexCmdNewRow:
      return OnRowEnd(s);
    case kTexCmdFrac: {
      // A constant copy, because Prefix takes the address of the text. \frac gives the same kind
      // and code as \over and differs only in its precedence.
      const uint16_t over = kTexCmdOver;
      if (const int code = Prefix(s, kTexInfix, kTexPrecOperand, &over, 1)) return code;
      return ReadArgument(s, kTexGroupFirstFracArg);
    }
    case kTexCmdHbox:
      return OnHbox(s);
    case kTexCmdLeft:
      return OnLeft(s);
    case kTexCmdRight:
      return OnRight(s);
    case kTexCmdNot:
      return OnNot(s);
    case kTexCmdOf:
      return OnOf(s);
    case kTexCmdRoot: {
      const uint16_t root = kTexCmdRoot;
      // The index up to \of is parsed as ordinary formula text, not as a single argument, so it
      // may consist of several tokens without braces.
      return Prefix(s, kTexStructure, kTexPrecOpenRoot, &root, 1);
    }
    case kTexCmdLimits:
      return OnLimits(s, true);
    case kTexCmdNolimits:
      return OnLimits(s, false);
    case kTexCmdLeftBrace:
      return OnOpeningFence(s, '{');
    case kTexCmdRightBrace:
      return OnClosingFence(s, '}', true);
    case kTexCmdBackslash:
      return OnOperatorClass(s, kTexSlash, '\\');
    case kTexCmdBegin:
      return OnBegin(s);
    case kTexCmdEnd:
      return OnEnd(s);
    default:
      return kTexInternalError;
  }
}

// --- The formula -----------------------------------------------------------------------

bool HasContent(State* s) { return s->openNodes > 0 || s->nodeUnitsUsed > 0; }

// After a final '$' only blanks may follow.
int ReadAfterFinalDollar(State* s) {
  for (;;) {
    uint16_t c = 0;
    const int got = ReadTexRaw(s, &c);
    if (got == kTexReadEnd) return kTexOk;
    if (got != kTexReadChar) return got;
    if (!IsTexBlank(c)) return kTexGarbageAfterDollar;
  }
}

int FinishFormula(State* s) {
  // Also the result for a text of nothing but blanks or opening dollars.
  if (s->openNodes == 0) return kTexEmptyMath;
  if (const int code = CloseTexTo(s, kCloseAll)) return code;
  // More than one entry left, or a group entry, means that a '{' never met its '}'.
  if (s->openNodes != 1 || IsTexGroupEntry(TexEntry(s, 0))) return kTexUnclosedGroup;
  const uint32_t top = TexTopNode(s);
  if (TexPrecedenceOf(TexNodeKindWord(s, top)) == kTexPrecBarrier) return kTexUnclosedGroup;
  // The top node has nothing to be attached to, so its size is written here; WriteTexTree finds
  // its way by these sizes.
  WriteTexUnits32(TexNodeAt(s, top), TexTopExtent(s));
  PopTexEntry(s);
  // Black is also the colour a conversion starts with, so a top node that was never recoloured has
  // its parent's colour.
  return WriteTexTree(s, top, kTexBlack);
}

// One token of the main loop; kFinalDollar ends the formula.
int OnToken(State* s, const TexToken& token, bool justClosed, bool numberWasOpen) {
  const uint16_t c = token.c;
  // Characters that come from control words skip this switch; the tests after it handle them.
  if (!token.control) {
    switch (c) {
      case '$': {
        if ((s->flags & kTexDollarDelimits) == 0) return kTexUnexpectedDollar;
        // A second '$' directly behind is taken along. In $$x$$ the first pair is met before any
        // content and only skipped, the second pair ends the formula.
        const int32_t before = s->readPosition;
        uint16_t next = 0;
        if (ReadTexRaw(s, &next) != kTexReadChar || next != '$') s->readPosition = before;
        if (!HasContent(s)) return kTexOk;
        if (const int code = ReadAfterFinalDollar(s)) return code;
        return kFinalDollar;
      }
      case '{':
        return OnOpenBrace(s);
      case '}':
        return OnCloseBrace(s);
      case '^':
        return OnScript(s, true, justClosed);
      case '_':
        return OnScript(s, false, justClosed);
      case '\'':
        return OnPrime(s, justClosed);
      case '&':
        return OnCell(s);
      case '#':
        return OnParameter(s);
      default:
        break;
    }
  }
  if (c == '^') return OnScript(s, true, justClosed);   // \sp
  if (c == '_') return OnScript(s, false, justClosed);  // \sb
  if (IsTexCommandCode(c)) return OnCommand(s, c);
  if (IsTexSpacingCode(c)) return OnSpacing(s, c);
  if (IsDigit(c) || c == '.') {
    s->numberOpen = 1;
    // The previous token pushed or extended the number, so it is still the top node: 3.14 arrives
    // as four tokens and becomes one node.
    if (numberWasOpen) return AppendTexText(s, c);
    return PushOperand(s, kTexNumber, c);
  }
  const int texClass = TexClassOf(c);
  if (texClass == kTexOpening) return OnOpeningFence(s, c);
  if (texClass == kTexClosing) return OnClosingFence(s, c, IsTexClosingDelimiter(c));
  return OnOperatorClass(s, texClass, c);
}

int RunParser(State* s) {
  for (;;) {
    TexToken token{};
    int code = NextTexToken(s, &token);
    if (code == kTexEnd) break;
    if (code != kTexOk) return code;
    // Both marks are copied and cleared before the token is handled, so each holds for exactly one
    // following token; OnToken may set them anew.
    const bool justClosed = s->scriptJustClosed != 0;
    const bool numberWasOpen = s->numberOpen != 0;
    s->scriptJustClosed = 0;
    s->numberOpen = 0;
    code = OnToken(s, token, justClosed, numberWasOpen);
    if (code == kFinalDollar) break;
    if (code != kTexOk) return code;
  }
  return FinishFormula(s);
}

// The state's size in units, rounded up to whole 8 bytes: 100 bytes would count as 104, that is 52
// units. The stack of 32-bit entries behind it is thus aligned.
constexpr int32_t StateUnits() {
  return static_cast<int32_t>((sizeof(TexConverterState) + 7) / 8 * 8 / 2);
}

}  // namespace

// Depends only on the address and the size, so a later call with the same area finds the state the
// conversion left there. It does not initialise anything.
TexConverterState* TexStateOf(uint16_t* workArea, int32_t units) {
  if (workArea == nullptr) return nullptr;
  const auto address = reinterpret_cast<uintptr_t>(workArea);
  // Units skipped to reach the next multiple of 8: an address that ends 2 bytes past one needs 6
  // bytes, which is 3 units.
  const int32_t skip = static_cast<int32_t>(((address + 7) & ~uintptr_t{7}) - address) / 2;
  if (units - skip < StateUnits()) return nullptr;
  return reinterpret_cast<TexConverterState*>(workArea + skip);
}

int ConvertTexToMathML(const void* text, int32_t length, TexReader reader, TexTokenWriter writer,
                       void* writerData, int flags, uint16_t* workArea, int32_t workUnits) {
  if (workUnits < kTexMinWorkUnits) return kTexInitError;
  TexConverterState* s = TexStateOf(workArea, workUnits);
  if (s == nullptr || reader == nullptr || writer == nullptr) return kTexInitError;
  const int32_t skip = static_cast<int32_t>(reinterpret_cast<uint16_t*>(s) - workArea);
  const int32_t rest = workUnits - skip - StateUnits();
  // Zero is the proper start for the read position, the stack, the node area and the marks; only
  // fields that start otherwise are set below.
  std::memset(static_cast<void*>(s), 0, sizeof(TexConverterState));
  s->text = text;
  s->textLength = length;
  s->reader = reader;
  s->writer = writer;
  s->writerData = writerData;
  s->flags = flags;
  s->stackOffset = StateUnits();
  // An entry takes two units, so the stack gets an eighth of the rest. With 1600 units left that
  // is 100 entries in 200 units, and 1400 remain for the tree and the text behind it.
  s->stackCapacity = rest / 16;
  s->nodeOffset = StateUnits() + 2 * s->stackCapacity;
  s->nodeAreaUnits = rest - 2 * s->stackCapacity;
  // Nothing precedes the first token, and Juxtapose must not look for a top node on the empty
  // stack.
  s->expectingOperand = 1;
  s->colour = kTexBlack;
  return RunParser(s);
}

// Meant to be called with the same area and size as the conversion, before the area is used for
// something else, because the answer for code 7 is read from the state kept there.
bool TexCodeNeedsRoom(uint16_t* workArea, int32_t workUnits, int code) {
  if (code == kTexInitError || code == kTexWriteOutOfMemory) return true;
  if (code != kTexStackOverflow) return false;
  TexConverterState* s = TexStateOf(workArea, workUnits);
  return s != nullptr && s->outOfRoom != 0;
}

}  // namespace oxe
