/*
 * Completes a typed prefix by passing names from several tables, one after another, through a
 * single filter. CompleteIdentifier builds a Matcher around the prefix and offers it keywords
 * first, then workspace variables, interned identifiers, extension records and builtins; the
 * Matcher drops what does not begin with the prefix and folds the rest into its CompletionState.
 * The order matters: the first match supplies the answer's text, and later ones can only shorten
 * the agreed length. The caller's prefix and length are written at the end, once a match is known.
 */
#include "compiler/completion.h"

#include <cstring>

#include "compiler/enumerators.h"
#include "engine/context.h"
#include "engine/extensions/extensions.h"
#include "engine/frames/frame_slots.h"
#include "engine/frames/frames.h"
#include "engine/code/identifiers.h"
#include "engine/code/opcodes.h"
#include "engine/status.h"

namespace oxe {
namespace {

constexpr int kLongestCounted = 32;  // keywords and variable names count at most this much

// The length of a name stored in at most `room` bytes, up to its NUL.
int BoundedLength(const char* name, int room) {
  const void* nul = std::memchr(name, '\0', static_cast<size_t>(room));
  return nul ? static_cast<int>(static_cast<const char*>(nul) - name) : room;
}

// A name of `nameLength` characters matches when it begins with the prefix.
bool BeginsWith(const char* name, int nameLength, const char* prefix, int length) {
  return nameLength >= length && std::memcmp(name, prefix, static_cast<size_t>(length)) == 0;
}

// Offers each known name; the matching ones go into the state.
class Matcher {
 public:
  Matcher(const char* prefix, int length) : prefix_(prefix), length_(length) {}
  // Keywords and variable names are compared on at most 32 characters.
  void Offer(const char* name, int nameLength, bool bounded = false) {
    // With 40 typed characters, a bounded name is compared on the first 32, so a stored name of
    // exactly 32 characters can still match; an unbounded name must agree on all 40.
    const int compared = bounded && length_ > kLongestCounted ? kLongestCounted : length_;
    if (BeginsWith(name, nameLength, prefix_, compared)) MergeCompletionCandidate(&state_, name, nameLength);
  }
  const CompletionState& state() const { return state_; }

 private:
  const char* prefix_;
  int length_;
  CompletionState state_;
};

// The workspace's variables, when the bottom frame is the workspace and
// keeps its names inside it.
void OfferWorkspaceVariables(InterpContext* ctx, Matcher& matcher) {
  if (ctx->currentFrame < 0 || ctx->typeTop < kFrameHeaderWords) return;
  const int32_t* frame = FrameAt(ctx, 0);
  if (frame[kFrameCallerSegment] != kBaseFrameMark || frame[kFrameNamesAt] != 0) return;
  const int inlineNames = frame[kFrameInlineNameCount];
  int count = frame[kFrameLocalCount];
  // The frame holds inlineNames names, so slots beyond that have no name here to read.
  if (count > inlineNames) count = inlineNames;
  // Frame 0 starts the type stack, so this offset within the frame also serves as an index from
  // TypeStack.
  const int64_t table = SlotOffset(inlineNames);
  for (int slot = 0; slot < count; ++slot) {
    const int64_t word = table + int64_t{slot} * kLocalNameWords;
    if (word + kLocalNameWords > ctx->typeTop) return;
    const char* name = reinterpret_cast<const char*>(TypeStack(ctx) + word);
    const int nameLength = BoundedLength(name, kLocalNameBytes);
    if (nameLength > 0) matcher.Offer(name, nameLength, true);
  }
}

}  // namespace

// The first name is kept by pointer, so its storage must outlive the state. A name offered by two
// sources is folded twice: the agreed length stays, but unique turns false.
void MergeCompletionCandidate(CompletionState* state, const char* name, int nameLength) {
  if (state->answer == nullptr) {
    state->answer = name;
    state->answerLength = nameLength;
    state->commonLength = nameLength;
    state->unique = true;
    return;
  }
  int common = 0;
  // commonLength never exceeds the answer's length, so neither name is read past its end. After
  // "print", the name "prod" gives limit 4, agrees on "pr" and leaves 2.
  const int limit = nameLength < state->commonLength ? nameLength : state->commonLength;
  while (common < limit && name[common] == state->answer[common]) ++common;
  state->commonLength = common;
  state->unique = false;
}

bool CompleteIdentifier(InterpContext* ctx, const char** prefix, int* length) {
  // A length of 0 is accepted and matches every name offered.
  if (prefix == nullptr || *prefix == nullptr || length == nullptr || *length < 0) return false;
  Matcher matcher(*prefix, *length);
  for (const char* keyword = GetKeyword(nullptr); keyword != nullptr; keyword = GetKeyword(keyword))
    matcher.Offer(keyword, BoundedLength(keyword, kLongestCounted), true);
  OfferWorkspaceVariables(ctx, matcher);
  for (int n = 0;; ++n) {
    const int id = GetNthIdentifier(ctx, n);
    if (id == 0) break;
    const char* text = nullptr;
    int textLength = 0;
    if (GetIdentifierText(ctx, id, &text, &textLength) == kOk) matcher.Offer(text, textLength);
  }
  const int tables = ExtensionTableCount(ctx);
  for (int t = 0; t < tables; ++t) {
    const ExtFunctionRecord* records = ExtensionTableRecords(ctx, t);
    for (int r = 0; records != nullptr && records[r].name[0] != '\0'; ++r)
      matcher.Offer(records[r].name, BoundedLength(records[r].name, kRecordNameBytes));
  }
  for (const BuiltinRecord* record = BuiltinRecords(); record->name[0] != '\0'; ++record)
    matcher.Offer(record->name, BoundedLength(record->name, kBuiltinNameBytes));

  const CompletionState& state = matcher.state();
  if (state.answer == nullptr) return false;
  *prefix = state.answer;
  const int atLeast = *length < state.answerLength ? *length : state.answerLength;
  *length = state.commonLength < atLeast ? atLeast : state.commonLength;
  return state.unique;
}

}  // namespace oxe
