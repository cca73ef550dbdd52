// Library and function sources: reading through the hooks with include
// expansion, scanning headers and directives, use lines and the records of
// used libraries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/library_source.h"
#include "compiler_test_support.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/code/identifiers.h"
#include "engine/status.h"

namespace oxe {
namespace {

class LibrarySourceTest : public ::testing::Test {
 protected:
  InterpContext* ctx() { return engine_.ctx(); }

  // A library text as ReadSource gives it; its status in *status.
  std::string Read(const std::string& name, int* status, int depth = 4) {
    // depth bounds how far includes may nest, which is what ends a source that includes itself. A
    // failed read gives an empty string, so callers check the status to tell it from an empty
    // source.
    std::vector<char> buffer(4096);
    int length = 0;
    *status = ReadSource(ctx(), name.data(), static_cast<int>(name.size()), "oxl\0", true,
                         nullptr, depth, false, buffer.data(), 4096, &length, nullptr, nullptr);
    return *status == kOk ? std::string(buffer.data(), length) : std::string();
  }

  // One header found by the scan. On an error only the status and the line are filled in.
  struct Header {
    int status;
    std::string name;
    std::string className;
    int line;
  };
  // Collects the headers up to the end of the text or the first error, so an error can only be the
  // last element. With required set, a statement standing where a header should be is an error and
  // is not skipped.
  std::vector<Header> Headers(const std::string& text, bool required = false) {
    std::vector<Header> out;
    // The scan starts from -1. Position and line are carried from call to call, so each call goes
    // on behind the header found before, and neither may be reset inside the loop.
    int position = -1;
    int line = 1;
    for (;;) {
      const char* name = nullptr;
      const char* className = nullptr;
      int nameLength = 0;
      int classLength = 0;
      const int status = ScanFunctionHeader(ctx(), text.data(), static_cast<int>(text.size()),
                                            &position, &line, &name, &nameLength, &className,
                                            &classLength, nullptr, nullptr, required, true);
      if (status == kEndOfFile) return out;
      if (status != kOk) {
        out.push_back({status, "", "", line});
        return out;
      }
      out.push_back({kOk, std::string(name, nameLength),
                     className ? std::string(className, classLength) : "", line});
    }
  }

  // The libraries `library` uses, in slot order.
  std::vector<std::string> Used(int library) {
    std::vector<std::string> out;
    const int32_t* entry = FunctionEntry(ctx(), library);
    // Without a positive code offset the library has no record yet, and so uses nothing.
    if (entry[kEntryCode] <= 0) return out;
    // The offset counts 16-bit words from the start of the code area. In the record, word 0 says
    // where the list of used libraries begins and word 1 how many slots it has. Negative slots are
    // passed over.
    const auto* record = reinterpret_cast<const int16_t*>(CodeArea(ctx())) + entry[kEntryCode];
    for (int i = 0; i < record[1]; ++i) {
      const int used = record[record[0] + i];
      if (used < 0) continue;
      const char* text = nullptr;
      int length = 0;
      // A slot holds the used library's entry index, not its name. The name is found through the
      // identifier in that entry's owner field.
      GetIdentifierText(ctx(), FunctionEntry(ctx(), used)[kEntryOwner], &text, &length);
      out.emplace_back(text, length);
    }
    return out;
  }

