// The function table in the code area: registering, growing, compiling,
// deleting and clearing, pending functions, libraries and look-ups by name,
// and the guard that keeps executing code in place. The code-area invariants
// are checked after every operation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "engine/frames/code_positions.h"
#include "engine/code/code_layout.h"
#include "engine/frames/frames.h"
#include "compiler_test_support.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/code/identifiers.h"
#include "engine/status.h"

namespace oxe {
namespace {

// Tests hold on to function indexes, not code offsets: an index stays the same when code moves,
// while Code(index) reads the present offset. The helpers that change the table check its
// invariants before they return, so a break is reported at the step that caused it.
class CodeAreaTest : public ::testing::Test {
 protected:
  InterpContext* ctx() { return engine_.ctx(); }

  ::testing::AssertionResult Consistent() { return test::CodeAreaIsConsistent(ctx()); }

  // Gives the index of a new pending entry, or of the existing one if the same function is already
  // there. An alternative of -1 names no other library to take the function from.
  int Register(const std::string& name, int library = 0, bool isPrivate = false,
               const char* qualifier = nullptr, int alternative = -1, bool sandboxed = false) {
    int index = -1;
    const int status = engine_.Run([&](InterpContext* c) {
      return RegisterFunction(c, name.data(), static_cast<int>(name.size()), qualifier, -1,
                              library, isPrivate, sandboxed, false, alternative, &index);
    });
    EXPECT_EQ(status, kOk) << name;
    EXPECT_TRUE(Consistent());
    return index;
  }

  // Defines and compiles a function whose body is empty; its index.
  int Define(const std::string& name, const std::string& header, int library = 0) {
    const int status = engine_.Run([&](InterpContext* c) {
      return DefineFunction(c, name.c_str(), nullptr, library, header.data(),
                            static_cast<int>(header.size()), 1, false);
    });
    EXPECT_EQ(status, kOk) << header;
    EXPECT_TRUE(Consistent());
    // DefineFunction hands back only a status, so the index comes from a look-up in the same
    // library.
    return Index(name, library);
  }

  int Library(const std::string& name) {
    int index = -1;
    EXPECT_EQ(engine_.Run([&](InterpContext* c) {
                // FindOrAddLibrary does not grow a full table, so room is made first. If the table
                // is still full, the overflow status goes back to Run.
                if (c->functionCount >= c->functionCapacity) GrowFunctionTable(c);
                if (c->functionCount >= c->functionCapacity) return int{kCodeOverflow};
                // The true makes a new entry start as kCodeKnown; with false it would be
                // kCodePending and count as still to be loaded.
                return FindOrAddLibrary(c, name.c_str(), -1, true, &index);
              }),
              kOk);
    EXPECT_TRUE(Consistent());
    return index;
  }

  // Searches the given library alone, not the libraries it uses. Gives -1 when there is no such
  // function.
  int Index(const std::string& name, int library = 0) {
    return FindFunctionEntry(ctx(), name.data(), static_cast<int>(name.size()), nullptr, 0,
                             library, false, nullptr);
  }
  // Points into the live table, so a write through it changes the entry itself.
  int32_t* Entry(int index) { return FunctionEntry(ctx(), index); }
  // For compiled functions and block entries this is an offset in 16-bit words from the start of
  // the code area, always above 0. For a variable the same word is a heap cell.
  int32_t Code(int index) { return Entry(index)[kEntryCode]; }
  // Gives 0 for a name that is not in the identifier table.
  int32_t Id(const std::string& name) { return FindIdentifier(ctx(), name.data(), -1); }

  // The words of the block that starts at `code`.
  std::vector<int16_t> Words(int32_t code, int count) {
    // Copies the words, so a block can be compared with its earlier contents after it has moved.
    const auto* base = reinterpret_cast<const int16_t*>(CodeArea(ctx()));
    return std::vector<int16_t>(base + code, base + code + count);
  }

  // Appends an entry {key, owner, codeEnd, qualifier} whose block holds
  // `words` (a used-library record or a class list).
  int AppendBlockEntry(int32_t key, int32_t owner, int32_t qualifier,
                       const std::vector<int16_t>& words) {
    // Blocks take a whole multiple of four words: a record of 5 words takes 8.
    const int size = AlignCodeWords(static_cast<int>(words.size()));
    EXPECT_EQ(engine_.Run([&](InterpContext* c) {
                if (c->functionCount >= c->functionCapacity) GrowFunctionTable(c);
                // The 64 words beyond the block cover the padding that aligning codeEnd may add
                // before it.
                if (c->functionCount >= c->functionCapacity || FreeCodeWords(c) < size + 64)
                  return int{kCodeOverflow};
                return int{kOk};
              }),
              kOk);
    InterpContext* c = ctx();
    // The block must start on a multiple of four, so the end is aligned before the copy and the
    // entry's offset is taken from it.
    c->codeEnd = AlignCodeWords(c->codeEnd);
    std::memcpy(CodeArea(c) + c->codeEnd, words.data(), 2 * words.size());
    // A free slot is certain here, because the check above returned kOk only with one available.
    const int index = c->functionCount++;
    int32_t* entry = FunctionEntry(c, index);
    entry[kEntryKey] = key;
    entry[kEntryOwner] = owner;
    entry[kEntryCode] = c->codeEnd;
    entry[kEntryQualifier] = qualifier;
    // Moves the end by the padded size, which keeps it aligned for the next block.
    c->codeEnd += size;
    EXPECT_TRUE(Consistent());
    return index;
  }

