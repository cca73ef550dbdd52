// Data texts given to applications loaded into the test host, and the data
// files written back: a text that fails leaves neither its generated
// function nor any of its values behind, the writer's refusals, an instance
// without a name, and the round trip of random values and layouts (written,
// read back, written again: the same bytes).
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "compiler/calls_by_name.h"
#include "compiler/compiler.h"
#include "engine/status.h"
#include "framework/data/data_import.h"
#include "framework/data/data_writer.h"
#include "framework/instances/instance_lifecycle.h"
#include "framework/status.h"
#include "framework/vz/vz_parser.h"
#include "support/framework_host.h"

namespace oxe {
namespace {

using test::TestFramework;

// The tests lean on these defaults: a saved "a = 1;" means that no data value reached a, and
// "_plots = 'a';" that the layout is still the one with the first figure.
constexpr char kDataApp[] = R"(title "data"
variable a b
init (a, b) = deal(1, 'two')
figure "a"
draw plot(1:3)
figure "b"
draw plot([2 1 3])
)";

// This only loads. The data text is run when the caller starts the instance, so a bad text still
// loads with status 0 and its error comes from StartInstance. An empty data string is passed as a
// null pointer, which means no data at all.
int32_t LoadWithData(TestFramework& fw, const std::string& app, const std::string& data,
                     const char* name = "app.vz", bool keepSource = true) {
  int32_t id = -2;
  const int status = fw.Run([&](FrameworkContext*) {
    return LoadAppText(fw.holder(), &id, name, -1, nullptr, app.data(), static_cast<int32_t>(app.size()),
                       data.empty() ? nullptr : data.data(), static_cast<int32_t>(data.size()), keepSource, nullptr,
                       nullptr);
  });
  EXPECT_EQ(status, 0) << fw.err();
  return id;
}

std::string Saved(TestFramework& fw, int32_t id, bool withSource = false, int* status = nullptr) {
  // Output from earlier runs is dropped first, so the returned text is what this one save wrote. A
  // caller that passes a status pointer checks the answer itself; without one, any failure fails
  // the test.
  fw.clearOutput();
  const int answer = SaveAppWithData(fw.holder(), id, 1, withSource, 0);
  if (status != nullptr) *status = answer;
  else EXPECT_EQ(answer, 0) << fw.err();
  return fw.out();
}

bool HasDataFunction(TestFramework& fw) {
  // The lookup answers 0 when the name is found, so this is true as long as the generated function
  // is still in the table.
  return LookupFunction(FrameworkInterp(fw.ctx()), kDataFunctionName, nullptr, 0, false, nullptr, nullptr, nullptr,
                        nullptr, nullptr) == 0;
}

struct HostileCase {
  const char* what;
  const char* data;
  int status;
  const char* a = "a = 1;";  // what the save shows of a afterwards
};

// Every text sets a to 2 before it fails, so a value applied too early would show in the save.
// Only the last one may keep it, because there the run itself succeeds and the layout is what
// fails.
const HostileCase kHostile[] = {
    {"a file opened", "a = 2; f = fopen('x.txt', 'w');\n", kSecurityViolation},
    {"a function line", "a = 2;\nfunction y = g\ny = 1;\n", kUnexpectedFunHeader},
    {"a stray end", "a = 2;\nend\n", kUnexpectedEnd},
    {"an error after an assignment", "a = 2; error('no');\n", kUserError},
    // The run was whole: its variables were stored before the layout failed.
    {"a layout that is no text", "a = 2; _plots = {1};\n", kWrongTypeBuiltin, "a = 2;"},
};

TEST(DataImport, AFailingTextLeavesNothingBehind) {
  for (const HostileCase& c : kHostile) {
    TestFramework fw;
    const int32_t id = LoadWithData(fw, kDataApp, std::string("%VZ app.vz\n\n") + c.data);
    // The mark is taken between load and start. An equal count afterwards shows that the failed
    // start left no function of any name behind, not only that the generated one is gone.
    const FunctionTableMark before = MarkFunctionTable(FrameworkInterp(fw.ctx()));
    EXPECT_EQ(StartInstance(fw.holder(), id), c.status) << c.what << "\n" << fw.err();
    EXPECT_FALSE(HasDataFunction(fw)) << c.what;
    EXPECT_EQ(MarkFunctionTable(FrameworkInterp(fw.ctx())).count, before.count) << c.what;
    // The values are applied after the whole run only.
    const std::string saved = Saved(fw, id);
    EXPECT_NE(saved.find(c.a), std::string::npos) << c.what << "\n" << saved;
    EXPECT_NE(saved.find("_plots = 'a';"), std::string::npos) << c.what << "\n" << saved;
  }
}

TEST(DataImport, TheTextRunsSandboxedWhateverTheInstance) {
  TestFramework fw;
  // Asking whether fopen exists is allowed where calling it is a violation, so this text must run
  // through. The call after it runs outside the data text and must be permitted again; the path
  // does not exist, so it answers a negative number and leaves no file.
  const int32_t id = LoadWithData(fw, kDataApp, "%VZ app.vz\n\nb = exist('fopen');\n");
  EXPECT_EQ(StartInstance(fw.holder(), id), 0) << fw.err();
  EXPECT_FALSE(HasDataFunction(fw));
  // Nothing of the sandbox is left for the next run.
  EXPECT_EQ(fw.Eval("f = fopen('/nonexistent/x', 'r'); disp(f < 0)"), 0) << fw.err();
}

TEST(DataWriter, RefusalsAndAnInstanceWithoutName) {
  TestFramework fw;
  int status = 0;
  // Each refusal must come before the first byte is written, so the output is empty as well as the
  // status set.
  EXPECT_EQ(Saved(fw, 42, false, &status), "");
  EXPECT_EQ(status, kNonexistentInstance);

  // Loaded without keeping its source, the instance can run, but a save that is to include the
  // source has no text to write.
  const int32_t withoutSource = LoadWithData(fw, kDataApp, "", "app.vz", false);
  ASSERT_EQ(StartInstance(fw.holder(), withoutSource), 0) << fw.err();
  EXPECT_EQ(Saved(fw, withoutSource, true, &status), "");
  EXPECT_EQ(status, kSourceNotAvailable);

  TestFramework nameless;
  // With an empty name the save has no "%VZ" line, and the first variable opens the text.
  const int32_t id = LoadWithData(nameless, kDataApp, "", "");
  ASSERT_EQ(StartInstance(nameless.holder(), id), 0) << nameless.err();
  const std::string saved = Saved(nameless, id);
  EXPECT_EQ(saved.substr(0, 7), "a = 1;\n") << saved;
  EXPECT_EQ(saved.find("%VZ"), std::string::npos);
}

// --- Round trips of random data ------------------------------------------------------

constexpr char kRoundTripApp[] = R"(title "round trip"
variable v w
init (v, w) = deal(0, 0)
figure "a"
draw plot(1:3)
figure "b"
draw plot([2 1 3])
figure "c"
draw plot3([0 1], [0 1], [0 1])
)";

