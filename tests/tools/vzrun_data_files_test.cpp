// An application's data through the headless runtime: the subplot builtins
// that read and set its layout (run by its key handlers, many in one run),
// data files and data sections imported at the start (through the
// generated function, always sandboxed, or the application's "input"
// handler), and the data and VZ files that --save-data and --save-vz write,
// read back by a second run.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QImage>
#include <gtest/gtest.h>

#include "support/runner_process.h"

namespace {

using oxe::test::ProgramDirectory;
using Outcome = oxe::test::RunnerOutcome;

Outcome RunVzrun(ProgramDirectory& dir, const std::vector<std::string>& args) { return dir.Run(VZRUN, args, dir.path()); }

std::string Read(const ProgramDirectory& dir, const std::string& name) {
  std::ifstream in(dir.path() / name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Saved files end their lines with CR LF; the expectations are written
// with LF.
std::string Lf(std::string text) {
  std::string out;
  for (size_t k = 0; k < text.size(); ++k)
    if (!(text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n')) out += text[k];
  return out;
}

// Standard error without what the block's growth writes (stress mode).
std::string WithoutGrowth(const std::string& err) {
  std::istringstream lines(err);
  std::string out, line;
  while (std::getline(lines, line))
    if (line.rfind("VZ memory expanded", 0) != 0 && line.rfind("Exhausted resources", 0) != 0) out += line + "\n";
  return out;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Three plots and a key per group of layout calls; `tryit` shows a
// refusal's message instead of ending the handler.
constexpr char kLayoutApp[] = R"(title "layout"
variable n
init n = 0
functions {@
function tryit(f)
  try
    f();
    disp('ok');
  catch
    e = lasterror(); disp(e.message);
  end
function grid
  subplots(sprintf('a\tb\nc')); s = subplots; disp(double(s)); disp(size(subplotprops));
function crlf
  subplots(sprintf('a\r\nzz')); disp(double(subplots));
function n = overview(n)
  n = 1; subplots('c');
function showprops
  disp(subplotprops);
function writeback
  p = subplotprops; subplotprops(p); disp(isequal(p, subplotprops));
  subplots(sprintf('a\tb')); subplotsync([1.5 0; 1 2]); disp(subplotsync);
function free
  disp(subplotpos); disp(subplotspring); tryit(@() subplotsize([0 100]));
  subplotspring([0 0.3 0 1 1 1; 0 0 0 0.2 0.2 0]); disp(subplotspring); disp(subplotpos); disp(subplotsize);
  [w, h] = subplotsize(); disp([w h]);
function refusals
  subplots(sprintf('a\tb'));
  tryit(@() subplotprops(zeros(2, 4)));
  p = subplotprops; p(1, 1) = 64 + 1;
  tryit(@() subplotprops(p, [5 zeros(1, 16)]));
  q = subplotprops; disp(q(:, 1)');
  tryit(@() subplotsync([1 0]));
  tryit(@() subplotpos([0 1 0 1]));
  tryit(@() subplotspring(ones(2, 5)));
  subplotparam({'x', 2, 3}); disp(subplotparam);
  tryit(@() subplotparam(7));
function groups
  subplots(sprintf('a\tb\tc')); scalesync([1 3], 'x'); disp(subplotsync); tryit(@() scalesync(1, 'z'));
  scalesync([-2^31 0 2], 'y'); disp(subplotsync);
  subplots(['a' char(1) char(7) sprintf('\tb')]); disp(double(subplots));
function drawc(n)
  plot([1 3 2]);
  if n > 0
    scaleoverview([1 2 1.5 2.5]);
  end
@}
figure "a"
draw plot(1:3)
figure "b"
draw plot(3:-1:1)
figure "c"
draw drawc(n)
keydown "1" grid
keydown "2" crlf
keydown "3" n = overview(n)
keydown "4" showprops
keydown "5" writeback
keydown "6" free
keydown "7" refusals
keydown "8" groups
)";

TEST(VzrunDataFiles, SubplotBuiltinsReadAndSetTheLayout) {
  ProgramDirectory dir("vzrun_data");
  dir.Write("layout.vz", kLayoutApp);
  const Outcome outcome = RunVzrun(dir, {"layout.vz", "--key", "1", "--key", "2", "--key", "3", "--key", "4", "--key", "5",
                                    "--key", "6", "--key", "7", "--key", "8", "--key", "4"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out,
            // a, tab, b, LF, c: a 2-by-2 grid whose empty last cell still has its tab.
            "        97         9        98        10        99         9\n"
            "         4         5\n"
            // CR LF makes an empty row; the unknown name reads back as nothing.
            "        97        10        10\n"
            // One subplot showing its overview: nine columns.
            "    262144         0         0         0         0         1         2       1.5       2.5\n"
            // Written back unchanged; code 1.5 is no synchronisation.
            "true\n"
            "         0         0\n"
            "         1         2\n"
            // Grid layout: no positions, no springs; the size must be above 0.
            " []\n"
            " []\n"
            "Bad argument\n"
            // {0, 0.3, 0} gives way in the middle; {1, 1, 1} keeps the far gap.
            "       0.5         1       0.5         1         1         0\n"
            "         0         0         0       0.2       0.2         0\n"
            "         0        40         0        60\n"
            "        40        80         0        60\n"
            "        80        60\n"
            "       640       480\n"
            "Bad size\n"
            // The second matrix is checked after the first was applied.
            "Index out of range\n"
            "        65    262144\n"
            "Bad size\n"
            "Bad size\n"
            "Bad size\n"
            " {'x',2}\n"
            "Wrong type\n"
            "         1         1\n"
            "         0         0\n"
            "         1         1\n"
            "Unknown option\n"
            // Numbers below 1 (the least int among them) name no subplot.
            "         1         1\n"
            "         2         2\n"
            "         1         1\n"
            // Control characters in a name are passed over.
            "        97         9        98\n"
            "    262144         0         0         0         0\n"
            "    262144         0         0         0         0\n");
}

// A layout text longer than the little room a reservation of all the free
// space leaves above it reads back whole: the names are turned into
// characters beside the buffer, not in room the buffer took.
TEST(VzrunDataFiles, LongLayoutTextsReadBack) {
  ProgramDirectory dir("vzrun_data");
  dir.Write("long.vz", R"(title "long layout"
functions {@
function show
  subplots(sprintf('firstplotwithaverylongname\tsecondplotwithaverylongname\nthirdplot'));
  s = subplots; disp(size(s)); disp(s);
@}
figure "firstplotwithaverylongname"
draw plot(1:3)
figure "secondplotwithaverylongname"
draw plot(3:-1:1)
figure "thirdplot"
draw plot(1:2)
keydown "1" show
)");
  const Outcome outcome = RunVzrun(dir, {"long.vz", "--key", "1"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out,
            "         1        65\n"
            "firstplotwithaverylongname\tsecondplotwithaverylongname\n"
            "thirdplot\t\n");
  EXPECT_EQ(WithoutGrowth(outcome.err), "");
}

// Positions given to a grid of several columns make the layout free as the
// layout menu does: one column of the same subplots, which a saved data
// file then holds (the free layout counts its subplots by rows).
TEST(VzrunDataFiles, PositionsMakeTheFreeLayoutOneColumn) {
  ProgramDirectory dir("vzrun_data");
  dir.Write("columns.vz", R"(title "columns"
init subplots(sprintf('A\tB\tC'))
figure "A"
draw plot(1:3)
figure "B"
draw plot(3:-1:1)
figure "C"
draw plot([1 3 2])
)");
  const Outcome byPositions = RunVzrun(
      dir, {"columns.vz", "-e", "subplotpos([0 20 0 20; 25 45 0 20; 50 70 0 20]); disp(double(subplots())); "
                                "disp(subplotpos())"});
  EXPECT_EQ(byPositions.exitCode, 0) << byPositions.err;
  EXPECT_EQ(byPositions.out,
            "        65        10        66        10        67\n"
            "         0        20         0        20\n"
            "        25        45         0        20\n"
            "        50        70         0        20\n");
  const Outcome byMenu = RunVzrun(dir, {"columns.vz", "-e", "vzguicmd('layout/free'); disp(double(subplots()))"});
  EXPECT_EQ(byMenu.out, "        65        10        66        10        67\n");
}

TEST(VzrunDataFiles, SubplotOfAFigureAddressedDirectly) {
  ProgramDirectory dir("vzrun_data");
  const Outcome outcome =
      RunVzrun(dir, {"-e", "subplot(221); plot(1:3); disp(size(subplotprops))", "-e", "figure; subplot('221'); plot(1:3)",
                "-e", "figure; subplot(2, 2, 1); plot(1:3)", "-e", "subplot(251)", "-e", "subplot(2, 2)", "-e",
                "subplot('2x1')", "-e", "subplot(2, 2, 5)", "-e", "subplot(110)", "-e", "subplot(2, 2, 4); plot(1:2)",
                "--dump-figures"});
  EXPECT_EQ(outcome.exitCode, 1);
  const std::string plot =
      "77 -1 -1 1 | - | 0\n"
      "1 -1 1 15 | width=0 line=_ flags=1 color=ff000000 fill=ff000000 size=0 marker=none edge=ff000000 "
      "face=ffffffff | 3 1 2 3 1 2 3\n";
  EXPECT_EQ(outcome.out, "         4         5\nfigure 0\n" + plot + "figure 1\n" + plot + "figure 2\n" + plot +
                             "77 -1 -1 1 | - | 3\n"
                             "1 -1 1 13 | width=0 line=_ flags=1 color=ff000000 fill=ff000000 size=0 marker=none "
                             "edge=ff000000 face=ffffffff | 2 1 2 1 2\n");
  EXPECT_EQ(WithoutGrowth(outcome.err),
            "Bad argument 'subplot'\nToo many input arguments 'subplot'\nBad argument 'subplot'\n"
            "Bad argument 'subplot'\nBad argument 'subplot'\n");
}

constexpr char kDataApp[] = R"(title "data"
variable a b c
variable _nondumpable d
functions {@
function [a, b, c, d] = start
  a = 1; b = 'two'; c = [1 2; 3 4]; d = 5;
function show(a)
  plot([0 1], [0 a]);
@}
init (a, b, c, d) = start
figure "First"
draw show(a)
figure "Second"
draw plot([1 0])
keydown "p" disp({a, b, c, d})
keydown "s" disp(subplots)
)";

constexpr char kInputApp[] = R"(title "input"
variable a b
init (a, b) = deal(1, 2)
functions {@
function [a, b] = readall(fd)
  b = char(fread(fd))'; a = numel(b); b = strrep(strrep(b, char(13), '<CR>'), char(10), '<LF>');
@}
input (a, b) = readall(_fd)
keydown "p" fprintf('%d %s\n', a, b)
)";

constexpr char kNoDumpableApp[] = R"(title "plots only"
variable _nondumpable k
init k = 1
figure "First"
draw plot(1:2)
figure "Second"
draw plot(2:-1:1)
keydown "s" disp(subplots)
)";

struct ImportCase {
  const char* what;
  const char* app;
  const char* data;  // the data file's text after its first line and the empty line
  int exitCode;
  const char* out;
  const char* err;  // what standard error contains
};

// The data file d.vzd names app.vz; the keys show the values and the plots.
const ImportCase kImports[] = {
    {"a partial text keeps the init values of the rest and the figure's plot", kDataApp, "b = 'new';\n", 0,
     " {1,'new',real 2x2,5}\nFirst\n", ""},
    {"a nondumpable variable is no output of the import", kDataApp, "d = 99; a = 2;\n", 0,
     " {2,'two',real 2x2,5}\nFirst\n", ""},
    {"the layout of the data text", kDataApp, "_plots = sprintf('Second\\tFirst');\n", 0,
     " {1,'two',real 2x2,5}\nSecond\tFirst\n", ""},
    {"standard values without any dumpable variable", kNoDumpableApp, "_plots = 'Second';\n", 0, "Second\n", ""},
    {"the input handler reads the whole text", kInputApp, "x\ny\n", 0, "18 %VZ app.vz<CR><LF><CR><LF>x<LF>y<LF>\n", ""},
    {"values and safe builtins work in the sandbox", kDataApp, "c = sum(1:4) * ones(1, 2); b = upper('q');\n", 0,
     " {1,'Q',real 1x2,5}\nFirst\n", ""},
    // Hostile texts: the start fails with the compiler's or the run's message.
    {"files are refused", kDataApp, "f = fopen('made.txt', 'w'); fprintf(f, 'x'); fclose(f);\n", 1, "",
     "Security violation (_d_;3) 'fopen'"},
    {"a function line ends the generated function", kDataApp, "b = 3;\nfunction y = g\ny = 1;\n", 1, "",
     "Unexpected function header"},
    {"a stray end", kDataApp, "b = 3;\nend\nb = 4;\n", 1, "", "Unexpected \"end\""},
    {"an unclosed bracket", kDataApp, "b = [1 2\n", 1, "", "Unbounded language construct"},
    {"an error while it runs", kDataApp, "a = 5; error('boom');\n", 1, "", "boom (_d_;3)"},
    {"a layout text that is no text", kDataApp, "a = 7; _plots = 5;\n", 1, "", "Wrong type"},
    {"props of the wrong shape", kDataApp, "_plotprops = [1 2 3];\n", 1, "", "Bad size"},
    {"an unknown builtin", kDataApp, "system('touch made.txt');\n", 1, "", "Undefined function 'system'"},
    {"a call of the generated function itself", kDataApp, "a = 5; _d_;\n", 1, "", "Undefined function '_d_' (_d_;3)"},
};

TEST(VzrunDataFiles, DataFilesAreImportedAtTheStart) {
  for (const ImportCase& c : kImports) {
    ProgramDirectory dir("vzrun_data");
    dir.Write("app.vz", c.app);
    dir.Write("d.vzd", std::string("%VZ app.vz\r\n\r\n") + c.data);
    const Outcome outcome = RunVzrun(dir, {"d.vzd", "--key", "p", "--key", "s"});
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.what << "\n" << outcome.err;
    EXPECT_EQ(outcome.out, c.out) << c.what;
    EXPECT_NE(outcome.err.find(c.err), std::string::npos) << c.what << "\n" << outcome.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "made.txt")) << c.what;
  }
}

TEST(VzrunDataFiles, TheGeneratedFunctionDoesNotStay) {
  ProgramDirectory dir("vzrun_data");
  dir.Write("app.vz", std::string(kDataApp) + "data\n{@\nb = 'section';\n@}\n");
  const Outcome outcome = RunVzrun(dir, {"app.vz", "--key", "p", "-e", "disp(exist('_d_'))"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out, " {1,'section',real 2x2,5}\nfalse\n");
}

TEST(VzrunDataFiles, ADataFileLargerThanTheFirstBlock) {
  ProgramDirectory dir("vzrun_data");
  dir.Write("app.vz", kDataApp);
  std::string data = "%VZ app.vz\r\n\r\nc = [";
  for (int k = 0; k < 30000; ++k) data += std::to_string(k % 97) + (k + 1 < 30000 ? "," : "];\r\n");
  dir.Write("d.vzd", data);
  const Outcome outcome = RunVzrun(dir, {"d.vzd", "--key", "p", "-e", "disp(1)", "--save-data", "e.vzd"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out, " {1,'two',real 1x30000,5}\n         1\n");
  const std::string saved = Read(dir, "e.vzd");
  EXPECT_NE(saved.find("c = [0:96,0:96,"), std::string::npos) << saved.substr(0, 200);
  EXPECT_NE(saved.find(",0:26];"), std::string::npos) << saved.substr(0, 200);
}

// About 10 MB of doubles in the shortest exact text: the import is given
// its room before it compiles the text, and fits the runtime's largest
// block (compiling it again after each growth took more than that).
TEST(VzrunDataFiles, ATenMegabyteDataFileFitsTheLargestBlock) {
  ProgramDirectory dir("vzrun_data");
  dir.Write("app.vz", kDataApp);
  std::string data = "%VZ app.vz\r\n\r\nc = [";
  for (int r = 0; r < 1000; ++r)
    for (int k = 0; k < 500; ++k)
      data += "-" + std::to_string(100 + (r * 7 + k) % 900) + ".12345678901234" + (k + 1 < 500 ? "," : r + 1 < 1000 ? "\n" : "];\r\n");
  ASSERT_GT(data.size(), 10000000u);
  dir.Write("d.vzd", data);
  const Outcome outcome = RunVzrun(dir, {"d.vzd", "--key", "p"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out, " {1,'two',real 1000x500,5}\n");
}

TEST(VzrunDataFiles, WindowSizeOfTheDataText) {
  ProgramDirectory dir("vzrun_data");
  dir.Write("app.vz", kDataApp);
  dir.Write("d.vzd", "%VZ app.vz\r\n\r\n_winsize = [800 600];\r\n");
  const std::string folder = (dir.path() / "pictures").string();
  const Outcome outcome = RunVzrun(dir, {"d.vzd", "--png", folder});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(folder + "/d.png")));
  EXPECT_EQ(image.width(), 800);
  EXPECT_EQ(image.height(), 600);
}

constexpr char kWriterApp[] = R"(title "writer"
help
{@
Some help.
@}
variable a b
variable c = a + 1
init (a, b) = deal([], 'x')
keydown "p" disp({a, b})
)";

TEST(VzrunDataFiles, SavedFilesAndTheirReadingBack) {
  ProgramDirectory dir("vzrun_data");
  dir.Write("w.vz", kWriterApp);
  Outcome outcome = RunVzrun(dir, {"w.vz", "--save-data", "w.vzd", "--save-vz", "w2.vz"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  // A derived variable not made yet is not written, an empty one is; the
  // grid layout writes no positions, springs or size.
  const std::string data =
      "a = [];\n"
      "b = 'x';\n"
      "_plots = '';\n"
      "_plotprops = [262144,zeros(1,4)];\n"
      "_plot3d = [];\n"
      "_plotsync = [];\n"
      "_plotparam = {[]};\n"
      "_winsize = [640,480];\n";
  EXPECT_EQ(Read(dir, "w.vzd").substr(0, 12), "%VZ w.vz\r\n\r\n");
  EXPECT_EQ(Lf(Read(dir, "w.vzd")), "%VZ w.vz\n\n" + data);
  // Without a data statement the section goes at the end; the help text
  // carries the note.
  const std::string source =
      "title \"writer\"\n"
      "help\n"
      "{@\n"
      "Some help.\n"
      "\n"
      "Saved as VZ file (default values are new).\n"
      "@}\n"
      "variable a b\n"
      "variable c = a + 1\n"
      "init (a, b) = deal([], 'x')\n"
      "keydown \"p\" disp({a, b})\n";
  EXPECT_EQ(Lf(Read(dir, "w2.vz")), source + "\ndata\n{@\n%VZ w.vz\n\n" + data + "\n@}\n");

  // Saved again from the saved file: one data section, the note twice.
  outcome = RunVzrun(dir, {"w2.vz", "--key", "p", "--save-vz", "w3.vz", "--save-data", "w3.vzd"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out, " {[],'x'}\n");
  const std::string again = Lf(Read(dir, "w3.vz"));
  EXPECT_EQ(Count(again, "\ndata\n"), 1u);
  EXPECT_EQ(Count(again, "Saved as VZ file (default values are new)."), 2u);
  EXPECT_EQ(Lf(Read(dir, "w3.vzd")), "%VZ w2.vz\n\n" + data);
}

TEST(VzrunDataFiles, LongNamesAreWrittenWholeAndFound) {
  // The instance keeps 31 bytes of its name, its library 28 and the
  // interpreter's names 32: a data file still names the file the loader
  // finds, and a data file naming it loads it, runs its functions and
  // imports its values.
  const std::string kNames[] = {
      "data.file.with.a.long.name.abc.vz",  // 30 bytes before ".vz"
      "an_application_with_a_name_of_forty_byte.vz",
      std::string(252, 'n') + ".vz",  // the longest file name
  };
  for (const std::string& name : kNames) {
    ProgramDirectory dir("vzrun_data");
    dir.Write(name, kDataApp);
    Outcome outcome = RunVzrun(dir, {name, "--save-data", "long.vzd"});
    EXPECT_EQ(outcome.exitCode, 0) << name << "\n" << outcome.err;
    EXPECT_EQ(Read(dir, "long.vzd").substr(0, name.size() + 8), "%VZ " + name + "\r\n\r\n") << name;
    dir.Write("d.vzd", "%VZ " + name + "\r\n\r\nb = 'saved';\r\n");
    outcome = RunVzrun(dir, {"d.vzd", "--key", "p", "--key", "s"});
    EXPECT_EQ(outcome.exitCode, 0) << name << "\n" << outcome.err;
    EXPECT_EQ(outcome.out, " {1,'saved',real 2x2,5}\nFirst\n") << name;
  }
}

TEST(VzrunDataFiles, AnApplicationWithANameLongerThanALibraryNameRunsItsFunctions) {
  // "_VZ_" and the name cut to fit the interpreter's names: the functions
  // of the application are found through that library.
  ProgramDirectory dir("vzrun_data");
  const std::string name = "an_application_with_a_name_of_forty_byte.vz";
  dir.Write(name, kDataApp);
  const Outcome outcome = RunVzrun(dir, {name, "--key", "p"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out, " {1,'two',real 2x2,5}\n");
}

constexpr char kOutputApp[] = R"(title "output"
variable a
init a = 3
functions {@
function writeall(fd, a)
  fprintf(fd, 'a is %d\n', a);
function broken(fd)
  error('cannot write');
@}
output writeall(_fd, a)
)";

TEST(VzrunDataFiles, AnOutputHandlerWritesTheDataItself) {
  ProgramDirectory dir("vzrun_data");
  dir.Write("o.vz", kOutputApp);
  Outcome outcome = RunVzrun(dir, {"o.vz", "--save-data", "o.vzd", "--save-vz", "o2.vz"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(Read(dir, "o.vzd"), "a is 3\r\n");
  EXPECT_EQ(Lf(Read(dir, "o2.vz")), std::string(kOutputApp) + "\ndata\n{@\na is 3\n\n@}\n");

  // A failing save leaves the file as it was, says why, and ends with 1.
  std::string broken = kOutputApp;
  broken.replace(broken.find("output writeall(_fd, a)"), 23, "output broken(_fd)");
  dir.Write("b.vz", broken);
  outcome = RunVzrun(dir, {"b.vz", "--save-data", "o.vzd", "-e", "disp(2)"});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.out, "         2\n");
  EXPECT_NE(outcome.err.find("cannot write"), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("in output handler"), std::string::npos) << outcome.err;
  EXPECT_EQ(Read(dir, "o.vzd"), "a is 3\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "o.vzd.tmp"));

  outcome = RunVzrun(dir, {"o.vz", "--save-data", "missing/o.vzd"});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.err.find("vzrun: cannot write 'missing/o.vzd'"), std::string::npos) << outcome.err;
  outcome = RunVzrun(dir, {"-e", "disp(1)", "--save-data", "x.vzd"});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.err.find("vzrun: no application to save into 'x.vzd'"), std::string::npos) << outcome.err;
}

// Free layout with springs, synchronisation, parameters, an overview and
// values of many kinds: saved, loaded and saved again gives the same
// bytes, and the figures are drawn the same.
constexpr char kRoundTripApp[] = R"(title "round trip"
variable v
functions {@
function v = start
  v = {-0, NaN, [Inf -Inf], 1 + 2i, int8([-128 127]), uint16(65535), sprintf('tab\there\r\nline'), ...
       {1, {'x'}}, struct('f', {1, 2}), [], '', single(0.1), true};
function v = arrange(v)
  subplots(sprintf('a\tb\nb\ta'));
  subplotprops([33, 0, 0, 0, 0; 2112, 1, 2, 0.5, 4; 16512, 0, 0, 0, 0; 270336, -1, 1, -2, 2]);
  subplotsync([1 1; 1 1; 0 0; 2 3]);
  subplotparam({'p', 2, [], {3}});
  subplotspring([0 0.3 0 1 1 1; 1 0 1 0 1 0; 0.5 0.5 0.5 0.5 0.5 0.5; 1 1 0 1 1 0]);
  subplotsize([90 70]);
  v{end + 1} = 'arranged';
@}
init v = start
figure "a"
draw plot(1:3)
figure "b"
draw plot([2 1 3])
keydown "a" v = arrange(v)
)";

// Saves the application after key "a" (or as the data text `start` sets
// it up), loads the data file and the VZ file saved with it and saves them
// again: the same bytes and the same figures. Answers the first data file.
std::string ExpectSaveLoadAndSaveAgain(const char* app, const std::string& start = "") {
  ProgramDirectory dir("vzrun_data");
  dir.Write("r.vz", app);
  dir.Write("start.vzd", "%VZ r.vz\r\n\r\n" + start);
  const std::vector<std::string> setUp = start.empty() ? std::vector<std::string>{"r.vz", "--key", "a"}
                                                       : std::vector<std::string>{"start.vzd"};
  std::vector<std::string> args = setUp;
  args.insert(args.end(), {"--save-data", "r.vzd", "--save-vz", "r2.vz", "--dump-figures"});
  const Outcome first = RunVzrun(dir, args);
  EXPECT_EQ(first.exitCode, 0) << first.err;
  const std::string data = Read(dir, "r.vzd");

  const Outcome fromData = RunVzrun(dir, {"r.vzd", "--save-data", "again.vzd", "--dump-figures"});
  EXPECT_EQ(fromData.exitCode, 0) << fromData.err;
  EXPECT_EQ(Read(dir, "again.vzd"), data);
  EXPECT_EQ(fromData.out, first.out);

  const Outcome fromVz = RunVzrun(dir, {"r2.vz", "--save-data", "again2.vzd", "--save-vz", "r3.vz", "--dump-figures"});
  EXPECT_EQ(fromVz.exitCode, 0) << fromVz.err;
  EXPECT_EQ(Lf(Read(dir, "again2.vzd")), Lf(data).replace(0, std::string("%VZ r.vz").size(), "%VZ r2.vz"));
  EXPECT_EQ(fromVz.out, first.out);
  // The file saved twice differs by the second note only.
  std::string twice = Lf(Read(dir, "r3.vz"));
  EXPECT_EQ(Count(twice, "\ndata\n"), 1u);
  return data;
}

TEST(VzrunDataFiles, SaveLoadAndSaveAgainGiveTheSameBytes) {
  const std::string data = ExpectSaveLoadAndSaveAgain(kRoundTripApp);
  EXPECT_NE(data.find("_plotpos = "), std::string::npos) << data;
  EXPECT_NE(data.find("_plotspring = "), std::string::npos) << data;
  EXPECT_NE(data.find("'arranged'"), std::string::npos) << data;
}

// One synchronised group over a linear, a logarithmic and a dB subplot
// and two 3-D ones, set by a key or by a data text (read before anything
// is drawn): the 2-D subplots share the first one's range, the 3-D ones
// keep their own scale and view, and all of it reads back.
constexpr char kSyncKindsApp[] = R"(title "sync kinds"
functions {@
function arrange
  subplots(sprintf('a\tc\tl\nd\tc\ta'));
  subplotprops([0, -1, 2, 0.5, 4; 0, 0, 0, 0, 0; 65, 0, 0, 0, 0; 128, 0, 0, 0, 0; 0, 0, 0, 0, 0; 0, 0, 0, 0, 0]);
  subplotsync(repmat([3 1], 6, 1));
@}
figure "a"
draw plot(1:3)
figure "l"
draw plot([1 10 100], [1 10 100])
figure "d"
draw plot([1 2 3], [1 10 100])
figure "c"
draw plot3([0 1], [0 2], [0 3])
keydown "a" arrange
)";

TEST(VzrunDataFiles, SynchronisedScalesAcrossKindsOfAxesReadBack) {
  const std::string data = ExpectSaveLoadAndSaveAgain(kSyncKindsApp);
  EXPECT_NE(data.find("_plotsync = [3,1\r\n3,1\r\n3,1\r\n3,1\r\n3,1\r\n3,1];"), std::string::npos) << data;
  EXPECT_NE(data.find("_plot3d = [1,"), std::string::npos) << data;

  // The same group from a data text, with the 3-D subplots first.
  const std::string fromText = ExpectSaveLoadAndSaveAgain(
      kSyncKindsApp, "_plots = sprintf('c\\tc\\ta\\nl\\td\\tc');\r\n"
                   "_plotprops = [0, -1, 2, 0.5, 4; 32, 0, 0, 0, 0; 0, -1, 2, 0.5, 4; 1, 0, 0, 0, 0; 128, 0, 0, 0, 0; 0, 0, 0, 0, 0];\r\n"
                   "_plotsync = [2 0; 2 0; 3 0; 3 0; 3 0; 1 0];\r\n");
  EXPECT_NE(fromText.find("_plot3d = [0,"), std::string::npos) << fromText;
}

}  // namespace