  // A used-library record with an empty reference text.
  void UseLibraries(int library, const std::vector<int16_t>& slots) {
    // The slots follow three leading words: {0} gives the record 3, 1, 0, 0, and {0, -1} gives
    // five words. Tests that compare the record use these lengths.
    std::vector<int16_t> record = {3, static_cast<int16_t>(slots.size()), 0};
    record.insert(record.end(), slots.begin(), slots.end());
    // The helper entry only carries the block into the code area; its key and name serve to keep
    // the table consistent until the library takes the block over.
    const int helper = AppendBlockEntry(kPrecedenceKey, Id("dim"), 0, record);
    // Hand the block over to the library entry and drop the helper entry.
    Entry(library)[kEntryCode] = Code(helper);
    // The helper was appended last, so lowering the count drops exactly that entry. The block
    // stays, now owned by the library. Until this line two entries share one block, so the check
    // comes after it.
    --ctx()->functionCount;
    EXPECT_TRUE(Consistent());
  }

  // A variable entry {1, name, cell, -1} (global).
  int AppendVariable(const std::string& name, int32_t cell) {
    int id = 0;
    EXPECT_EQ(engine_.Run([&](InterpContext* c) {
                // Room for the entry is made before the name is interned, so a full table is
                // reported without adding an identifier.
                if (c->functionCount >= c->functionCapacity) GrowFunctionTable(c);
                if (c->functionCount >= c->functionCapacity) return int{kCodeOverflow};
                return InternIdentifier(c, name.data(), -1, 32, &id);
              }),
              kOk);
    const int index = ctx()->functionCount++;
    int32_t* entry = Entry(index);
    entry[0] = kVariableKey;
    entry[1] = id;
    // The cell takes the place where a function has its code offset. Whatever shifts offsets must
    // go by the key and skip this entry, or it would turn cell 5 into another cell.
    entry[2] = cell;
    entry[3] = -1;
    EXPECT_TRUE(Consistent());
    return index;
  }

  // Pushes a frame header above the base frame with the given words set.
  void PushFrame(std::initializer_list<std::pair<int, int32_t>> words) {
    // Makes room first and reads the context afterwards, so the pointers below are taken from the
    // stacks as they are once there is room.
    test::EnsureScratch(engine_, 0, kFrameHeaderWords + 8);
    InterpContext* c = ctx();
    const int frame = c->typeTop;
    int32_t* header = TypeStack(c) + frame;
    std::memset(header, 0, 4 * kFrameHeaderWords);
    // The link is a distance, not a position: a frame pushed on the base frame at 0 links back by
    // its own position.
    header[kFrameBackLink] = frame - c->currentFrame;
    // Zero is a real table index, so a frame that runs no function and has no names needs -1 in
    // these two words.
    header[kFrameFunctionIndex] = -1;
    header[kFrameNamesAt] = -1;
    // Applied last, so a caller can override the defaults above.
    for (const auto& [word, value] : words) header[word] = value;
    c->typeTop = frame + kFrameHeaderWords;
    c->currentFrame = frame;
  }