class RandomText {
 public:
  // A seed repeats its texts only with the same standard library, since the distributions are not
  // fixed by the standard. The data printed on a failure is therefore the reliable way to repeat a
  // case.
  explicit RandomText(uint32_t seed) : random_(seed) {}

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  std::string Number() {
    static const char* const kSpecial[] = {"-0", "NaN", "Inf", "-Inf", "0", "1e-300", "-2.5"};
    // One number in three is a special value. The others are printed with 17 significant digits,
    // enough for a double to read back exactly.
    if (Pick(3) == 0) return kSpecial[Pick(7)];
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", std::uniform_real_distribution<double>(-1e6, 1e6)(random_));
    return text;
  }
  std::string Value(int depth = 0) {
    // At depth 2 only the first nine choices remain, so the cell and struct cases, which call this
    // again, cannot occur and the nesting ends.
    switch (Pick(depth < 2 ? 12 : 9)) {
      case 0: return Number();
      case 1: return "complex(" + Number() + ", " + Number() + ")";
      case 2: return "[" + Number() + ", " + Number() + "; " + Number() + ", " + Number() + "]";
      // The first element runs from -150 to 149, so it can lie outside int8 or below zero for
      // uint16.
      case 3: return std::string(Pick(2) ? "int8" : "uint16") + "([" + std::to_string(Pick(300) - 150) + " 7])";
      case 4: return "sprintf('a\\tb\\r\\nc')";
      case 5: return "''";
      case 6: return Pick(2) ? "[]" : "zeros(0, 3)";
      case 7: return Pick(2) ? "true" : "single(0.1)";
      case 8: return "'it''s'";
      case 9: return "{" + Value(depth + 1) + ", " + Value(depth + 1) + "}";
      case 10: return "struct('f', " + Value(depth + 1) + ")";
      default: return "{}";
    }
  }
  std::string Layout() {
    // A layout has 1 to 6 plots, and the matrices below get one row for each.
    const int rows = 1 + Pick(2), columns = 1 + Pick(3), n = rows * columns;
    // Synchronised groups mix every kind of axes: logarithmic, dB and
    // linear, 3-D and 2-D.
    const bool sync = Pick(2) == 1;
    // The application has figures a, b and c, so "zz" names none of them and the layout must
    // survive an unknown name.
    static const char* const kNames[] = {"a", "b", "", "zz", "c"};
    std::string plots;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c)
        plots += std::string(c > 0 ? "\\t" : r > 0 ? "\\n" : "") + kNames[Pick(5)];
    std::string text = "_plots = sprintf('" + plots + "');\n";
    static const int kFlags[] = {0x1, 0x20, 0x40, 0x80, 0x800, 0x2000, 0x4000, 0x8000, 0x10000, 0x40000, 0x100000,
                                 0x200000};
    text += "_plotprops = [";
    // One row per plot: the flags, each set with a chance of one in three, then four numbers that
    // are either given or all zero.
    for (int k = 0; k < n; ++k) {
      int flags = 0;
      for (int bit : kFlags)
        if (Pick(3) == 0) flags |= bit;
      const bool fixed = Pick(2) == 0;
      text += std::to_string(flags) + (fixed ? ", -1, 2, 0.5, 4" : ", 0, 0, 0, 0") + (k + 1 < n ? "; " : "];\n");
    }
    if (sync) {
      text += "_plotsync = [";
      for (int k = 0; k < n; ++k)
        text += std::to_string(Pick(4)) + " " + std::to_string(Pick(3)) + (k + 1 < n ? "; " : "];\n");
    }
    if (Pick(2)) {
      text += "_plotspring = [";
      // Six numbers per plot, each 0, 0.5 or 1; every sixth one ends a row, and the last one
      // closes the matrix.
      for (int k = 0; k < 6 * n; ++k) text += std::to_string(Pick(3) * 0.5) + (k % 6 == 5 ? (k + 1 < 6 * n ? "; " : "];\n") : " ");
      text += "_plotsize = [" + std::to_string(40 + Pick(60)) + " " + std::to_string(30 + Pick(40)) + "];\n";
    }
    text += "_plotparam = {";
    // Starting at depth 1 allows one level of nesting inside a parameter, where v and w can have
    // two.
    for (int k = 0; k < n; ++k) text += Value(1) + (k + 1 < n ? ", " : "};\n");
    return text;
  }

 private:
  std::mt19937 random_;
};

