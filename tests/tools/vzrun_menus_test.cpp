// vzrun as the host of an application's menus: the menus as the menu bar
// walks them with their states, menu items run by title, exchange texts
// copied from export items and pasted into import items, languages chosen
// by name, and the "+" and "-" keys that step through the plot menu. Each
// case is one process running many steps in order.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/runner_process.h"

namespace {

using Outcome = oxe::test::RunnerOutcome;

// One process: the application is loaded first, then the steps run in order on the state that
// earlier steps left.
struct MenuCase {
  const char* what;
  const char* app;
  // Pairs of file name and text. A --paste step refers to a file by this bare name, which resolves
  // in the directory of the case.
  std::vector<std::pair<std::string, std::string>> files;  // written beside the application
  std::vector<std::string> steps;
  // One failing step makes the status 1 without ending the run: after --menu Three is refused,
  // --menu One still prints n=1.
  int exitCode;
  std::string out;
  // Only a substring is asked for, so other messages around it do not fail the case.
  const char* err;  // what standard error contains
};

void RunMenuCases(const std::vector<MenuCase>& cases) {
  for (const MenuCase& c : cases) {
    oxe::test::ProgramDirectory dir("vzrun_menus");
    dir.Write("app.vz", c.app);
    for (const auto& [name, text] : c.files) dir.Write(name, text);
    std::vector<std::string> args{"app.vz"};
    args.insert(args.end(), c.steps.begin(), c.steps.end());
    const Outcome outcome = dir.Run(VZRUN, args, dir.path());
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.what << "\n" << outcome.err;
    EXPECT_EQ(outcome.out, c.out) << c.what;
    EXPECT_NE(outcome.err.find(c.err), std::string::npos) << c.what << "\n" << outcome.err;
  }
}

// Whether an export sets _xdatatype decides the form of its text: without it a matrix is written
// with tabs, with it a %VZ xdata header and a bracketed literal follow, in whichever order the two
// outputs are assigned. The type must fit on the quoted header line, so a"b becomes a'b, and the
// line feed and carriage return between t and u become two spaces. The "none" item assigns no
// _xdata and copies nothing. Import "text" is disabled, so pasting to it reaches the import with
// the empty title. The watch handler runs after that paste too, although m did not change.
constexpr char kExchange[] =
    "title \"ex\"\nvariable m, t, n\ninit (m, t, n) = deal([1 2; 3 4], 'hello', 0)\n"
    "export \"matrix\" _xdata = m\n"
    "export \"typed\" (_xdata, _xdatatype) = deal(m, 'matrix')\n"
    "export \"type first\" (_xdatatype, _xdata) = deal('matrix', m)\n"
    "export \"text\" _xdata = t\n"
    "export \"quoted\" (_xdata, _xdatatype) = deal(1, 'a\"b')\n"
    "export \"lines\" (_xdata, _xdatatype) = deal(-0.5, char([116 10 13 117]))\n"
    "export \"euro\" _xdata = char([8364 65])\n"
    "export \"complex\" _xdata = [1+2i 3]\n"
    "export \"none\" n = 5\n"
    "import \"matrix\" m = _xdata\n"
    "import \"text\" _enable(0) fprintf('text item %s|%s\\n', _xdatatype, _xdata)\n"
    "import \"\" fprintf('%s\\n', ['alternative ', _xdatatype, '|', _xdata])\n"
    "watch {m} fprintf('m has %d elements\\n', numel(m))\n";

const std::vector<std::pair<std::string, std::string>> kExchangeFiles = {
    {"typed.txt", "%VZ xdata \"matrix\"\r\n\r\n[5 6; 7 8]"},
    {"linked.txt", "%VZ xdata \"matrix\"\n%VZ link 03 07\n[9 10]\n"},
    {"plain.txt", "plain words"},
    {"two.txt", "%VZ xdata \"matrix\"\n1, 2"},
    {"file.txt", "%VZ xdata \"matrix\"\nfopen('x')"},
    {"empty.txt", "%VZ xdata \"matrix\"\n% nothing but a comment\n"},
    {"open.txt", "%VZ xdata \"mat"},
    {"copied.txt", ""},
};

TEST(VzrunMenus, ExchangeTextsCopiedAndPasted) {
  // Copies go to standard output back to back, and plain text gets no line end, so "hello" runs
  // straight into the next header. The euro sign's bytes stand in a literal of their own because
  // the A after them is a hex digit and would be read as part of the last escape. In the undo case
  // one z restores 1 2 3 4, which shows that the refused two.txt left no step of its own.
  RunMenuCases({
      {"every export form, written as it is", kExchange, {},
       {"--copy", "matrix", "--copy", "typed", "--copy", "type first", "--copy", "text", "--copy", "quoted",
        "--copy", "lines", "--copy", "euro", "--copy", "none"},
       0,
       "1\t2\n3\t4\n"
       "%VZ xdata \"matrix\"\n[1,2\n3,4]\n"
       "%VZ xdata \"matrix\"\n[1,2\n3,4]\n"
       "hello"
       "%VZ xdata \"a'b\"\n1\n"
       "%VZ xdata \"t  u\"\n-0.5\n"
       "\xE2\x82\xAC" "A",
       ""},
      {"pasted texts reach the import handlers, and a failed one changes nothing", kExchange, kExchangeFiles,
       {"--paste", "matrix", "typed.txt", "--copy", "matrix", "--paste", "text", "plain.txt", "--paste", "matrix",
        "two.txt", "--paste", "matrix", "file.txt", "--paste", "matrix", "empty.txt", "--paste", "matrix",
        "open.txt", "--copy", "matrix", "--paste", "matrix", "linked.txt", "--copy", "matrix"},
       1,
       "m has 4 elements\n5\t6\n7\t8\n"
       "alternative text|plain words\nm has 4 elements\n"
       "5\t6\n7\t8\n"
       "m has 2 elements\n9\t10\n",
       "Too many input arguments"},
      {"the handlers' own errors name the import", kExchange, kExchangeFiles, {"--paste", "matrix", "file.txt"}, 1,
       "", "Bad argument '_xdata'\nin import handler\nvzrun: Bad argument"},
      {"a failed import drops its undo step: undo goes back past the good one", kExchange, kExchangeFiles,
       {"--paste", "matrix", "typed.txt", "--paste", "matrix", "two.txt", "--key", "z", "--copy", "matrix"}, 1,
       "m has 4 elements\nm has 4 elements\n1\t2\n3\t4\n", "Too many input arguments"},
      {"a complex matrix has no tab-separated form", kExchange, {}, {"--copy", "complex", "--copy", "matrix"}, 1,
       "1\t2\n3\t4\n", "vzrun: Wrong type"},
      {"an item that is not there", kExchange, {}, {"--copy", "nothing", "--paste", "nothing", "plain.txt"}, 1, "",
       "Undefined element"},
      {"a file that cannot be read", kExchange, {}, {"--paste", "matrix", "missing.txt", "--copy", "matrix"}, 1,
       "1\t2\n3\t4\n", "cannot read 'missing.txt'"},
      {"an empty file is an empty text", kExchange, kExchangeFiles, {"--paste", "text", "copied.txt"}, 0,
       "alternative |\nm has 4 elements\n", ""},
  });
}

// The number after an item in a walk adds 1 for enabled and 2 for checked. Bump therefore goes
// from 1 at n = 0 to 3 at n = 1 and 2 at n = 2, where it is checked but disabled. The watch
// handler also reports after Show and Deep, which leave n alone.
constexpr char kMenus[] =
    "title \"menus\"\nvariable n\ninit n = 0\n"
    "beginmenu \"Edit\"\n"
    "menu \"Bump\" _enable(n < 2) _checkmark(n > 0) n = n + 1\n"
    "separator\n"
    "menu \"Show\" fprintf('n=%d\\n', n)\n"
    "endmenu\n"
    "beginmenu \"Tools\"\n"
    "menu \"Zero\" n = 0\n"
    "beginsubmenu \"Empty\"\nendsubmenu\n"
    "beginsubmenu \"More\"\nmenu \"Deep\" _checkmark(1) disp('deep')\nendsubmenu\n"
    "separator\n"
    "endmenu\n"
    "export \"n\" _enable(n > 0) _xdata = n\n"
    "import \"n\" n = _xdata\n"
    "watch {n} fprintf('watch %d\\n', n)\n";

// Two is enabled only once One has made n positive, so the steps run One first. Fail raises an
// error between them and adds no undo step: after Two the two z keys give n=1 and then n=0.
constexpr char kSettings[] =
    "title \"settings\"\nvariable n\ninit n = 0\n"
    "menu \"One\" _checkmark(n == 1) n = 1\n"
    "separator\nseparator\n"
    "menu \"Two\" _enable(n > 0) n = 2\n"
    "menu \"Fail\" error('menu failed')\n"
    "separator\n"
    "watch {n} fprintf('n=%d\\n', n)\n";

// The walk at n = 0, where Bump is unchecked and the export disabled. Imports are listed before
// exports, although the application declares the export first. Later walks are spelled out in the
// case because those two states change.
const char kMenusWalk[] =
    "menu Edit\nitem Bump 1\nseparator\nitem Show 1\nmenu Tools\nitem Zero 1\nsubmenu More\nitem Deep 3\n"
    "endsubmenu\nimport n 1\nexport n 0\n";

TEST(VzrunMenus, MenusWalkedAndRun) {
  RunMenuCases({
      {"menus, submenus without items left out, separators never at the end; states follow the variables",
       kMenus, {},
       {"--menus", "--menu", "Bump", "--menus", "--menu", "Bump", "--menu", "Show", "--menus", "--menu", "Zero",
        "--menu", "Deep"},
       0,
       std::string(kMenusWalk) + "watch 1\n" +
           "menu Edit\nitem Bump 3\nseparator\nitem Show 1\nmenu Tools\nitem Zero 1\nsubmenu More\nitem Deep 3\n"
           "endsubmenu\nimport n 1\nexport n 1\n"
           "watch 2\nn=2\nwatch 2\n"
           "menu Edit\nitem Bump 2\nseparator\nitem Show 1\nmenu Tools\nitem Zero 1\nsubmenu More\nitem Deep 3\n"
           "endsubmenu\nimport n 1\nexport n 1\n"
           "watch 0\ndeep\nwatch 0\n",
       ""},
      {"items before any menu go into Settings; a failing item keeps the rows", kSettings, {},
       {"--menus", "--menu", "One", "--menus", "--menu", "Fail", "--menu", "Two", "--key", "z", "--key", "z",
        "--menus"},
       1,
       "menu Settings\nitem One 1\nseparator\nitem Two 0\nitem Fail 1\n"
       "n=1\nmenu Settings\nitem One 3\nseparator\nitem Two 1\nitem Fail 1\n"
       "n=2\nn=1\nn=0\n"
       "menu Settings\nitem One 1\nseparator\nitem Two 0\nitem Fail 1\n",
       "menu failed"},
      {"a title that no item has", kSettings, {}, {"--menu", "Three", "--menu", "One"}, 1, "n=1\n",
       "vzrun: Undefined element"},
      {"an application without menus", "title \"bare\"\ninit disp('bare')\n", {}, {"--menus"}, 0, "bare\n", ""},
  });
}

// The first block is the language at the start. The "uk" block repeats the name English and is
// neither listed nor found by its code, while "de" has no name and is listed with its code in that
// place. Its empty block gives no menus, so the last walk holds language rows alone. The function
// langue stands outside the blocks and is called from the French menu.
constexpr char kLanguages[] =
    "functions {@\nfunction langue\n  [a, b] = vzcurrentlanguage;\n  fprintf('%s %s\\n', a, b);\n@}\n"
    "beginlanguage \"en;English\"\n"
    "title \"Hello\"\n"
    "init fprintf('init en\\n')\n"
    "beginmenu \"File\"\nmenu \"Title\" fprintf('%s\\n', vztitle)\n"
    "menu \"Language\" fprintf('%s\\n', vzcurrentlanguage)\nendmenu\n"
    "endlanguage\n"
    "beginlanguage \"fr;Francais\"\n"
    "title \"Bonjour\"\n"
    "init fprintf('init fr\\n')\n"
    "beginmenu \"Fichier\"\nmenu \"Titre\" fprintf('%s\\n', vztitle)\n"
    "menu \"Anglais\" vzcurrentlanguage('EN')\n"
    "menu \"Langue\" langue\nendmenu\n"
    "endlanguage\n"
    "beginlanguage \"uk;English\"\nendlanguage\n"
    "beginlanguage \"de\"\nendlanguage\n";

TEST(VzrunMenus, LanguagesChosenByName) {
  // In the language rows 3 marks the current one and 1 the others. Anglais switches from inside a
  // menu handler, and that reruns the English init just as --language does.
  RunMenuCases({
      {"languages listed once, chosen by code or name in any case, their init handlers rerun", kLanguages, {},
       {"--menus", "--menu", "Title", "--language", "FRANCAIS", "--menus", "--menu", "Titre", "--menu", "Langue",
        "--menu", "Anglais", "--menu", "Title", "--menu", "Language", "--language", "De", "--menus"},
       0,
       "init en\nmenu File\nitem Title 1\nitem Language 1\n"
       "language en English 3\nlanguage fr Francais 1\nlanguage de de 1\n"
       "Hello\ninit fr\n"
       "menu Fichier\nitem Titre 1\nitem Anglais 1\nitem Langue 1\n"
       "language en English 1\nlanguage fr Francais 3\nlanguage de de 1\n"
       "Bonjour\nfr Francais\ninit en\nHello\nen\n"
       "language en English 1\nlanguage fr Francais 1\nlanguage de de 3\n",
       ""},
      {"a language that is not there", kLanguages, {}, {"--language", "uk", "--menu", "Title"}, 1,
       "init en\nHello\n", "vzrun: Undefined element"},
  });
}

// Each draw handler prints its figure's name, so the output records which plot was shown and when.
constexpr char kPlots[] =
    "title \"plots\"\n"
    "figure \"A\"\ndraw fprintf('draw A\\n')\n"
    "figure \"B\"\ndraw fprintf('draw B\\n')\n"
    "figure \"C\"\ndraw fprintf('draw C\\n')\n";

TEST(VzrunMenus, PlusAndMinusStepThroughThePlots) {
  // From A, three + keys draw B, C, A and three - keys draw C, B, A. The "\x08" key leaves no plot
  // current, so no row of that walk has a 3.
  RunMenuCases({
      {"forward and back, wrapping both ways", kPlots, {},
       {"--menus", "--key", "+", "--key", "+", "--key", "+", "--key", "-", "--key", "-", "--key", "-", "--menus"},
       0,
       "draw A\nplot A 3\nplot B 1\nplot C 1\n"
       "draw B\ndraw C\ndraw A\ndraw C\ndraw B\ndraw A\n"
       "plot A 3\nplot B 1\nplot C 1\n",
       ""},
      {"without a plot: + shows the first, - the last", kPlots, {},
       {"--key", "\x08", "--menus", "--key", "+", "--key", "\x08", "--key", "-"}, 0,
       "draw A\nplot A 1\nplot B 1\nplot C 1\ndraw A\ndraw C\n", ""},
      {"two subplots and none selected: nothing", kPlots, {}, {"--key", "k", "--key", "+", "--key", "-"}, 0,
       "draw A\ndraw A\n", ""},
  });
}

}  // namespace