  test::TestEngine engine_;
};

// --- Registering ------------------------------------------------------------

TEST_F(CodeAreaTest, RegisteringAddsAPendingEntryAndAgainOnlyUpdatesItsBits) {
  // New entries go to the end of the table, so the old count is the index the new function must
  // get.
  const int count = ctx()->functionCount;
  const int f = Register("f");
  EXPECT_EQ(f, count);
  EXPECT_EQ(ctx()->functionCount, count + 1);
  EXPECT_EQ(Entry(f)[kEntryKey], Id("f"));
  EXPECT_EQ(Entry(f)[kEntryOwner], 0);
  EXPECT_EQ(Code(f), kCodePending);
  EXPECT_EQ(Entry(f)[kEntryQualifier], 0);

  int again = -1;
  // The three true arguments are private, sandboxed and hidden. All three are passed to show which
  // of them a repeated registration takes over.
  ASSERT_EQ(RegisterFunction(ctx(), "f", 1, nullptr, 0, 0, true, true, true, -1, &again), kOk);
  EXPECT_EQ(again, f);
  EXPECT_EQ(ctx()->functionCount, count + 1);
  // Private and hidden follow the arguments; sandboxed and the code do not.
  EXPECT_EQ(static_cast<uint32_t>(Entry(f)[kEntryOwner]), kPrivateFunctionBit | kHiddenFunctionBit);
  EXPECT_EQ(Code(f), kCodePending);
  ASSERT_EQ(RegisterFunction(ctx(), "f", 1, nullptr, 0, 0, false, false, false, -1, &again), kOk);
  EXPECT_EQ(Entry(f)[kEntryOwner], 0);
  EXPECT_TRUE(Consistent());
}

// Name and class together identify a method. The last registration repeats the first pair and must
// return its entry, although two other entries named norm exist by then.
TEST_F(CodeAreaTest, MethodsArePerClass) {
  const int method = Register("norm", 0, false, "Point");
  const int plain = Register("norm");
  const int other = Register("norm", 0, false, "Vector");
  EXPECT_NE(method, plain);
  EXPECT_NE(other, method);
  EXPECT_EQ(Entry(method)[kEntryQualifier], Id("Point"));
  EXPECT_EQ(Register("norm", 0, false, "Point"), method);
}

TEST_F(CodeAreaTest, RegisteringFromAnAlternativeLibraryMovesTheFunctionWithItsCode) {
  const int a = Library("a");
  const int b = Library("b");
  const int g = Define("g", "function g(x)", b);
  const int32_t code = Code(g);
  ASSERT_GT(code, 0);
  // No g exists in a, so it is taken from the alternative b. The entry keeps its index and code
  // and only its owner word changes: library a, with the sandboxed bit added.
  EXPECT_EQ(Register("g", a, false, nullptr, b, true), g);
  EXPECT_EQ(static_cast<uint32_t>(Entry(g)[kEntryOwner]), static_cast<uint32_t>(a) | kSandboxedFunctionBit);
  EXPECT_EQ(Code(g), code);

  // A private registration does not take another library's function.
  const int h = Define("h", "function h", b);
  // Registering h as private to a leaves b's entry where it is and makes a second one.
  const int privateH = Register("h", a, true, nullptr, b);
  EXPECT_NE(privateH, h);
  EXPECT_EQ(OwnerLibrary(Entry(h)), b);
}

TEST_F(CodeAreaTest, AFailedQualifierLeavesNoEntry) {
  const int count = ctx()->functionCount;
  // One letter more than the 32 a name may have.
  const std::string longClass(33, 'C');
  int index = -1;
  EXPECT_EQ(RegisterFunction(ctx(), "m", 1, longClass.c_str(), -1, 0, false, false, false, -1,
                             &index),
            kNameTooLong);
  EXPECT_EQ(ctx()->functionCount, count);
  // An explicit length of 0 is an empty class name and is refused, unlike a null qualifier, which
  // means a plain function.
  EXPECT_EQ(RegisterFunction(ctx(), "m", 1, "", 0, 0, false, false, false, -1, &index), kNullName);
  EXPECT_EQ(ctx()->functionCount, count);
  EXPECT_TRUE(Consistent());
}

// --- Growth ---------------------------------------------------------------------

class GrowthTest : public CodeAreaTest {
 protected:
  // Fills the table to its capacity with pending functions f0, f1, ...
  void Fill() {
    // A second Fill meets names from the first one. Registering those adds nothing, so the loop
    // simply goes on until new names have used up the free slots.
    for (int i = 0; ctx()->functionCount < ctx()->functionCapacity; ++i) {
      const std::string name = "f" + std::to_string(i);
      int index = -1;
      ASSERT_EQ(engine_.Run([&](InterpContext* c) {
                  return RegisterFunction(c, name.data(), static_cast<int>(name.size()), nullptr, 0,
                                          0, false, false, false, -1, &index);
                }),
                kOk);
    }
    ASSERT_TRUE(Consistent());
  }
  // Moves the end of the code so that exactly `free` words are free.
  void LeaveFreeWords(int free) {
    // Solves the free-space formula for codeEnd, and the assertion below checks the result. Only
    // the end marker moves; no block is written into the words it passes.
    ctx()->codeEnd = ctx()->codeSize + ctx()->identifierFill / 2 - 1 - free;
    ASSERT_EQ(FreeCodeWords(ctx()), free);
  }
  // Calls RegisterFunction on the context directly, not through Run, so that the test sees the
  // function's own status.
  int RegisterKnownName() {
    int index = -1;
    return RegisterFunction(ctx(), "dim", 3, nullptr, 0, 0, false, false, false, -1, &index);
  }
};

// An entry takes 8 code words and the table grows by at least two entries. With 20 words free, 16
// are enough for two; with 10 free, one entry would fit, but the table does not grow by one.
TEST_F(GrowthTest, TwentyFreeWordsGiveTwoEntriesTenGiveNone) {
  Fill();
  const int capacity = ctx()->functionCapacity;
  LeaveFreeWords(20);
  const int32_t end = ctx()->codeEnd;
  EXPECT_EQ(RegisterKnownName(), kOk);
  EXPECT_EQ(ctx()->functionCapacity, capacity + 2);
  // The table lies below the code, so two more entries push the end of the code up by 2 * 8 = 16
  // words.
  EXPECT_EQ(ctx()->codeEnd, end + 16);
  EXPECT_TRUE(Consistent());

  // The growth left one slot unused, so the table has to be filled again before the second half.
  Fill();
  LeaveFreeWords(10);
  const int full = ctx()->functionCount;
  int index = -1;
  EXPECT_EQ(RegisterFunction(ctx(), "id", 2, nullptr, 0, 0, false, false, false, -1, &index),
            kTooManyUserFunctions);
  EXPECT_EQ(ctx()->functionCount, full);
  EXPECT_EQ(ctx()->functionCapacity, full);
  EXPECT_TRUE(Consistent());
}

// Sets up each kind of entry that has an offset in the code area, and a variable, which has none.
// After growth the offsets must differ by one common shift and the words of each block must be the
// same.
TEST_F(GrowthTest, GrowthMovesTheCodeAndEveryOffsetButNoHeapCell) {
  const int f = Define("f", "function [a, b] = f(x)");
  const int lib = Library("lib");
  UseLibraries(lib, {0});
  const int precedence = AppendBlockEntry(kPrecedenceKey, Id("f"), 1, {2, -4, -7});
  // Cell 5 sits in the same entry word as a code offset and must come through unshifted.
  const int variable = AppendVariable("counter", 5);
  Fill();
  const int32_t free = FreeCodeWords(ctx());
  ASSERT_GE(free, 16);
  // Growth is one entry for every 256 free words, but at least two: 1024 free words would give 4
  // entries and 300 would give 2.
  const int grow = free / 256 >= 2 ? free / 256 : 2;
  const int32_t fCode = Code(f), libCode = Code(lib), listCode = Code(precedence);
  // Five header words, one input slot, 16 words for each of the names a, b and x, and the return
  // instruction: 55 words.
  const auto fWords = Words(fCode, 5 + 1 + 16 * 3 + 1);
  const auto libWords = Words(libCode, 4);
  const auto listWords = Words(listCode, 3);
  const int capacity = ctx()->functionCapacity;

  ASSERT_EQ(RegisterKnownName(), kOk);
  EXPECT_EQ(ctx()->functionCapacity, capacity + grow);
  // Eight words for each entry added, since an entry is four 32-bit words.
  const int32_t shift = 8 * grow;
  EXPECT_EQ(Code(f), fCode + shift);
  EXPECT_EQ(Code(lib), libCode + shift);
  EXPECT_EQ(Code(precedence), listCode + shift);
  EXPECT_EQ(Code(variable), 5);
  EXPECT_EQ(Words(Code(f), static_cast<int>(fWords.size())), fWords);
  EXPECT_EQ(Words(Code(lib), 4), libWords);
  EXPECT_EQ(Words(Code(precedence), 3), listWords);
  EXPECT_TRUE(Consistent());
}

TEST_F(GrowthTest, TheTableDoesNotGrowWhileCodeRuns) {
  Fill();
  ctx()->segmentKind = 3;  // running eval code on the data stack
  // A refused growth shows as an unchanged capacity, not as an error status.
  EXPECT_EQ(GrowFunctionTable(ctx()), ctx()->functionCapacity);
  EXPECT_EQ(RegisterKnownName(), kTooManyUserFunctions);
  // The next part defines a function into the full table, which needs growth to be possible again.
  ctx()->segmentKind = 0;

  // A frame suspended in a function of the code area holds it too.
  const int g = Define("g", "function g");
  Fill();
  // The suspended offset is in bytes while Code counts words. Function g has no variables, so its
  // code is 5 + 1 = 6 words, and 12 bytes is just past its return instruction, inside the padded
  // block.
  PushFrame({{kFrameSuspendSegment, kCodeAreaSegment}, {kFrameSuspendOffset, 2 * Code(g) + 12}});
  const int capacity = ctx()->functionCapacity;
  EXPECT_EQ(GrowFunctionTable(ctx()), capacity);
  EXPECT_EQ(RegisterKnownName(), kTooManyUserFunctions);
  EXPECT_EQ(ctx()->functionCapacity, capacity);
  EXPECT_TRUE(Consistent());
}

// --- Compiling -------------------------------------------------------------------

TEST_F(CodeAreaTest, CompiledBlocksStartOnMultiplesOfFour) {
  struct Case {
    const char* name;
    const char* header;
    std::vector<int16_t> words;  // flags, variables, inputs, outputs, line, input slots
  };
  // Outputs take the first variable slots and inputs follow: in h, a, b and c have 0 to 2, so x
  // and y are 3 and 4. An ignored input counts as an input but has no variable, so its slot is -1.
  const Case cases[] = {
      {"f", "function f", {0, 0, 0, 0, 1}},
      {"g", "function g(a)", {0, 1, 1, 0, 1, 0}},
      {"h", "function [a, b, c] = h(x, y)", {0, 5, 2, 3, 1, 3, 4}},
      {"k", "function k(~)", {0, 0, 1, 0, 1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    const int index = Define(c.name, c.header);
    const int32_t code = Code(index);
    EXPECT_EQ(code % 4, 0);
    const int names = c.words[kHeaderVariableCount];
    // The listed words, 16 for each variable name and one return instruction: 5 + 0 + 1 = 6 for f,
    // 6 + 16 + 1 = 23 for g.
    const int length = static_cast<int>(c.words.size()) + 16 * names + 1;
    const auto words = Words(code, length);
    EXPECT_EQ(std::vector<int16_t>(words.begin(), words.begin() + c.words.size()), c.words);
    EXPECT_EQ(words.back(), test::kReturnInstruction);
    // The end is padded to four words, so f ends 8 words after its start and g 24.
    EXPECT_EQ(ctx()->codeEnd, code + AlignCodeWords(length));
  }
}

// The marks are given at registration, before there is any code. Compiling has to carry them from
// the entry to the first word of the header.
TEST_F(CodeAreaTest, SandboxedAndHiddenFunctionsAreMarkedInTheirHeader) {
  int index = -1;
  ASSERT_EQ(engine_.Run([&](InterpContext* c) {
              return RegisterFunction(c, "s", 1, nullptr, 0, 0, false, true, true, -1, &index);
            }),
            kOk);
  const std::string text = "function s";
  ASSERT_EQ(engine_.Run([&](InterpContext* c) {
              return CompileFunctionEntry(c, index, text.data(), 10, false, 1, false);
            }),
            kOk);
  EXPECT_EQ(Words(Code(index), 1)[0], kFlagSandboxed | kFlagHidden);
  EXPECT_TRUE(Consistent());
}

TEST_F(CodeAreaTest, ACompiledFunctionIsNotCompiledAgain) {
  const int f = Define("f", "function f");
  const int32_t end = ctx()->codeEnd;
  const std::string text = "function f(x)";
  // Plants a stale index, so the reset to -1 by the refusal can be seen.
  ctx()->errorFunction = 3;
  EXPECT_EQ(CompileFunctionEntry(ctx(), f, text.data(), static_cast<int>(text.size()), false, 1,
                                 false),
            kFunctionAlreadyDefined);
  EXPECT_EQ(ctx()->errorFunction, -1);
  // The refusal comes before anything is written: the end of the code has not moved.
  EXPECT_EQ(ctx()->codeEnd, end);
  char message[80];
  GetErrorText(ctx(), kFunctionAlreadyDefined, true, message, sizeof message, nullptr);
  EXPECT_STREQ(message, "Attempt to redefine function 'f'");
  EXPECT_TRUE(Consistent());
}

// The name x is used for two inputs, which the compiler refuses after the function is already
// registered.
TEST_F(CodeAreaTest, ACompileErrorLeavesTheEntryKnownAndTheCodeEndAligned) {
  const int f = Register("f");
  const std::string text = "function f(x, x)";
  EXPECT_EQ(engine_.Run([&](InterpContext* c) {
              return CompileFunctionEntry(c, f, text.data(), static_cast<int>(text.size()), false,
                                          1, false);
            }),
            kReusedVarName);
  // The entry goes from pending to known, so a later load of pending functions passes it by unless
  // known ones are asked for too.
  EXPECT_EQ(Code(f), kCodeKnown);
  EXPECT_EQ(ctx()->errorFunction, f);
  EXPECT_EQ(ctx()->errorLine, 1);
  EXPECT_TRUE(Consistent());
}

TEST_F(CodeAreaTest, AMissingSourceIsAnUndefinedFunction) {
  const int p = Register("p");
  // Null text means the source has to be found by name, and this test's engine was given none for
  // p.
  EXPECT_EQ(CompileFunctionEntry(ctx(), p, nullptr, 0, false, 1, false), kUndefinedFunOrVar);
  char message[80];
  GetErrorText(ctx(), kUndefinedFunOrVar, true, message, sizeof message, nullptr);
  EXPECT_STREQ(message, "Undefined function or variable 'p'");
  EXPECT_EQ(Code(p), kCodeKnown);
  EXPECT_TRUE(Consistent());
}

// The load does not stop at the first failure. Both p and q leave the pending state, while the
// single message names q, the last one tried.
TEST_F(CodeAreaTest, LoadingPendingFunctionsReportsEveryMissingSource) {
  const int p = Register("p");
  const int q = Register("q");
  const int known = Define("known", "function known");
  EXPECT_EQ(LoadPendingFunctions(ctx(), false), kFunctionNotFound);
  EXPECT_EQ(Code(p), kCodeKnown);
  EXPECT_EQ(Code(q), kCodeKnown);
  EXPECT_GT(Code(known), 0);
  char message[80];
  GetErrorText(ctx(), kFunctionNotFound, true, message, sizeof message, nullptr);
  EXPECT_STREQ(message, "Can't find function definition 'q'");
  // Nothing is pending any more; known sources are tried only when asked.
  EXPECT_EQ(LoadPendingFunctions(ctx(), false), kOk);
  // With true, functions already marked known are tried again, so the same two failures come back.
  EXPECT_EQ(LoadPendingFunctions(ctx(), true), kFunctionNotFound);
  EXPECT_TRUE(Consistent());
}

// --- Deleting and removing --------------------------------------------------------

TEST_F(CodeAreaTest, DeletingCodeInTheMiddleMovesLaterCodeDownAndFixesOffsets) {
  const int f = Define("f", "function f(a)");
  // This block is 5 + 2 + 16 * 5 + 1 = 88 words. The other blocks are appended after it in a fixed
  // order, which the offsets below depend on.
  const int g = Define("g", "function [u, v, w] = g(a, b)");
  const int lib = Library("lib");
  UseLibraries(lib, {0, -1});
  const int h = Define("h", "function h(z)");
  const int precedence = AppendBlockEntry(kPrecedenceKey, Id("h"), 0, {1, static_cast<int16_t>(Id("f"))});
  const int variable = AppendVariable("total", 9);

  const int32_t fCode = Code(f), gCode = Code(g), hCode = Code(h), libCode = Code(lib),
                listCode = Code(precedence), end = ctx()->codeEnd;
  const auto fWords = Words(fCode, 5 + 1 + 16 + 1);
  const auto hWords = Words(hCode, 5 + 1 + 16 + 1);
  const auto libWords = Words(libCode, 5);
  const auto listWords = Words(listCode, 2);
  // Holds because lib's record was appended directly after g; a block placed between them would be
  // counted as well.
  const int32_t removed = libCode - gCode;  // g's block, padding included

  DeleteFunctionCode(ctx(), g);
  // The entry stays in the table under its index, so g can be compiled again.
  EXPECT_EQ(Code(g), kCodeKnown);
  EXPECT_EQ(Code(f), fCode);
  // Blocks above g move down by its full padded size, while f, below it, does not move.
  EXPECT_EQ(Code(lib), libCode - removed);
  EXPECT_EQ(Code(h), hCode - removed);
  EXPECT_EQ(Code(precedence), listCode - removed);
  EXPECT_EQ(Code(variable), 9);
  EXPECT_EQ(ctx()->codeEnd, end - removed);
  EXPECT_EQ(Words(Code(f), static_cast<int>(fWords.size())), fWords);
  EXPECT_EQ(Words(Code(h), static_cast<int>(hWords.size())), hWords);
  EXPECT_EQ(Words(Code(lib), 5), libWords);
  EXPECT_EQ(Words(Code(precedence), 2), listWords);
  EXPECT_TRUE(Consistent());

  // Compiled again, it goes to the end.
  const std::string text = "function g";
  // The freed space was closed, so there is no gap to reuse and the new block goes after the last
  // one.
  ASSERT_EQ(engine_.Run([&](InterpContext* c) {
              return CompileFunctionEntry(c, g, text.data(), 10, false, 1, false);
            }),
            kOk);
  EXPECT_GT(Code(g), Code(precedence));
  EXPECT_TRUE(Consistent());

  // Deleting what has no code changes nothing.
  const int32_t before = ctx()->codeEnd;
  DeleteFunctionCode(ctx(), Register("pending"));
  // The library does have an offset to a block, so the deletion must look at the entry's kind and
  // not just at the offset.
  DeleteFunctionCode(ctx(), lib);       // not a function
  DeleteFunctionCode(ctx(), variable);  // not a function either
  // An index beyond the table is ignored.
  DeleteFunctionCode(ctx(), 9999);
  EXPECT_EQ(ctx()->codeEnd, before);
  EXPECT_EQ(Code(variable), 9);
  EXPECT_TRUE(Consistent());
}

// Here the last entry also owns the last block, so both can go and the end returns exactly to
// where it was.
TEST_F(CodeAreaTest, RemovingTheLastFunctionGivesBackItsCode) {
  Define("keep", "function keep");
  const int32_t end = ctx()->codeEnd;
  const int count = ctx()->functionCount;
  Define("temp", "function temp(a, b)");
  RemoveLastFunction(ctx());
  EXPECT_EQ(ctx()->functionCount, count);
  EXPECT_EQ(ctx()->codeEnd, end);
  EXPECT_TRUE(Consistent());

  // A library entry last is not removed.
  Library("lastlib");
  const int withLibrary = ctx()->functionCount;
  RemoveLastFunction(ctx());
  EXPECT_EQ(ctx()->functionCount, withLibrary);
}

// Entry order and code order differ: early is registered first but compiled last, so its block
// lies above temp's.
TEST_F(CodeAreaTest, RemovingTheLastFunctionKeepsCodeCompiledAfterIt) {
  const int early = Register("early");
  const int temp = Define("temp", "function temp");
  const std::string text = "function early(x)";
  ASSERT_EQ(engine_.Run([&](InterpContext* c) {
              return CompileFunctionEntry(c, early, text.data(), static_cast<int>(text.size()),
                                          false, 1, false);
            }),
            kOk);
  ASSERT_GT(Code(early), Code(temp));
  const auto words = Words(Code(early), 5 + 1 + 16 + 1);
  const int32_t end = ctx()->codeEnd;
  RemoveLastFunction(ctx());
  EXPECT_EQ(ctx()->functionCount, temp);
  // The entry for temp goes but its words stay as a gap, because lowering the end would cut off
  // early's block.
  EXPECT_EQ(ctx()->codeEnd, end);
  EXPECT_EQ(Words(Code(early), static_cast<int>(words.size())), words);
  EXPECT_TRUE(Consistent());
}

TEST_F(CodeAreaTest, ClearingEmptiesTheTableButKeepsTheIdentifiers) {
  Define("f", "function f");
  Library("lib");
  const int32_t fill = ctx()->identifierFill;
  EXPECT_EQ(ClearFunctionTable(ctx()), kOk);
  // Entry 0 survives a clear, so an empty table has a count of 1.
  EXPECT_EQ(ctx()->functionCount, 1);
  // An empty code area ends right after the table, at 8 words for each entry of capacity.
  EXPECT_EQ(ctx()->codeEnd, 8 * ctx()->functionCapacity);
  EXPECT_EQ(ctx()->identifierFill, fill);
  // The name is still interned although its function is gone, so identifier numbers held elsewhere
  // keep their meaning.
  EXPECT_NE(Id("f"), 0);
  EXPECT_EQ(Index("f"), -1);
  EXPECT_TRUE(Consistent());
}

TEST_F(CodeAreaTest, TheFirstUnresolvedName) {
  // Room for 31 letters and the terminator. The registered name has 32, the longest allowed, so
  // the result is cut by one.
  char name[32];
  FirstUnresolvedFunctionName(ctx(), name);
  EXPECT_STREQ(name, "");
  Define("done", "function done");
  Register(std::string(32, 'u'));
  Register("second");
  // Compiled functions are passed over and table order decides, so second is not reported.
  FirstUnresolvedFunctionName(ctx(), name);
  EXPECT_EQ(std::string(name), std::string(31, 'u'));
}

// --- Code that is executing stays in place ------------------------------------------

struct InUseCase {
  // Becomes the last part of the test's name, so it must be unique in the list and made of
  // letters, digits or underscores.
  const char* name;
  // Which reference into h's code keeps it: the frame word and whether the
  // value is a byte offset (positions) or a word offset (names).
  std::vector<std::pair<int, int>> frameWords;  // word, 1 = byte offset in h, 2 = word offset in h
  // Set when the engine's current position, not a word of a frame, lies in h.
  bool executionPosition = false;
  // Set when the frame refers to h only by its table index, with no offset at all.
  bool functionIndex = false;
};

class ExecutingCode : public CodeAreaTest, public ::testing::WithParamInterface<InUseCase> {};

TEST_P(ExecutingCode, IsNeverMovedOrDeleted) {
  const InUseCase& c = GetParam();
  // The order f, g, h puts h above g, so closing the gap that g leaves would have to move h.
  const int f = Define("f", "function f");
  const int g = Define("g", "function g(a)");
  const int h = Define("h", "function h(b)");
  const int32_t hCode = Code(h);
  const auto hWords = Words(hCode, 5 + 1 + 16 + 1);
  const int32_t end = ctx()->codeEnd;

  std::vector<std::pair<int, int32_t>> words;
  for (const auto& [word, kind] : c.frameWords) {
    // An offset means a place in the code area only together with its segment word, so the
    // matching segment is set along with it.
    if (word == kFrameCallerOffset) words.push_back({kFrameCallerSegment, kCodeAreaSegment});
    if (word == kFrameHandlerOffset) words.push_back({kFrameHandlerSegment, kCodeAreaSegment});
    if (word == kFrameSuspendOffset) words.push_back({kFrameSuspendSegment, kCodeAreaSegment});
    // Both land inside h: 10 bytes is just past its five header words, and 6 words is past the
    // header and the one input slot, where the names begin.
    words.push_back({word, kind == 1 ? 2 * hCode + 10 : hCode + 6});
  }
  if (c.functionIndex) words.push_back({kFrameFunctionIndex, h});
  PushFrame({});
  // PushFrame takes a braced list and cannot take this vector, so the words are written into the
  // pushed header.
  for (const auto& [word, value] : words) TypeStack(ctx())[ctx()->currentFrame + word] = value;
  if (c.executionPosition) {
    ctx()->segmentKind = kCodeAreaSegment;
    ctx()->execOffset = 2 * hCode + 10;
  }

  // Deleting g would move h: g is detached from its code instead.
  DeleteFunctionCode(ctx(), g);
  EXPECT_EQ(Code(g), kCodeKnown);
  EXPECT_EQ(Code(h), hCode);
  // Detaching leaves g's words in place and unused; the end does not move, which is the price of
  // keeping h still.
  EXPECT_EQ(ctx()->codeEnd, end);
  EXPECT_EQ(Words(hCode, static_cast<int>(hWords.size())), hWords);
  EXPECT_TRUE(Consistent());
  // Nothing may clear the table or move the code either.
  EXPECT_EQ(ClearFunctionTable(ctx()), kBadContext);
  EXPECT_GT(Code(f), 0);
  const int capacity = ctx()->functionCapacity;
  EXPECT_EQ(GrowFunctionTable(ctx()), capacity);
  EXPECT_EQ(Code(h), hCode);
  // h itself: detached too, its words stay for the frame.
  DeleteFunctionCode(ctx(), h);
  EXPECT_EQ(Code(h), kCodeKnown);
  EXPECT_EQ(Words(hCode, static_cast<int>(hWords.size())), hWords);
  EXPECT_EQ(ctx()->codeEnd, end);
  EXPECT_TRUE(Consistent());
}

// Each case sets a single reference to h, so each kind has to hold the code in place by itself.
const InUseCase kInUseCases[] = {
    {"ReturnPosition", {{kFrameCallerOffset, 1}}},
    {"TryHandler", {{kFrameHandlerOffset, 1}}},
    {"DebuggerStop", {{kFrameSuspendOffset, 1}}},
    {"LocalNames", {{kFrameNamesAt, 2}}},
    {"RunningFunction", {}, false, true},
    {"ExecutionPosition", {}, true, false},
};

INSTANTIATE_TEST_SUITE_P(CodeArea, ExecutingCode, ::testing::ValuesIn(kInUseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What matters is where the executing code lies: the frame returns into f, below g, so the blocks
// above may move.
TEST_F(CodeAreaTest, CodeBelowWhatExecutesCanStillBeDeleted) {
  const int f = Define("f", "function f");
  const int g = Define("g", "function g(a)");
  const int h = Define("h", "function h(b)");
  const int32_t fCode = Code(f);
  PushFrame({{kFrameCallerSegment, kCodeAreaSegment}, {kFrameCallerOffset, 2 * fCode + 10}});
  const int32_t hCode = Code(h);
  DeleteFunctionCode(ctx(), g);
  EXPECT_LT(Code(h), hCode);  // moved down: nothing runs in g or h
  EXPECT_EQ(Code(f), fCode);
  // The temporary last function is not removed while it runs.
  const int32_t end = ctx()->codeEnd;
  ctx()->segmentKind = kCodeAreaSegment;
  // Puts execution at the start of h, the last entry, so removing it has to be refused without any
  // change to count or end.
  ctx()->execOffset = 2 * Code(h);
  const int count = ctx()->functionCount;
  RemoveLastFunction(ctx());
  EXPECT_EQ(ctx()->functionCount, count);
  EXPECT_EQ(ctx()->codeEnd, end);
  EXPECT_TRUE(Consistent());
}

// --- Look-up by name ------------------------------------------------------------------

TEST_F(CodeAreaTest, LookUpSearchesTheLibraryThenTheLibrariesItUsesLastFirst) {
  const int a = Library("a");
  const int b = Library("b");
  const int c = Library("c");
  const int fa = Register("f", a);
  Register("f", b);
  const int gb = Register("g", b);
  const int hb = Register("h", b, true);  // private to b
  const int kb = Register("k", b);
  const int kc = Register("k", c);
  // The -1 is an unused slot in the middle; the search must step over it and still reach b.
  UseLibraries(a, {static_cast<int16_t>(b), -1, static_cast<int16_t>(c)});

  // The library's own f comes before the one in b.
  EXPECT_EQ(FindFunctionEntry(ctx(), "f", 1, nullptr, 0, a, true, nullptr), fa);
  EXPECT_EQ(FindFunctionEntry(ctx(), "g", 1, nullptr, 0, a, true, nullptr), gb);
  // With false the used libraries are not searched, so b's g is out of reach.
  EXPECT_EQ(FindFunctionEntry(ctx(), "g", 1, nullptr, 0, a, false, nullptr), -1);
  EXPECT_EQ(FindFunctionEntry(ctx(), "k", 1, nullptr, 0, a, true, nullptr), kc);  // named last
  // The name ends at the parenthesis, although the given length covers all four characters.
  // Searching from b finds b's own k.
  EXPECT_EQ(FindFunctionEntry(ctx(), "k(2)", 4, nullptr, 0, b, true, nullptr), kb);
  EXPECT_EQ(FindFunctionEntry(ctx(), "h", 1, nullptr, 0, a, true, nullptr), -1);
  EXPECT_EQ(FindFunctionEntry(ctx(), "h", 1, nullptr, 0, b, true, nullptr), hb);
  // Private access is a setting of the context, not of one look-up, so it is switched off again
  // before the checks that follow.
  SetPrivateAccess(ctx(), true);
  EXPECT_EQ(FindFunctionEntry(ctx(), "h", 1, nullptr, 0, a, true, nullptr), hb);
  SetPrivateAccess(ctx(), false);
  EXPECT_EQ(FindFunctionEntry(ctx(), "never", 5, nullptr, 0, a, true, nullptr), -1);
  EXPECT_EQ(FindFunctionEntry(ctx(), "f", 1, nullptr, 0, -1, true, nullptr), -1);
  EXPECT_TRUE(Consistent());
}

TEST_F(CodeAreaTest, QualifiedNamesFindOnlyTheirClassesMethods) {
  const int method = Register("norm", 0, false, "Point");
  // A constructor is a method with the name of its class, which lets the bare name Point find it
  // below.
  const int constructor = Register("Point", 0, false, "Point");
  EXPECT_EQ(FindQualifiedFunction(ctx(), "Point::norm", -1, 0), method);
  EXPECT_EQ(FindQualifiedFunction(ctx(), "Point:norm", -1, 0), -1);
  EXPECT_EQ(FindQualifiedFunction(ctx(), "Vector::norm", -1, 0), -1);
  // A bare name does not fall back to a method of some class.
  EXPECT_EQ(FindQualifiedFunction(ctx(), "norm", -1, 0), -1);  // no plain norm
  EXPECT_EQ(FindQualifiedFunction(ctx(), "Point", -1, 0), constructor);
  int32_t qualifier = 0;
  // With a place to store the class, the same bare name does find the method and reports which
  // class it belongs to.
  EXPECT_EQ(FindFunctionEntry(ctx(), "norm", 4, nullptr, -1, 0, false, &qualifier), method);
  EXPECT_EQ(qualifier, Id("Point"));
  const int plain = Register("norm");
  // Once a plain norm exists the bare name finds it, and the qualified name still finds the
  // method.
  EXPECT_EQ(FindQualifiedFunction(ctx(), "norm", -1, 0), plain);
  EXPECT_EQ(FindQualifiedFunction(ctx(), "Point::norm", 11, 0), method);
}

TEST_F(CodeAreaTest, LibrariesAreFoundOrAddedByTheirLeadingName) {
  int index = -1;
  // The name ends at the first character that cannot belong to it, so the library is called mylib.
  // With false the new entry is pending.
  ASSERT_EQ(FindOrAddLibrary(ctx(), "mylib.oxl", -1, false, &index), kOk);
  EXPECT_EQ(Entry(index)[kEntryKey], kLibraryKey);
  EXPECT_EQ(Entry(index)[kEntryOwner], Id("mylib"));
  EXPECT_EQ(Code(index), kCodePending);
  EXPECT_EQ(FindLibraryEntry(ctx(), Id("mylib")), index);
  int again = -1;
  ASSERT_EQ(FindOrAddLibrary(ctx(), "mylib", 5, true, &again), kOk);
  EXPECT_EQ(again, index);
  EXPECT_EQ(Code(index), kCodePending);  // an existing entry is left as it is
  ASSERT_EQ(FindOrAddLibrary(ctx(), "other/x", 5, true, &again), kOk);
  EXPECT_EQ(Code(again), kCodeKnown);
  // Nothing precedes the dot, so the leading name is empty and is refused.
  EXPECT_EQ(FindOrAddLibrary(ctx(), ".x", -1, true, &again), kNullName);
  EXPECT_EQ(FindOrAddLibrary(ctx(), std::string(33, 'l').c_str(), -1, true, &again), kNameTooLong);
  EXPECT_TRUE(Consistent());

  // A full table is not grown here.
  while (ctx()->functionCount < ctx()->functionCapacity) Library("l" + std::to_string(ctx()->functionCount));
  // The helper grows the table only when it is full, so the loop above stops with no free slot and
  // the next addition has nowhere to go.
  const int capacity = ctx()->functionCapacity;
  EXPECT_EQ(FindOrAddLibrary(ctx(), "onemore", -1, false, &again), kTooManyUserFunctions);
  EXPECT_EQ(ctx()->functionCapacity, capacity);
  // An existing library needs no slot, so the search has to come before the check for a full
  // table.
  EXPECT_EQ(FindOrAddLibrary(ctx(), "mylib", -1, false, &again), kOk);  // existing still found
  EXPECT_TRUE(Consistent());
}

}  // namespace
}  // namespace oxe