  test::TestEngine engine_;
};

TEST_F(LibrarySourceTest, IncludesAreSplicedInPlace) {
  engine_.addLibrarySource("outer", "x = 1;\ninclude inner\ny = 2;");
  engine_.addLibrarySource("inner", "z = 3;\n");
  int status = 0;
  // A final line break is added; the directive gives way to the text.
  EXPECT_EQ(Read("outer", &status), "x = 1;\n\n_pragma line 0\nz = 3;\n\ny = 2;\n");
  EXPECT_EQ(status, kOk);
  engine_.addLibrarySource("maybe", "includeifexists nowhere\nw = 1;\n");
  EXPECT_EQ(Read("maybe", &status), "\n_pragma line 0\n\nw = 1;\n");
  engine_.addLibrarySource("loop", "include loop\n");
  Read("loop", &status);
  EXPECT_EQ(status, kIncludeDepth);
  engine_.addLibrarySource("bad", "include inner extra\n");
  Read("bad", &status);
  EXPECT_EQ(status, kIncludeSyntax);
  Read("missing", &status);
  EXPECT_EQ(status, kLibraryNotFound);
}

TEST_F(LibrarySourceTest, HeadersInAllTheirForms) {
  const auto headers = Headers(
      "use a\nfunction [p, q] = one(x)\nbody\nfunction y = two\nfunction three\n"
      "function Shape::area(s)\n_pragma line 10\nfunction (u) = four()\n");
  ASSERT_EQ(headers.size(), 5u);
  EXPECT_EQ(headers[0].name, "one");
  EXPECT_EQ(headers[0].line, 2);
  EXPECT_EQ(headers[1].name, "two");
  EXPECT_EQ(headers[2].name, "three");
  EXPECT_EQ(headers[3].name, "area");
  EXPECT_EQ(headers[3].className, "Shape");
  EXPECT_EQ(headers[4].name, "four");
  EXPECT_EQ(headers[4].line, 11);
  // A statement where a header is wanted.
  const auto stray = Headers("x = 1;\nfunction f\n", true);
  ASSERT_EQ(stray.size(), 1u);
  EXPECT_EQ(stray[0].status, kExpectedFunHeader);
  EXPECT_EQ(Headers("function [a = f\n")[0].status, kBadFunHeader);
}

TEST_F(LibrarySourceTest, UseLinesOrderTheUsedLibraries) {
  int library = -1;
  ASSERT_EQ(FindOrAddLibrary(ctx(), "main", -1, true, &library), kOk);
  // Naming a library again moves it to the end and does not list it twice: a, then a b, then b a.
  // The later `use b` turns that into a b.
  const std::string once = "use a, b, a\n";
  ASSERT_EQ(ApplyUseDirectives(ctx(), library, once.data(), static_cast<int>(once.size()), nullptr, 1,
                               false, false),
            kOk);
  EXPECT_EQ(Used(library), (std::vector<std::string>{"b", "a"}));
  const std::string again = "use b\n";
  ASSERT_EQ(ApplyUseDirectives(ctx(), library, again.data(), 6, nullptr, 1, false, false), kOk);
  EXPECT_EQ(Used(library), (std::vector<std::string>{"a", "b"}));
  // The comma promises another name and none follows. The code area must still be consistent after
  // the failure.
  const std::string bad = "use a,\n";
  EXPECT_EQ(ApplyUseDirectives(ctx(), library, bad.data(), 7, nullptr, 1, false, false), kBadLibName);
  EXPECT_TRUE(test::CodeAreaIsConsistent(ctx()));
}

TEST_F(LibrarySourceTest, LibraryTextsRegisterAndCompileTheirFunctions) {
  int library = -1;
  ASSERT_EQ(FindOrAddLibrary(ctx(), "tools", -1, true, &library), kOk);
  // `private` holds for the functions after it, so dec gets the flag and inc, which stands before
  // it, does not.
  const std::string text = "function y = inc(x)\ny = x + 1;\n\nprivate\nfunction y = dec(x)\ny = x - 1;\n";
  test::EnsureScratch(engine_, 4096, 4096);
  ASSERT_EQ(engine_.Run([&](InterpContext* c) {
              return LoadLibraryText(c, library, text.data(), static_cast<int>(text.size()),
                                     nullptr, 1, false, true, false);
            }),
            kOk);
  const int inc = FindFunctionEntry(ctx(), "inc", -1, nullptr, 0, library, false, nullptr);
  const int dec = FindFunctionEntry(ctx(), "dec", -1, nullptr, 0, library, false, nullptr);
  ASSERT_GE(inc, 0);
  ASSERT_GE(dec, 0);
  // A positive code offset shows that the function was compiled and not merely registered.
  EXPECT_GT(FunctionEntry(ctx(), inc)[kEntryCode], 0);
  EXPECT_GT(FunctionEntry(ctx(), dec)[kEntryCode], 0);
  EXPECT_TRUE(HasOwnerFlag(FunctionEntry(ctx(), dec), kPrivateFunctionBit));
  EXPECT_FALSE(HasOwnerFlag(FunctionEntry(ctx(), inc), kPrivateFunctionBit));
  EXPECT_TRUE(test::CodeAreaIsConsistent(ctx()));
}

}  // namespace
}  // namespace oxe
