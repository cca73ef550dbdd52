// What a failed import of a data text leaves: nothing. The interpreter's
// heap, stacks and function table and the application's variables are as
// they were, so that the next import starts from the same state. A text
// that calls the generated function itself, in any way, is refused at once
// as a call of an unknown name: it must not recurse until the block is at
// its largest.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/context.h"
#include "engine/values/heap.h"
#include "framework/data/data_import.h"
#include "framework/data/data_writer.h"
#include "framework/instances/instance_lifecycle.h"
#include "framework/status.h"
#include "framework/variables/variable_store.h"
#include "framework/vz/vz_parser.h"
#include "support/framework_host.h"

namespace oxe {
namespace {

using test::TestFramework;

constexpr char kApp[] = R"(title "data"
variable a b
init (a, b) = deal(1, 'two')
figure "a"
draw plot(1:3)
)";

struct InterpreterState {
  int heapUsage;
  int32_t typeTop;
  int32_t dataUsed;
  int32_t functions;
  int32_t variables;
  bool operator==(const InterpreterState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const InterpreterState& s) {
  return out << "heap " << s.heapUsage << ", type top " << s.typeTop << ", data used " << s.dataUsed << ", "
             << s.functions << " functions, " << s.variables << " variables";
}

// The heap is counted without the record of the last error, which a
// failure replaces (lasterror answers it).
InterpreterState StateOf(TestFramework& fw, int32_t id) {
  InterpContext* ictx = FrameworkInterp(fw.ctx());
  int heap = GetHeapUsage(ictx);
  if (ictx->lastError > 0) heap -= static_cast<int>(HeapHeaderAt(ictx, ictx->lastError - 1) & kHeapSizeMask) + 1;
  return {heap, ictx->typeTop, ictx->dataUsed, ictx->functionCount,
          StoreVariableCount(FrameworkVariableStore(fw.ctx()), id)};
}

// The import as the runtime makes it: grown and repeated while the block
// is short.
int Import(TestFramework& fw, int32_t id, const std::string& text) {
  for (;;) {
    const int status = ImportDataText(fw.holder(), id, text.data(), static_cast<int32_t>(text.size()));
    if (!IsFrameworkMemoryStatus(status) || !GrowFrameworkMemory(fw.holder(), status)) return status;
  }
}

struct FailedImport {
  const char* text;
  const char* message;  // what standard error says
};

const FailedImport kFailedImports[] = {
    {"_d_", "Undefined function '_d_' (_d_;1)"},
    {"a = 2; _d_;", "Undefined function '_d_' (_d_;1)"},
    {"a = zeros(1, 10); _d_(1)", "Undefined function '_d_' (_d_;1)"},
    {"feval('_d_')", "Undefined function '_d_' (_d_;1) 'feval'"},
    {"f = @_d_; f()", "Undefined function '_d_' (_d_;1) 'feval'"},
    {"b = cellfun(@_d_, {1, 2});", "Undefined function '_d_' (_d_;1) 'cellfun'"},
    {"eval('_d_')", "Undefined function '_d_' (_d_;1)"},
    {"a = 2; error('no');", "no (_d_;1)"},
};

TEST(DataImportState, AFailedImportLeavesTheInterpreterAsItWas) {
  for (const FailedImport& c : kFailedImports) {
    TestFramework fw;
    int32_t id = -1;
    ASSERT_EQ(LoadAppText(fw.holder(), &id, "app.vz", -1, nullptr, kApp, sizeof kApp - 1, nullptr, 0, true, nullptr,
                          nullptr),
              0)
        << fw.err();
    ASSERT_EQ(StartInstance(fw.holder(), id), 0) << fw.err();
    const InterpreterState before = StateOf(fw, id);
    EXPECT_NE(Import(fw, id, c.text), 0) << c.text;
    EXPECT_EQ(StateOf(fw, id), before) << c.text;
    EXPECT_NE(fw.err().find(c.message), std::string::npos) << c.text << "\n" << fw.err();
    // The same text a second time fails the same way, leaves the same and
    // needs no more room than the first time.
    const int growths = fw.growths();
    EXPECT_NE(Import(fw, id, c.text), 0) << c.text;
    EXPECT_EQ(StateOf(fw, id), before) << c.text;
    EXPECT_EQ(fw.growths(), growths) << c.text;
  }
}

// Outside its own run the generated function is an ordinary one: a data
// text that names another function still reaches it, and the next import
// after a refused one runs as usual.
TEST(DataImportState, AnImportAfterARefusedOneRuns) {
  TestFramework fw;
  int32_t id = -1;
  ASSERT_EQ(LoadAppText(fw.holder(), &id, "app.vz", -1, nullptr, kApp, sizeof kApp - 1, nullptr, 0, true, nullptr,
                        nullptr),
            0)
      << fw.err();
  ASSERT_EQ(StartInstance(fw.holder(), id), 0) << fw.err();
  EXPECT_NE(Import(fw, id, "_d_"), 0);
  EXPECT_EQ(Import(fw, id, "a = sum(1:4);"), 0) << fw.err();
  fw.clearOutput();
  ASSERT_EQ(SaveAppWithData(fw.holder(), id, 1, false, 0), 0) << fw.err();
  EXPECT_NE(fw.out().find("\na = 10;\n"), std::string::npos) << fw.out();
}

}  // namespace
}  // namespace oxe
