// Plug-in calls, the text hooks of a format, and the conversion again of the
// markup they write: the output from where they began is exchanged with the
// source, so that it is read next, followed by the rest of the source.
#include <cstring>

#include "typeset/markup/markup_convert.h"
#include "typeset/markup/markup_engine.h"

namespace oxe {
namespace {

bool EndsWord(char c) { return IsMarkupBlank(c) || IsMarkupLineEnd(c) || c == '>'; }

// Forgets the plug-in outputs that the position has left.
void LeaveFinishedOutputs(MarkupState& s, int position) {
  while (s.reparseDepth > 0 && s.reparseEnds[s.reparseDepth - 1] <= position) --s.reparseDepth;
}

// How deep in plug-in output converted again the position lies.
int ReparseLevelAt(MarkupState& s, int position) {
  LeaveFinishedOutputs(s, position);
  return s.reparseDepth > 0 ? s.reparseLevels[s.reparseDepth - 1] : 0;
}

}  // namespace

int FindMarkupPlugin(const MarkupState& s, bool threeBrackets, const char* word, int wordLength) {
  const MarkupPlugin* table = s.format->plugins;
  if (table == nullptr || wordLength <= 0) return -1;
  for (int k = 0; table[k].name != nullptr; ++k) {
    const MarkupPlugin& e = table[k];
    if (((e.flags & kPluginThreeBrackets) != 0) != threeBrackets) continue;
    const int nameLength = static_cast<int>(std::strlen(e.name));
    const bool prefix = (e.flags & kPluginPrefixName) != 0;
    if (nameLength > wordLength || (!prefix && nameLength != wordLength)) continue;
    if (std::memcmp(e.name, word, nameLength) == 0) return k;
  }
  return -1;
}

void ReadMarkupPluginCall(MarkupState& s, const MarkupToken& t, MarkupPluginCall* call) {
  const char* src = s.source;
  const int n = s.sourceLength;
  const int brackets = t.count;
  int p = s.position;
  while (p < n && IsMarkupBlank(src[p])) ++p;
  const int wordStart = p;
  while (p < n && !EndsWord(src[p])) ++p;
  const int wordEnd = p;
  while (p < n && IsMarkupBlank(src[p])) ++p;
  if (p < n && src[p] == '\r') ++p;
  if (p < n && src[p] == '\n') ++p;
  const int contentStart = p;
  auto closesAt = [&](int q) {
    if (q + brackets > n) return false;
    for (int k = 0; k < brackets; ++k)
      if (src[q + k] != '>') return false;
    return true;
  };
  int contentEnd = -1, after = -1;
  if (!t.blockForm) {
    for (int q = contentStart; q + brackets <= n; ++q)
      if (closesAt(q)) {
        contentEnd = q;
        after = q + brackets;
        break;
      }
  } else {
    // Up to a line that holds the closing marks alone.
    for (int line = contentStart; line < n;) {
      if (closesAt(line) && MarkupOnlyBlanksToLineEnd(s, line + brackets)) {
        contentEnd = line;
        after = line + brackets;
        break;
      }
      int q = line;
      while (q < n && !IsMarkupLineEnd(src[q])) ++q;
      if (q >= n) break;
      line = q + (src[q] == '\r' && q + 1 < n && src[q + 1] == '\n' ? 2 : 1);
    }
  }
  if (contentEnd < 0) {
    // Without closing marks the last byte (two for "<<<") is read as markup.
    contentEnd = n - (brackets == 3 ? 2 : 1);
    if (contentEnd < contentStart) contentEnd = contentStart;
    after = contentEnd;
  }
  // The line end before the closing marks is not content.
  int contentLast = contentEnd;
  if (contentLast > contentStart && src[contentLast - 1] == '\n') --contentLast;
  if (contentLast > contentStart && src[contentLast - 1] == '\r') --contentLast;

  call->word = src + wordStart;
  call->wordLength = wordEnd - wordStart;
  call->content = src + contentStart;
  call->contentLength = contentLast - contentStart;
  call->after = after;
  // A call inside plug-in output converted again as deep as allowed is
  // answered as one without an entry.
  call->level = ReparseLevelAt(s, t.position);
  const int index = call->level < kMarkupMaxReparseDepth
                        ? FindMarkupPlugin(s, brackets == 3, call->word, call->wordLength)
                        : -1;
  call->entry = index >= 0 ? &s.format->plugins[index] : nullptr;
}

int RunMarkupPlugin(MarkupState& s, const MarkupPluginCall& call) {
  s.position = call.after;
  if (call.entry == nullptr) return 0;
  const MarkupPlugin& entry = *call.entry;
  const int before = s.outputLength;
  const int column = s.column;
  if (const int answer = entry.function(call.word, call.wordLength, call.content, call.contentLength, &s, entry.data))
    return MarkupHookAnswer(s, answer);
  if ((entry.flags & kPluginOutputIsMarkup) == 0 || (entry.flags & kPluginKeepsBlockState) != 0) return 0;
  return ReparseMarkupOutput(s, before, column, call.level + 1);
}

int ReparseMarkupOutput(MarkupState& s, int before, int column, int level) {
  const int written = s.outputLength;
  const int a = before < written ? before : written;
  const int position = s.position < s.sourceLength ? s.position : s.sourceLength;
  const int rest = s.sourceLength - position;
  if (rest > s.capacity - written) return 1;
  MarkupLineAt(s, position);
  // The new source: the output up to `a` (never read again), the new markup
  // and the rest of the source; the new output: the output up to `a`.
  std::memcpy(s.output + written, s.source + position, rest);
  if (s.mirroredOutput < a) std::memcpy(s.source + s.mirroredOutput, s.output + s.mirroredOutput, a - s.mirroredOutput);
  int newChars = 0;
  for (int k = a; k < written; ++k) newChars += MarkupCharWeight(static_cast<unsigned char>(s.output[k]));
  char* const exchanged = s.source;
  s.source = s.output;
  s.output = exchanged;
  s.sourceLength = written + rest;
  // The rest keeps its offsets in the caller's source, and what ends inside
  // it moves with it.
  const int shift = written - position;
  s.offsetBase -= shift;
  LeaveFinishedOutputs(s, position);
  for (int k = 0; k < s.reparseDepth; ++k) s.reparseEnds[k] += shift;
  s.textHookFloor = s.textHookFloor > position ? s.textHookFloor + shift : 0;
  // Levels grow inwards (output of the same level as the one around it is
  // part of that), so the outputs still open are at most as many as the
  // levels allowed.
  const int around = s.reparseDepth > 0 ? s.reparseLevels[s.reparseDepth - 1] : 0;
  if (level > around && s.reparseDepth < kMarkupMaxReparseDepth) {
    s.reparseEnds[s.reparseDepth] = written;
    s.reparseLevels[s.reparseDepth++] = level;
  }

  s.outputLength = a;
  s.outputChars -= newChars;
  s.column = column;
  s.mirroredOutput = a;
  MarkupForgetWrapScan(s);
  s.position = a;
  s.linePosition = a;
  // What the tokenizer remembered of heading lines is of the old source.
  s.headingPlainEnd = 0;
  s.headingBlankEnd = 0;
  return 0;
}

int OfferMarkupTextHooks(MarkupState& s) {
  const MarkupTextHook* hooks = s.format->textHooks;
  if (hooks == nullptr || (s.flags & kMarkupNoPlugins) != 0 || s.position < s.textHookFloor) return 0;
  if (s.block == MarkupBlockState::kPreStart || s.block == MarkupBlockState::kPreLine) return 0;
  for (const MarkupTextHook* h = hooks; h->hook != nullptr; ++h) {
    const int before = s.outputLength;
    const int column = s.column;
    int p = s.position;
    if (h->hook(s.source, s.sourceLength, &p, &s, h->data) == 0) continue;
    // A replacement of plug-in output lies as deep as what it replaces, so
    // that hooks and plug-ins cannot feed each other for ever.
    const int level = ReparseLevelAt(s, s.position);
    const bool consumed = p > s.position;
    if (consumed) s.position = p < s.sourceLength ? p : s.sourceLength;
    const int replacementEnd = s.outputLength;
    if (const int status = ReparseMarkupOutput(s, before, column, level)) return status;
    // A hook that answered without taking anything is not offered the same
    // source again, or it would answer there for ever.
    s.textHookFloor = replacementEnd + (consumed ? 0 : 1);
    return 0;
  }
  return 0;
}

}  // namespace oxe