TEST(DataWriter, RandomValuesAndLayoutsReadBackAsWritten) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    RandomText random(seed);
    const std::string data = "%VZ app.vz\n\nv = " + random.Value() + ";\nw = " + random.Value() + ";\n" + random.Layout();
    TestFramework first;
    const int32_t id = LoadWithData(first, kRoundTripApp, data);
    ASSERT_EQ(StartInstance(first.holder(), id), 0) << data << "\n" << first.err();
    // The random text is not in the writer's form, so it is never compared itself. The first save
    // is the reference for the two loads below.
    const std::string saved = Saved(first, id);

    TestFramework second;
    // All three loads use the same file name, as the saves are compared whole. Comparing text also
    // lets NaN match itself, which a comparison of values would not.
    const int32_t again = LoadWithData(second, kRoundTripApp, saved);
    ASSERT_EQ(StartInstance(second.holder(), again), 0) << saved << "\n" << second.err();
    EXPECT_EQ(Saved(second, again), saved) << "seed " << seed << "\n" << data;
    EXPECT_EQ(second.DumpFigures(), first.DumpFigures()) << "seed " << seed << "\n" << data;

    // The VZ file with these values as its defaults reads back the same.
    const std::string vz = Saved(first, id, true);
    TestFramework third;
    // No data is given here, so the values can only come from the defaults in the saved
    // application text.
    const int32_t fromVz = LoadWithData(third, vz, "");
    ASSERT_EQ(StartInstance(third.holder(), fromVz), 0) << vz << "\n" << third.err();
    EXPECT_EQ(Saved(third, fromVz), saved) << "seed " << seed << "\n" << vz;
  }
}

}  // namespace
}  // namespace oxe
