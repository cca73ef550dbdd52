/*
 * Checks the engine's code area and runs the statement parser for the compiler tests.
 * CodeAreaIsConsistent first walks the identifiers, then tests every table entry against the
 * offsets it found, and finally sorts the code blocks to compare neighbours. ParseText reserves
 * stack space through EnsureScratch, fills a CompilerState from the setup, parses, and copies the
 * results into plain values. The reservation has to precede any use of the context pointer,
 * because growth may replace the context.
 */
#include "compiler_test_support.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>
#include <tuple>

#include "compiler/scanner.h"
#include "compiler/statement_parser.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/code/disassemble.h"
#include "engine/code/identifiers.h"
#include "engine/status.h"

namespace oxe::test {

std::string Show(const std::vector<int16_t>& code) {
  return "\n" + Disassemble(code.data(), static_cast<int>(code.size()));
}

::testing::AssertionResult CodeAreaIsConsistent(InterpContext* ctx) {
  // Problems are collected here instead of ending the check at the first one, so one failure
  // message can list several. An empty text at the end means success.
  std::ostringstream bad;
  // The table reserves room for functionCapacity entries at the front of the area, so code starts
  // behind all of them, used or not.
  const int32_t codeStart = kEntryCodeUnits * ctx->functionCapacity;
  if (ctx->functionCount < 1 || ctx->functionCount > ctx->functionCapacity)
    bad << "functionCount " << ctx->functionCount << " of " << ctx->functionCapacity << "; ";
  if (ctx->codeEnd < codeStart) bad << "codeEnd " << ctx->codeEnd << " below the table; ";
  // Both sides are in bytes: codeEnd and codeSize count 16-bit words, while identifierFill is
  // already a negative byte offset. The 64-bit type keeps the doubling from overflowing.
  if (2 * int64_t{ctx->codeEnd} > 2 * int64_t{ctx->codeSize} + ctx->identifierFill)
    bad << "code reaches into the identifiers; ";

  // Identifiers tile their area from the lowest entry to the end.
  std::set<int32_t> ids;
  const unsigned char* end = CodeAreaEnd(ctx);
  // The limit keeps every identifier offset within the range of a signed 16-bit word.
  if (ctx->identifierFill > 0 || -ctx->identifierFill > 32766) bad << "identifierFill; ";
  int pos = ctx->identifierFill;
  // An entry is a length byte followed by its characters. From a fill of -5, a length of 2 leads
  // to -2 and a length of 1 then leads to 0, the exact end. A wrong length overshoots to a
  // positive position, which the test after the loop reports.
  while (pos < 0) {
    if (end[pos] == 0) {
      bad << "empty identifier at " << pos << "; ";
      break;
    }
    ids.insert(pos);
    pos += end[pos] + 1;
  }
  if (pos != 0) bad << "identifiers do not end at the area's end; ";

  // Offsets count words from the start of the area, table included, so a small offset that points
  // into the table is rejected.
  auto validCode = [&](int32_t code) {
    return code >= codeStart && code < ctx->codeEnd && code % kCodeAlignment == 0;
  };
  std::vector<std::pair<int32_t, int>> blocks;  // start, entry

  // The root library: no name, and a used-library record once it uses one.
  const int32_t* root = FunctionEntry(ctx, 0);
  if (root[0] != 0 || root[1] != 0 || root[3] != 0 || (root[2] != 0 && !validCode(root[2])))
    bad << "entry 0 is no root library; ";
  // The loop below starts at entry 1, so the root's block has to be added here.
  if (root[2] > 0 && validCode(root[2])) blocks.push_back({root[2], 0});
  std::set<std::tuple<int32_t, int, int32_t>> functions;
  std::set<int32_t> libraries;
  // The second bound keeps the loop inside the table even when functionCount is the value found to
  // be wrong above.
  for (int i = 1; i < ctx->functionCount && i < ctx->functionCapacity; ++i) {
    const int32_t* e = FunctionEntry(ctx, i);
    const int32_t key = e[kEntryKey], owner = e[kEntryOwner], code = e[kEntryCode],
                  qualifier = e[kEntryQualifier];
    std::ostringstream where;
    where << "entry " << i << " {" << key << ", " << owner << ", " << code << ", " << qualifier
          << "}: ";
    // A negative key is itself an identifier offset and marks a function. The other kinds hold a
    // constant in the key and their name in the owner field.
    if (key < 0) {
      const int library = OwnerLibrary(e);
      if (!ids.count(key)) bad << where.str() << "name is no identifier; ";
      // The index is compared with functionCount before the entry is read.
      if (library >= ctx->functionCount || FunctionEntry(ctx, library)[kEntryKey] != kLibraryKey)
        bad << where.str() << "owner is no library; ";
      if (qualifier != 0 && !ids.count(qualifier)) bad << where.str() << "bad qualifier; ";
      // Instead of an offset, the code field may hold one of two markers, which are not word
      // positions.
      if (code != kCodePending && code != kCodeKnown && !validCode(code))
        bad << where.str() << "bad code offset; ";
      // The same name may appear under another library or with another qualifier; only the three
      // together must be unique.
      if (!functions.insert({key, library, qualifier}).second)
        bad << where.str() << "registered twice; ";
    } else if (key == kLibraryKey) {
      if (!ids.count(owner)) bad << where.str() << "library name is no identifier; ";
      if (code != kCodePending && code != kCodeKnown && !validCode(code))
        bad << where.str() << "bad used-library record; ";
      if (!libraries.insert(owner).second) bad << where.str() << "library twice; ";
    } else if (key == kVariableKey) {
      if (!ids.count(owner)) bad << where.str() << "variable name is no identifier; ";
      // Entry 0 is the root library, so an owning function has an index of at least 1, and -1 is
      // the one other value accepted.
      if (qualifier != -1 && (qualifier < 1 || qualifier >= ctx->functionCount))
        bad << where.str() << "bad owning function; ";
    } else if (key == kPrecedenceKey) {
      if (!ids.count(owner)) bad << where.str() << "class is no identifier; ";
      if (!validCode(code)) bad << where.str() << "bad class list; ";
    } else {
      bad << where.str() << "unknown kind; ";
    }
    // Only valid offsets are collected, so each block start read below lies inside the code.
    if (OwnsCodeBlock(e) && validCode(code)) blocks.push_back({code, i});
  }

  // Blocks are distinct, and a compiled function's header fits before the
  // next block.
  std::sort(blocks.begin(), blocks.end());
  const auto* words = reinterpret_cast<const int16_t*>(CodeArea(ctx));
  for (size_t b = 0; b < blocks.size(); ++b) {
    const int32_t start = blocks[b].first;
    // After sorting, a block can extend at most to the start of the next one, and the last block
    // to codeEnd.
    const int32_t limit = b + 1 < blocks.size() ? blocks[b + 1].first : ctx->codeEnd;
    if (b + 1 < blocks.size() && blocks[b + 1].first == start)
      bad << "entries " << blocks[b].second << " and " << blocks[b + 1].second
          << " share a block; ";
    const int32_t* e = FunctionEntry(ctx, blocks[b].second);
    // Library records and class lists are not laid out like functions, so only their starts are
    // compared.
    if (!IsFunctionEntry(e)) continue;
    const int16_t* h = words + start;
    // With the sizes the driver tests expect, 3 inputs and 5 named variables give 5 + 3 + 80 = 88
    // words, or 8 without the name table.
    int header = kCodeHeaderWords + h[kHeaderInputCount];
    if ((h[kHeaderFlags] & kFlagNoNameTable) == 0) header += kVariableNameWords * h[kHeaderVariableCount];
    // Negative counts are tested on their own, since they would shrink the computed header and let
    // it pass the limit.
    if (h[kHeaderVariableCount] < 0 || h[kHeaderInputCount] < 0 || h[kHeaderOutputCount] < 0 ||
        start + header > limit)
      bad << "entry " << blocks[b].second << ": header does not fit its block; ";
  }
  if (bad.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << bad.str();
}

std::ostream& operator<<(std::ostream& out, const RecordView& r) {
  return out << "{kind " << r.kind << ", line " << r.line << ", targets " << r.targets
             << ", left \"" << r.left << "\", right \"" << r.right << "\"}";
}

void EnsureScratch(TestEngine& engine, int units, int words) {
  // An overflow status tells Run which stack to enlarge before it calls the lambda again. The
  // int{...} form gives all three returns one type, which the deduced return type requires.
  const int status = engine.Run([&](InterpContext* ctx) {
    if (ctx->dataCapacity - ctx->dataUsed < units) return int{kDataOverflow};
    if (ctx->typeCapacity - ctx->typeTop < words) return int{kStackOverflow};
    return int{kOk};
  });
  ASSERT_EQ(status, kOk);
}

ParseOutcome ParseText(TestEngine& engine, const std::string& text, const ParseSetup& setup) {
  EnsureScratch(engine, 4096, 256);
  InterpContext* ctx = engine.ctx();
  // The vector stays empty when the data stack serves as scratch, and a negative setting counts as
  // zero.
  std::vector<int32_t> ownScratch(std::max(setup.intermediateWords, 0));
  std::vector<int16_t> code(setup.codeWords);
  // The table starts zeroed and a copy is cut at the slot size, so shorter names end in zeros and
  // a full one has no terminator. A setup may not list more names than callerCapacity.
  std::vector<char> callerTable(size_t{kVariableNameBytes} * std::max(setup.callerCapacity, 1));
  for (size_t i = 0; i < setup.callerNames.size(); ++i)
    std::memcpy(callerTable.data() + i * kVariableNameBytes, setup.callerNames[i].data(),
                std::min<size_t>(setup.callerNames[i].size(), kVariableNameBytes));

  CompilerState state{};
  state.context = ctx;
  state.compileMode = setup.function ? 0 : kModeScript;
  state.source = text.data();
  state.sourceLength = static_cast<int32_t>(text.size());
  state.line = setup.firstLine;
  if (setup.intermediateWords > 0) {
    state.intermediate = ownScratch.data();
    state.intermediateCapacity = setup.intermediateWords;
  } else {
    // The free part of the data stack begins at dataUsed. Each unit holds two 32-bit words, so
    // 4096 free units give 8192 words.
    state.intermediate = reinterpret_cast<int32_t*>(DataStack(ctx) + ctx->dataUsed);
    state.intermediateCapacity = 2 * (ctx->dataCapacity - ctx->dataUsed);
  }
  state.codeBuffer = code.data();
  state.codeCapacity = setup.codeWords;
  // The buffer is a local vector outside the code area, so it has no word offset there.
  state.codeBufferWord = -1;
  // Only a script starts with a variable table from its caller; for a function these fields stay
  // zero until the parser sets them.
  if (!setup.function) {
    state.variableNames = callerTable.data();
    state.variableCount = static_cast<int32_t>(setup.callerNames.size());
    state.variableCapacity = setup.callerCapacity;
  }
  state.stopAtNextFunction = setup.stopAtNextFunction;
  state.skipDefinitions = setup.skipDefinitions;

  ParseOutcome out;
  // Cleared so that the line reported belongs to this parse and not to an earlier one.
  ctx->errorLine = 0;
  out.status = ParseStatements(state, setup.function);
  out.errorLine = ctx->errorLine;
  out.position = state.position;
  out.line = state.line;
  // Records vary in length, so w advances by each record's own word count. After an error none are
  // read, though position and line are still returned.
  for (int32_t w = 0; out.status == kOk && w < state.intermediateCount;) {
    const int32_t* r = state.intermediate + w;
    RecordView view;
    view.kind = r[kRecordKind];
    view.line = r[kRecordLine];
    view.targets = r[kRecordTargetCount];
    // The texts are copied by length into strings, because the scratch area does not outlast this
    // call as the record's storage.
    view.left.assign(RecordLeftText(r), r[kRecordLeftLength]);
    view.right.assign(RecordRightText(r), r[kRecordRightLength]);
    out.records.push_back(view);
    w += RecordWords(r);
  }
  if (out.status == kOk) {
    out.code.assign(code.begin(), code.begin() + state.codeLength);
    for (int i = 0; i < state.variableCount; ++i) {
      // Names sit in fixed slots that a long one can fill completely, so the length comes from
      // StoredNameLength and not from a terminator.
      const char* name = state.variableNames + i * kVariableNameBytes;
      out.names.emplace_back(name, StoredNameLength(name));
    }
  }
  return out;
}

}  // namespace oxe::test
