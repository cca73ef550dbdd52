// Applications loaded from VZ texts: the records, names and functions a
// text gives, the errors of its statements with their lines, the lexical
// rules, the fallbacks for texts that are no VZ file, and a failed load
// leaving nothing behind.
#include <string>
#include <vector>

#include "engine/errors/errors.h"
#include "engine/extensions/extensions.h"
#include "framework/instances/app_records.h"
#include "framework/framework_hooks.h"
#include "framework/instances/app_records.h"
#include "framework/instances/instance_lifecycle.h"
#include "framework/instances/instance_records.h"
#include "framework/variables/name_table.h"
#include "framework/vz/vz_lexer.h"
#include "framework/vz/vz_parser.h"
#include "support/framework_host.h"

namespace oxe {
namespace {

using test::TestFramework;

// What a load answers: its status and the instance ID it gave. Status 0 with an ID of -1 is a
// valid pair, since a text of plain functions loads without making an instance.
struct Loaded {
  int status;
  int32_t id;
};

// The size is passed along with the text, so the loader need not look for a NUL. The ID starts at
// -2, a value no test expects, so an ID of -1 shows that the loader wrote it and not that it was
// left alone.
Loaded Load(TestFramework& fw, const std::string& text, const char* name = "app", bool keepSource = false) {
  int32_t id = -2;
  const int status = LoadAppText(fw.holder(), &id, name, -1, nullptr, text.data(), static_cast<int32_t>(text.size()),
                                 nullptr, 0, keepSource, nullptr, nullptr);
  return {status, id};
}

// The identifier hook that collects a handler's inputs comes with the
// standard variables; without it a handler has no inputs.
bool InputsCollected(TestFramework& fw) {
  const ExtFunctionRecord* hook = FindExtensionRecord(FrameworkInterp(fw.ctx()), "+genericFun0", nullptr, 0, nullptr);
  return hook != nullptr && hook->function != nullptr;
}

// Copies words out of the record stream by absolute index, counted from the start of the stream
// and not from a record. The caller must keep from + count within recordWords, as nothing is
// checked here.
std::vector<int32_t> Words(TestFramework& fw, int32_t from, int32_t count) {
  const int32_t* words = AppRecordWords(fw.ctx());
  return std::vector<int32_t>(words + from, words + from + count);
}

// Kinds of the instance's records in order, the header included.
std::vector<int32_t> Kinds(TestFramework& fw, int32_t id) {
  std::vector<int32_t> kinds;
  int32_t header = 0;
  if (FindInstanceHeaderRecord(fw.ctx(), id, &header) != 0) return kinds;
  // The stream holds the records of all instances one after another, so the walk ends at the end
  // of the stream or at the next instance's header.
  for (int32_t at = header; at < fw.ctx()->recordWords;) {
    const int32_t size = AppRecordSizeAt(fw.ctx(), at);
    // A size of 0 would keep the walk on the same spot forever, so it ends the loop. The first
    // header is exempt from the kRecordInstance test because it belongs to the instance asked for.
    if (size == 0 || (at != header && AppRecordWords(fw.ctx())[at] == kRecordInstance)) break;
    kinds.push_back(AppRecordWords(fw.ctx())[at]);
    at += size;
  }
  return kinds;
}

// Reads the text that starts at word 2, after the record's kind and size. The "?" for a record
// without such a text can't be taken for an empty string, which is a legal value in these tests.
std::string TextOf(TestFramework& fw, int32_t at) {
  TextPart part{};
  if (!ReadTextPart(AppRecordWords(fw.ctx()) + at, AppRecordSizeAt(fw.ctx(), at), 2, &part)) return "?";
  return std::string(part.text, static_cast<size_t>(part.length));
}

// The lookup's status is dropped. The tests expect IDs from 109 up, so the starting -1 can't pass
// for a match.
int32_t NameId(TestFramework& fw, const char* name) {
  int32_t id = -1;
  FindVariableIdByName(FrameworkNameTable(fw.ctx()), name, -1, &id);
  return id;
}

// The order of the lines matters: the test below expects the records in the order of their
// statements. The variable line and the functions block add no record to the stream; they show up
// as names and as callable functions.
const char kPointApp[] =
    "title \"Points\"\n"
    "variable px py\n"
    "functions {@\n"
    "function (x, y) = startpos\n"
    "  x = 1; y = 2;\n"
    "function showpoint(x, y)\n"
    "  fprintf('%g %g\\n', x, y);\n"
    "function (x, y) = dragto(a, b)\n"
    "  x = a; y = b;\n"
    "@}\n"
    "init (px, py) = startpos\n"
    "figure \"Point\"\n"
    "draw showpoint(px, py)\n"
    "mousedrag 1 (px, py) = dragto(_x1, _y1)\n";

// Checks the stream word by word, moving from record to record by the sizes stored in it, then
// starts the instance to see the same handlers run.
TEST(VzParser, APointApplicationGivesItsRecordStreamAndNames) {
  TestFramework fw;
  const Loaded app = Load(fw, kPointApp);
  ASSERT_EQ(app.status, 0) << fw.err();
  EXPECT_EQ(app.id, 0);
  // IDs are given in the order of declaration, and the first name an application declares in a
  // fresh framework gets 109. Other tests below count on the same number, so a change to the names
  // that exist beforehand shifts them all.
  EXPECT_EQ(NameId(fw, "px"), 109);
  EXPECT_EQ(NameId(fw, "py"), 110);
  EXPECT_EQ(Kinds(fw, app.id), (std::vector<int32_t>{kRecordInstance, kRecordTitle, kRecordInit, kRecordFigure,
                                                     kRecordDraw, kRecordMouseDrag}));
  // The pointer goes into the framework's own block, so it is taken after the load and last used
  // before the instance starts and runs code.
  const int32_t* words = AppRecordWords(fw.ctx());
  // The header: {1, 12, ID, library, name}.
  EXPECT_EQ(Words(fw, 0, 3), (std::vector<int32_t>{1, 12, 0}));
  // Word 3 is the ID of the application's library in the interpreter. GetFunctionName turns it
  // back into a name in a later test.
  EXPECT_GT(words[3], 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(words + 4), "app");
  EXPECT_EQ(TextOf(fw, 12), "Points");
  const bool inputs = InputsCollected(fw);
  // The handler words after each record's own: init outputs px, py.
  int32_t at = 12 + AppRecordSizeAt(fw.ctx(), 12);
  // Handler words are the number of inputs, the number of outputs, then variable IDs. Init has 0
  // inputs and 2 outputs, so {0, 2, 109, 110}, while draw below turns the counts round to {2, 0,
  // 109, 110} with the same two IDs.
  EXPECT_EQ(Words(fw, at + 2, 4), (std::vector<int32_t>{0, 2, 109, 110}));
  at += AppRecordSizeAt(fw.ctx(), at);
  EXPECT_EQ(TextOf(fw, at), "Point");
  at += AppRecordSizeAt(fw.ctx(), at);
  // draw: no outputs, inputs px and py.
  if (inputs) {
    EXPECT_EQ(Words(fw, at + 2, 4), (std::vector<int32_t>{2, 0, 109, 110}));
  } else {
    EXPECT_EQ(Words(fw, at + 2, 2), (std::vector<int32_t>{0, 0}));
  }
  at += AppRecordSizeAt(fw.ctx(), at);
  // mousedrag 1: the id, then outputs px, py; _x1 is no input.
  EXPECT_EQ(Words(fw, at + 2, 5), (std::vector<int32_t>{1, 0, 2, 109, 110}));
  // The last record must end exactly where the stream does, which proves that no further record or
  // stray words follow.
  EXPECT_EQ(at + AppRecordSizeAt(fw.ctx(), at), fw.ctx()->recordWords);

  // Started, its init handler gives the variables their values, and the
  // first drawing shows them.
  ASSERT_EQ(StartInstance(fw.holder(), app.id), 0) << fw.err();
  // The output holds two lines from two sources. The first drawing prints "1 2" through showpoint,
  // with the values that startpos gave in init; this call then prints 1, as startpos used as an
  // argument yields only its first output, a single number.
  EXPECT_EQ(fw.Eval("fprintf('%d\\n', numel(startpos))"), 0);
  EXPECT_EQ(fw.out(), "1 2\n1\n");
}

struct ErrorCase {
  const char* text;
  int status;
  int line;
};

// Every error of a statement after a first good one, with its line.
const ErrorCase kErrors[] = {
    {"title \"a\"\ntitlex \"b\"", 10014, 2},
    {"title \"a\"\nTitle \"b\"", 10014, 2},
    {"title \"a\"\ntitle_x", 10020, 2},
    {"title \"a\"\ntitle 3", 10020, 2},
    {"title \"a\"\ntitle \"\"", 10017, 2},
    {"title \"a\"\nfigure \"\"", 10017, 2},
    {"title \"a\"\nbeginlanguage \"\"", 10017, 2},
    {"title \"a\"\ntitle\n\"b", 10022, 3},
    {"title \"a\"\r\n\r\ntitle \"b\r\n", 10022, 3},
    {"title \"a\"\nversion \"v\"", 10018, 2},
    {"title \"a\"\nfunction x", 10018, 2},
    // A closing mark after other characters on its line is part of the text.
    {"title \"a\"\nhelp {@ text @}\n", 10019, 3},
    {"title \"a\"\nuserinterface toolbar, bogus", 10015, 2},
    {"title \"a\"\n#x", 10016, 2},
    {"title \"a\"\nvariable a 3b", 10023, 2},
    {"title \"a\"\ndefine k = x", 10024, 2},
    {"title \"a\"\ndefine = 3", 10024, 2},
    {"title \"a\"\ndefine k 3", 10024, 2},
    {"title \"a\"\nuse 3", 10027, 2},
    {"title \"a\"\ninit", 10026, 2},
    {"title \"a\"\ninit\n\n", 10026, 4},
    {"title \"a\"\ninit (", 10028, 2},
    {"variable a\ninit [a) = 1", 10031, 2},
    {"variable a\ninit [a\n] = 1", 10031, 2},
    {"variable a\ninit [a] 1", 10033, 2},
    {"variable a\ninit [a, 3] = 1", 10030, 2},
    {"title \"a\"\ninit b = 1", 10010, 2},
    {"title \"a\"\ninit _x = 1", 10012, 2},
    {"title \"a\"\ninit _param = 1", 10012, 2},
    {"variable a\ninit a = max(1,\n2", 10013, 3},
    {"variable a\ninit a = 1)", 10013, 2},
    {"title \"a\"\nwatch a", 10037, 2},
    {"variable a\nwatch {a", 10038, 2},
    {"variable a\nwatch {a 3} disp(1)", 10039, 2},
    {"title \"a\"\nwatch {b} disp(1)", 10010, 2},
    {"title \"a\"\ndraw disp(1)", 10048, 2},
    {"figure \"f\"\ndraw disp(1)\ndraw disp(2)", 10047, 3},
    {"figure \"f\"\nmousedrag disp(1)\nmousedragcont disp(2)", 10047, 3},
    {"figure \"f\"\ndraw disp(1)\nfighandler disp(2)", 10047, 3},
    {"figure \"f\"\nfighandler disp(1)\nmouseup disp(2)", 10047, 3},
    {"title \"a\"\ninput disp(1)\ninput disp(2)", 10047, 3},
    {"title \"a\"\nidle disp(1)\nidle disp(2)", 10047, 3},
    {"title \"a\"\nkeydown disp(1)\nkeydown disp(2)", 10047, 3},
    {"title \"a\"\nkeydown \"ab\" disp(1)", 10021, 2},
    {"title \"a\"\nkeydown \"\" disp(1)", 10021, 2},
    {"title \"a\"\nendmenu", 10049, 2},
    {"title \"a\"\nendsubmenu", 10050, 2},
    {"beginmenu \"m\"\nbeginmenu \"n\"", 10051, 2},
    {"beginmenu \"m\"\nbeginsubmenu \"s\"\nbeginsubmenu \"t\"", 10052, 3},
    {"beginmenu \"m\"\nmenu \"a\" disp(1)\n", 10053, 3},
    {"beginmenu \"m\"\nbeginsubmenu \"s\"\nendmenu", 10054, 3},
    {"menu \"a\" disp(1)\nbeginmenu \"m\"", 10055, 2},
    {"beginmenu \"m\"\nendmenu\nmenu \"a\" disp(1)", 10055, 3},
    {"menu \"a\" disp(1)\nimport \"t\" disp(2)\nmenu \"b\" disp(3)", 10047, 3},
    {"import \"t\" disp(1)\nexport \"t\" disp(2)\nimport \"u\" disp(3)", 10047, 3},
    {"title \"a\"\nmenu \"m\" _enable", 10025, 2},
    {"title \"a\"\nmenu \"m\" _enable x disp(1)", 10013, 2},
    {"title \"a\"\nfunctions {@\nfunction r = f\n  r = 1;\n@}\nextension \"x\"", 10056, 6},
};

// Each row gets its own framework, so what one failing text does can't affect the next. Besides
// the code and the line, a row checks that the instance and its records are gone.
TEST(VzParser, EveryStatementErrorHasItsCodeAndLine) {
  for (const ErrorCase& c : kErrors) {
    TestFramework fw;
    const Loaded app = Load(fw, c.text);
    EXPECT_EQ(app.status, c.status) << c.text;
    EXPECT_EQ(app.id, -1) << c.text;
    EXPECT_EQ(fw.ctx()->instanceCount, 0) << c.text;
    EXPECT_EQ(fw.ctx()->recordWords, 0) << c.text;
    const std::string message = GetFrameworkErrorText(fw.ctx(), app.status);
    if (c.line > 0)
      EXPECT_NE(message.find("(line " + std::to_string(c.line) + ")"), std::string::npos) << c.text << ": " << message;
    else
      EXPECT_EQ(message.find("(line "), std::string::npos) << c.text << ": " << message;
  }
}

// A text that must load, with the records it gives. Not every statement gives one: "contents"
// leaves no trace, and a language section whose name was used before gives a continuation record
// in place of a second beginning.
struct AcceptedCase {
  const char* text;
  std::vector<int32_t> kinds;  // after the header
};

// The once-only, figure, menu and language rules also let through what
// they should.
const AcceptedCase kAccepted[] = {
    {"figure \"f\"\nmousedown 1 disp(1)\nmousedown 2 disp(2)\nmousedown disp(3)",
     {kRecordFigure, kRecordMouseDown, kRecordMouseDown, kRecordMouseDown}},
    {"define one = 1\nfigure \"f\"\nmousedown one disp(1)\nmousedown disp(2)",
     {kRecordDefine, kRecordFigure, kRecordMouseDown, kRecordMouseDown}},
    {"figure \"f\"\ndraw disp(1)\nfigure \"g\"\ndraw disp(2)", {kRecordFigure, kRecordDraw, kRecordFigure, kRecordDraw}},
    {"figure \"f\"\nwatch _all disp(1)\ndraw disp(2)", {kRecordFigure, kRecordWatch, kRecordDraw}},
    {"title \"a\"\nkeydown \"a\" disp(1)\nkeydown \"b\" disp(2)\nkeydown disp(3)",
     {kRecordTitle, kRecordKeyDown, kRecordKeyDown, kRecordKeyDown}},
    {"beginmenu \"m\"\nmenu \"a\" disp(1)\nseparator\nbeginsubmenu \"s\"\nmenu \"b\" disp(2)\nendsubmenu\nendmenu",
     {kRecordBeginMenu, kRecordMenu, kRecordSeparator, kRecordBeginSubmenu, kRecordMenu, kRecordEndSubmenu,
      kRecordEndMenu}},
    {"beginlanguage \"en;English\"\ntitle \"A\"\nendlanguage\nbeginlanguage \"fr;Francais\"\nendlanguage\n"
     "beginlanguage \"uk;English\"\nendlanguage",
     {kRecordBeginLanguage, kRecordTitle, kRecordEndLanguage, kRecordBeginLanguage, kRecordEndLanguage,
      kRecordLanguageContinuation, kRecordEndLanguage}},
    {"contents \"ignored\"\nheader \"h\"\nembeddedfile \"f.txt\" {@ abc\n@}\nextension \"ext\"",
     {kRecordHeaderText, kRecordEmbeddedFile, kRecordExtension}},
    {"userinterface noappmenus appmenus\nuserinterface", {kRecordUserInterface, kRecordUserInterface}},
    {"variable a\ndocopen \"vzd\" \"Data\" disp(1)\ndocsave \"vzd\" disp(2)\npublichandler \"p\" disp(3)",
     {kRecordDocOpen, kRecordDocSave, kRecordPublicHandler}},
    {";;title \"a\"; version {@ 1\n @}; help {@@}", {kRecordTitle, kRecordVersion, kRecordHelp}},
};

TEST(VzParser, StatementsThatTheRulesAllowLoad) {
  for (const AcceptedCase& c : kAccepted) {
    TestFramework fw;
    const Loaded app = Load(fw, c.text);
    ASSERT_EQ(app.status, 0) << c.text << "\n" << fw.err();
    std::vector<int32_t> kinds = Kinds(fw, app.id);
    // This has to stop the test, because erasing the first element of an empty vector is
    // undefined.
    ASSERT_FALSE(kinds.empty()) << c.text;
    kinds.erase(kinds.begin());
    EXPECT_EQ(kinds, c.kinds) << c.text;
  }
}

// Steps through the stream in the order of the statements. A check that skips a record or counts
// its size wrongly spoils all the checks after it, so a new statement in the text needs its own
// step here.
TEST(VzParser, RecordPayloadsKeepWhatTheStatementsSay) {
  TestFramework fw;
  const Loaded app = Load(fw,
                          "userinterface noappmenus appmenus, notoolbar\n"
                          "define a = _auto\ndefine b = _auto\ndefine c = a\n"
                          "keydown \"\xC3\xA9\" disp(1)\nkeydown \"up\" disp(2)\n"
                          "beginlanguage \"en;English\"\nendlanguage\nbeginlanguage \"gb;English\"\nendlanguage\n"
                          "docopen \"vzd\" disp(3)\n");
  ASSERT_EQ(app.status, 0) << fw.err();
  const int32_t* w = AppRecordWords(fw.ctx());
  // The instance header takes 12 words and starts at 0, so the first record of the text is at 12.
  int32_t at = 12;
  // noappmenus sets 0x22, appmenus clears only 0x20.
  EXPECT_EQ(Words(fw, at, 3), (std::vector<int32_t>{kRecordUserInterface, 3, 0x42}));
  // The instance record must agree with the stream. Worked through: 0x22 from noappmenus, less
  // 0x20 for appmenus, leaves 0x02, and notoolbar brings in 0x40, which makes 0x42.
  EXPECT_EQ(FindInstanceRecord(fw.ctx(), app.id)->userInterfaceOptions, 0x42);
  at += 3;
  EXPECT_EQ(TextOf(fw, at), "a");
  // The value of a define is the last word of its record, found from the record's end because the
  // name before it varies in length. The two _auto constants count up from 1, so a is 1 and b is
  // 2.
  EXPECT_EQ(w[at + AppRecordSizeAt(fw.ctx(), at) - 1], 1);
  at += AppRecordSizeAt(fw.ctx(), at);
  EXPECT_EQ(w[at + AppRecordSizeAt(fw.ctx(), at) - 1], 2);
  at += AppRecordSizeAt(fw.ctx(), at);
  EXPECT_EQ(w[at + AppRecordSizeAt(fw.ctx(), at) - 1], 1);  // c takes a's value
  at += AppRecordSizeAt(fw.ctx(), at);
  // The key is two bytes but one character, so it is accepted, while "ab" in the error table is
  // refused with 10021.
  EXPECT_EQ(TextOf(fw, at), "\xC3\xA9");
  at += AppRecordSizeAt(fw.ctx(), at);
  // A named key is stored as a single character too, here the three UTF-8 bytes of a private use
  // code point, and not as the word "up".
  EXPECT_EQ(TextOf(fw, at), "\xEF\x9C\x80");  // U+F700
  at += AppRecordSizeAt(fw.ctx(), at);
  const int32_t firstLanguage = at;
  // After the load the first language section is the current one, noted by its place in the
  // stream. The header is at 0 here, so a place counted from the stream's start and one counted
  // from the header are the same number.
  EXPECT_EQ(FindInstanceRecord(fw.ctx(), app.id)->currentLanguage, firstLanguage);
  at += AppRecordSizeAt(fw.ctx(), at);
  at += AppRecordSizeAt(fw.ctx(), at);
  // The same name under another code continues the first section.
  EXPECT_EQ(Words(fw, at, 3), (std::vector<int32_t>{kRecordLanguageContinuation, 3, firstLanguage}));
  // Passes the 3 words of the continuation and the 2 of the end-of-language record that follows
  // it.
  at += 3 + 2;
  EXPECT_EQ(TextOf(fw, at), "vzd");
  // The second string is empty when absent.
  EXPECT_EQ(w[at + 2 + 1 + 1], 0);
}

// An application and its whole output. The handler test further down uses the same pair for texts
// that need variables.
struct LexCase {
  const char* text;
  const char* printed;  // what its init handlers print when it starts
};

const LexCase kLexing[] = {
    // A comment that ends at once, and a statement right after it.
    {"/*/ init fprintf('1\\n')", "1\n"},
    {"/* a\n b */ init fprintf('2\\n') % comment\n// more", "2\n"},
    {"init fprintf('%d\\n', ...  continued\n 3)", "3\n"},
    {"init fprintf(...\n'%d\\n', 4)", "4\n"},
    // The expression goes on over line ends inside brackets, even when the
    // next line opens a bracket.
    {"init fprintf('%d\\n', max(1,\n(5)))", "5\n"},
    {"init fprintf('%d\\n', max(1,\n  % a comment (\n  6))", "6\n"},
    // ';' and '"' inside an OXE string, '' and \\' in it.
    {"init fprintf('%d\\n', length('a;b\"c'))", "5\n"},
    {"init fprintf('%d\\n', length('it''s'))", "4\n"},
    // A quote after a name, a digit or a closing bracket transposes.
    {"init fprintf('%d %d\\n', size([1 2 3]'))", "3 1\n"},
    {"init fprintf('%d\\n', 2'+1)", "3\n"},
    {"init fprintf('%d\\n', 1); init fprintf('%d\\n', 2)", "1\n2\n"},
    {"init fprintf('%d\\n', ...\n  7)", "7\n"},
    {"init\n  fprintf('%d\\n', 8)", "8\n"},
    {"\xEF\xBB\xBFinit fprintf('bom\\n')", "bom\n"},
};

// The rules are checked by running the handlers: if the parser cuts an expression too early or too
// late, the load fails or the output differs. Loading only stores the init handlers, so the
// instance must be started before there is anything to compare.
TEST(VzParser, LexicalRulesReadTheWholeStatement) {
  for (const LexCase& c : kLexing) {
    TestFramework fw;
    const Loaded app = Load(fw, c.text);
    ASSERT_EQ(app.status, 0) << c.text << "\n" << fw.err();
    ASSERT_EQ(StartInstance(fw.holder(), app.id), 0) << c.text << "\n" << fw.err();
    EXPECT_EQ(fw.out(), c.printed) << c.text;
  }
}

// Blanks and line ends right after the opening mark are dropped, but everything up to the closing
// mark is kept, with trailing blanks, "\r\n" and the indentation before the mark. That is why the
// third value ends in two spaces. A mark with only blanks before it on the opening line closes an
// empty block.
TEST(VzParser, TextBlocksEndAtAClosingMarkOnItsOwnLine) {
  struct BlockCase {
    const char* text;
    const char* value;
  } cases[] = {
      {"help {@ @}", ""},
      {"help {@   \n\n  text \n@}", "text \n"},
      {"help {@\n  a @} b\n  @}", "a @} b\n  "},
      {"help {@ x\r\n@}", "x\r\n"},
  };
  for (const BlockCase& c : cases) {
    TestFramework fw;
    const Loaded app = Load(fw, c.text);
    ASSERT_EQ(app.status, 0) << c.text;
    EXPECT_EQ(TextOf(fw, 12), c.value) << c.text;
  }
}

TEST(VzParser, HandlersReadAndWriteTheApplicationsVariables) {
  TestFramework fw;
  // This framework serves only to ask for the hook; each case below runs in one of its own.
  // Without the hook the handlers could not read a, b or c, and the outputs would say nothing
  // about the parser.
  if (!InputsCollected(fw)) GTEST_SKIP() << "handler inputs come with the identifier hook";
  const LexCase cases[] = {
      {"variable a b c\ninit (a, b) = deal(1, 2)\ninit [c] = a + b\ninit fprintf('%d\\n', c)", "3\n"},
      {"variable a\ninit a = ...\n  7\ninit fprintf('%d\\n', a)", "7\n"},
      {"variable a\ninit\n  a = 8\ninit fprintf('%d\\n', a)", "8\n"},
      {"variable a ...\n  b\ninit (a, b) = deal(9, 1)\ninit fprintf('%d\\n', a + b)", "10\n"},
  };
  // Init handlers run in the order of the text, each seeing what the earlier ones stored: in the
  // first case a = 1 and b = 2 are set, then c = 3, then c is printed.
  for (const LexCase& c : cases) {
    TestFramework one;
    const Loaded app = Load(one, c.text);
    ASSERT_EQ(app.status, 0) << c.text << "\n" << one.err();
    ASSERT_EQ(StartInstance(one.holder(), app.id), 0) << c.text << "\n" << one.err();
    EXPECT_EQ(one.out(), c.printed) << c.text;
  }
}

// Many names and sections in one text: each name keeps its own ID (names
// alike in their first 28 characters share one), an output finds the ID its
// declaration gave, and a language section refers to the first section of
// its name however many lie between.
TEST(VzParser, ManyNamesAndSectionsResolveToTheirFirstDeclaration) {
  TestFramework fw;
  constexpr int kCount = 300;
  // The name fills the compared part completely, so the "1" and "2" added to it lie beyond that
  // part and both declarations end up with one ID.
  const std::string longName(kNameBytes, 'q');
  std::string text = "variable";
  for (int k = 0; k < kCount; ++k) text += " v" + std::to_string(k);
  text += " " + longName + "1 " + longName + "2\n";
  for (int k = 0; k < kCount; ++k) text += "beginlanguage \"c" + std::to_string(k) + ";L" + std::to_string(k) + "\"\nendlanguage\n";
  // The last section has a new code but the name of section 7, so only a search by name can link
  // the two. The init outputs use the last and the first variable, the ends of the long list.
  text += "beginlanguage \"x;L7\"\nendlanguage\ninit (v299, v0) = deal(5, 6)\ninit fprintf('%d %d\\n', v299, v0)\n";
  const Loaded app = Load(fw, text);
  ASSERT_EQ(app.status, 0) << fw.err();
  const uint8_t* names = FrameworkNameTable(fw.ctx());
  int32_t first = 0, last = 0, longOne = 0, longTwo = 0;
  ASSERT_EQ(FindVariableIdByName(names, "v0", 0, &first), 0);
  ASSERT_EQ(FindVariableIdByName(names, "v299", 0, &last), 0);
  // 300 names declared in a row have consecutive IDs, so the last is 299 above the first.
  EXPECT_EQ(last - first, kCount - 1);
  ASSERT_EQ(FindVariableIdByName(names, (longName + "1").c_str(), 0, &longOne), 0);
  ASSERT_EQ(FindVariableIdByName(names, (longName + "2").c_str(), 0, &longTwo), 0);
  EXPECT_EQ(longOne, longTwo);
  int32_t header = 0;
  ASSERT_EQ(FindInstanceHeaderRecord(fw.ctx(), app.id, &header), 0);
  const int32_t* w = AppRecordWords(fw.ctx());
  int32_t seventh = -1, sections = 0, continuation = -1;
  for (int32_t at = header; at < fw.ctx()->recordWords; at += AppRecordSizeAt(fw.ctx(), at)) {
    // The count goes up only at a section's beginning, and is compared before it goes up, so the
    // match is the section numbered 7 from zero, "c7;L7". Its place is kept relative to the
    // instance header, the form in which the continuation refers to it.
    if (w[at] == kRecordBeginLanguage && sections++ == 7) seventh = at - header;
    if (w[at] == kRecordLanguageContinuation) continuation = w[at + 2];
  }
  // The text has 301 sections, but the last adds a continuation record and no beginning, so 300
  // are counted.
  EXPECT_EQ(sections, kCount);
  EXPECT_EQ(continuation, seventh);
  if (!InputsCollected(fw)) return;
  ASSERT_EQ(StartInstance(fw.holder(), app.id), 0) << fw.err();
  EXPECT_EQ(fw.out(), "5 6\n");
}

// A comment and an empty line after "..." do not end the list; the line end after c does. The word
// _nondumpable is not a variable and uses up no ID, so d follows c directly with 112.
TEST(VzParser, AContinuationGoesOnWithTheVariableList) {
  TestFramework fw;
  ASSERT_EQ(Load(fw, "variable a ... % the rest\n\n  b, c % comment\nvariable _nondumpable d ... e").status, 0);
  EXPECT_EQ(NameId(fw, "a"), 109);
  EXPECT_EQ(NameId(fw, "b"), 110);
  EXPECT_EQ(NameId(fw, "c"), 111);
  EXPECT_EQ(NameId(fw, "d"), 112);
  // "..." with more on its line is a blank.
  EXPECT_EQ(NameId(fw, "e"), 113);
}

// The two declarations differ in what they read. The constant 2 can be set once, at init, while 2
// * x depends on another variable and becomes a make handler. That needs the inputs to be known,
// hence the skip.
TEST(VzParser, AVariableSetByAnExpressionIsAnInitOrAMakeHandler) {
  TestFramework fw;
  if (!InputsCollected(fw)) GTEST_SKIP() << "handler inputs come with the identifier hook";
  const Loaded app = Load(fw, "variable x = 2\nvariable y = 2 * x\n");
  ASSERT_EQ(app.status, 0) << fw.err();
  EXPECT_EQ(Kinds(fw, app.id), (std::vector<int32_t>{kRecordInstance, kRecordInit, kRecordMake}));
  ASSERT_EQ(StartInstance(fw.holder(), app.id), 0);
}

// Follows a text with no VZ statement through the fallback: it runs as a script during the load
// itself, so its output is there without a call to StartInstance.
TEST(VzParser, ATextThatIsNoVzFileRunsAsAPlainScript) {
  TestFramework fw;
  // A pick left by an earlier figure goes.
  fw.ctx()->event.subplot = 3;
  fw.ctx()->event.flags = 1;
  const Loaded script = Load(fw, "fprintf('hi\\n')");
  ASSERT_EQ(script.status, 0) << fw.err();
  EXPECT_EQ(fw.ctx()->event.subplot, 0);
  EXPECT_EQ(fw.ctx()->event.flags, 0);
  EXPECT_EQ(fw.out(), "hi\n");
  EXPECT_EQ(Kinds(fw, script.id), (std::vector<int32_t>{kRecordInstance, kRecordScript}));
  EXPECT_TRUE(IsScriptInstance(fw.ctx(), script.id));
  EXPECT_EQ(FindInstanceRecord(fw.ctx(), script.id)->firstRun, 1);

  // A script whose first word is a keyword is read as a VZ text.
  TestFramework second;
  // The word figure is taken as the VZ statement, which wants a string. The parenthesis gives
  // 10020, the same code as "title 3", and the text is not tried again as a script.
  const Loaded figure = Load(second, "figure(1)");
  EXPECT_EQ(figure.status, 10020);
  EXPECT_EQ(second.ctx()->instanceCount, 0);

  // A script that fails leaves no instance.
  TestFramework third;
  const Loaded failing = Load(third, "error('no')");
  // The parser's codes in these tests all lie above 10000, so a nonzero status below that shows
  // that the text was run as a script and the error came from there.
  EXPECT_LT(failing.status, 10000);
  EXPECT_NE(failing.status, 0);
  EXPECT_EQ(third.ctx()->instanceCount, 0);
  EXPECT_EQ(third.ctx()->recordWords, 0);

  // Nor the figures it made before it failed: their IDs are given out again.
  TestFramework fourth(0, true, true);
  // Figure windows must be enabled before the load, so that the script's first statement makes a
  // figure and there is something to take back when error stops it.
  ASSERT_EQ(fourth.EnableFigureWindows(), 0);
  const Loaded figureThenFail = Load(fourth, "x = figure; error('no')");
  EXPECT_LT(figureThenFail.status, 10000);
  EXPECT_NE(figureThenFail.status, 0);
  EXPECT_EQ(fourth.ctx()->instanceCount, 0);
  // Back at 0, the counter shows that the IDs of both the script and its figure were released.
  EXPECT_EQ(fourth.ctx()->nextInstanceId, 0);
}

TEST(VzParser, ATextOfFunctionsIsALibraryOfTheBaseLibrary) {
  TestFramework fw;
  const Loaded library = Load(fw, "function r = twice(x)\n  r = 2 * x;\n");
  ASSERT_EQ(library.status, 0) << fw.err();
  // Success without an instance: the functions go to a library and can be called from the command
  // line at once, so twice(4) prints 8.
  EXPECT_EQ(library.id, -1);
  EXPECT_EQ(fw.ctx()->instanceCount, 0);
  EXPECT_EQ(fw.Eval("fprintf('%d\\n', twice(4))"), 0);
  EXPECT_EQ(fw.out(), "8\n");
}

TEST(VzParser, AFailedLoadLeavesNothingBehind) {
  TestFramework fw;
  // The number of names before the load, to compare with the number after it. The table starts
  // with its header, so the cast reads the count directly, and the table is looked up again later
  // because a load may change it.
  const int32_t names = reinterpret_cast<NameTableHeader*>(FrameworkNameTable(fw.ctx()))->count;
  // The mistake, a second draw in one figure, stands on the last line. By then the variables, the
  // library, the handlers and the figure have been read, so there is something of each kind to
  // undo.
  const Loaded bad = Load(fw,
                          "variable a b\nfunctions {@\nfunction r = helper\n  r = 1;\n@}\n"
                          "init (a, b) = deal(1, 2)\nfigure \"f\"\ndraw disp(1)\ndraw disp(2)");
  EXPECT_EQ(bad.status, 10047);
  EXPECT_EQ(fw.ctx()->instanceCount, 0);
  EXPECT_EQ(fw.ctx()->recordWords, 0);
  EXPECT_EQ(reinterpret_cast<NameTableHeader*>(FrameworkNameTable(fw.ctx()))->count, names);
  EXPECT_NE(fw.Eval("helper"), 0);
  const Loaded good = Load(fw, "variable a b\ninit (a, b) = deal(1, 2)");
  ASSERT_EQ(good.status, 0);
  EXPECT_EQ(good.id, 0);
  // The first declared name gets 109 again. Had the failed load left its a and b behind, the IDs
  // would show it or the count above would differ.
  EXPECT_EQ(NameId(fw, "a"), 109);
}

// With a default TestFramework a new load replaces the running application and runs its terminate
// handler, which prints "bye". The rename test below builds its framework with (0, false), and
// there two loads stay side by side as 0 and 1.
TEST(VzParser, ASecondLoadEndsTheFirstInstance) {
  TestFramework fw;
  const Loaded first = Load(fw, "terminate fprintf('bye\\n')");
  ASSERT_EQ(first.status, 0);
  ASSERT_EQ(StartInstance(fw.holder(), first.id), 0);
  const Loaded second = Load(fw, "title \"b\"");
  ASSERT_EQ(second.status, 0);
  EXPECT_EQ(fw.out(), "bye\n");
  EXPECT_EQ(fw.ctx()->instanceCount, 1);
}

// The name is "_VZ_" and the file name up to its first full stop, with every byte that is not a
// letter, digit or underscore turned into an underscore. In the fourth case the two bytes of the
// accented letter and the space give three underscores.
TEST(VzParser, TheLibraryNameComesFromTheFileName) {
  struct NameCase {
    const char* file;
    const char* library;
  } cases[] = {
      {"my-app.v2.vz", "_VZ_my_app"},
      {"app", "_VZ_app"},
      {"", "_VZ_"},
      {"a\xC3\xA9 b.vz", "_VZ_a___b"},
      // Cut to the interpreter's 32-byte names.
      {"abcdefghijklmnopqrstuvwxyz0123456789.vz", "_VZ_abcdefghijklmnopqrstuvwxyz01"},
  };
  for (const NameCase& c : cases) {
    // A name is at most 32 bytes, so 40 leave room for the NUL. In the longest case 4 bytes of
    // prefix, 26 letters and the digits "01" make 32.
    char buffer[40];
    int32_t length = 0;
    AppLibraryName(c.file, -1, buffer, &length);
    EXPECT_STREQ(buffer, c.library) << c.file;
    EXPECT_EQ(length, static_cast<int32_t>(std::strlen(c.library)));
  }
  TestFramework fw;
  ASSERT_EQ(Load(fw, "functions {@\nfunction r = seven\n  r = 7;\n@}", "my-app.v2.vz").status, 0);
  const char* library = nullptr;
  int length = 0;
  // Goes from the library ID in word 3 of the header to the name the interpreter knows, so the
  // name is checked as registered and not merely as computed.
  ASSERT_EQ(GetFunctionName(FrameworkInterp(fw.ctx()), AppRecordWords(fw.ctx())[3], &library, &length), 0);
  EXPECT_EQ(std::string(library, static_cast<size_t>(length)), "_VZ_my_app");
  EXPECT_EQ(fw.Eval("fprintf('%d\\n', seven)"), 0) << fw.err();
  EXPECT_EQ(fw.out(), "7\n");
}

TEST(VzParser, MenuFlagsBecomeOneRowPerItem) {
  TestFramework fw;
  const Loaded app = Load(fw,
                          "variable a b\n"
                          "menu \"One\" _enable(a > 0) _checkmark(b) disp(1)\n"
                          "menu \"Two\" :enable(0) :enable(a < 5) disp(2)\n"
                          "import \"text\" :enable(a == 2) disp(3)\n");
  ASSERT_EQ(app.status, 0) << fw.err();
  // The text passes through two formatters. snprintf fills the %s with the values of a and b and
  // turns each %% into %, which leaves the %d for the interpreter's fprintf.
  const char* query =
      "[M, I, E] = _menuFlags(%s, '', 0); fprintf('%%d %%d %%d %%d | %%d | %%d\\n', M(1,1), M(1,2), M(2,1), "
      "M(2,2), I, isempty(E))";
  char text[256];
  // With a = 2 and b = 1, item One gives 1 and 1. Item Two is enabled by a < 5, its later flag,
  // despite the 0 before it, and has no checkmark, so 1 and 0. The import flag a == 2 gives 1, and
  // without an export item E is empty.
  std::snprintf(text, sizeof text, query, "2, 1");
  EXPECT_EQ(fw.Eval(text), 0) << fw.err();
  // With a = -1 and b = 0, item One loses both flags and the import its own, while item Two stays
  // enabled because -1 is below 5.
  std::snprintf(text, sizeof text, query, "-1, 0");
  EXPECT_EQ(fw.Eval(text), 0) << fw.err();
  EXPECT_EQ(fw.out(), "1 1 1 0 | 1 | 1\n0 0 1 0 | 0 | 1\n");
}

TEST(VzParser, MenuFlagsAreMadeForADeclarationPastItsPaddedLength) {
  TestFramework fw;
  std::string text = "variable";
  // 200 names of 27 characters: a declaration line of some 5,600.
  for (int k = 0; k < 200; ++k) text += " variable_with_a_long_name" + std::to_string(100 + k);
  text += "\nmenu \"m\" _enable(variable_with_a_long_name100) disp(1)\n";
  const Loaded app = Load(fw, text);
  ASSERT_EQ(app.status, 0) << fw.err();
  // Only the existence of the function is asked for, as a call would have to pass a value for each
  // of the 200 variables.
  EXPECT_EQ(fw.Eval("fprintf('%d\\n', exist('_menuFlags') > 0)"), 0) << fw.err();
  EXPECT_EQ(fw.out(), "1\n");
}

TEST(VzParser, TheSourceIsKeptWithoutItsCharsetLine) {
  TestFramework fw;
  const std::string text = "% charset=latin1\ntitle \"a\"\nfunctions {@\nfunction r = f\n  r = 1;\n@}\n";
  ASSERT_EQ(Load(fw, text, "app", true).status, 0);
  int32_t p = -1;
  ASSERT_EQ(NextAppRecordOfKind(fw.ctx(), 0, &p, kRecordSource), 0);
  const int32_t* w = AppRecordWords(fw.ctx()) + p;
  const std::string stored(reinterpret_cast<const char*>(w + 6), static_cast<size_t>(w[5]));
  // The charset line is 17 bytes with its line end: 10 for "% charset=", 6 for "latin1" and 1 for
  // the newline.
  EXPECT_EQ(stored, text.substr(17));
  // Words 2 and 3 give the place and length of the functions within the stored text: 10 bytes of
  // title line and 13 of opening line make offset 23, and the block is 24 long. They must count
  // from the stripped text, or every block would be cut 17 bytes off.
  EXPECT_EQ(stored.substr(static_cast<size_t>(w[2]), static_cast<size_t>(w[3])), "function r = f\n  r = 1;\n");
  EXPECT_EQ(w[4], 3);
}

// The line goes together with its line end, on the first or second line only. It needs a value
// after the equals sign, but neither a blank after the comment sign nor a line end.
TEST(VzParser, StripCharsetLineLooksAtTheFirstTwoLines) {
  struct StripCase {
    const char* text;
    const char* left;
  } cases[] = {
      {"// charset=utf-8\r\nx", "x"},
      {"title\n%  charset=latin1\ny", "title\ny"},
      {"a\nb\n% charset=x\n", "a\nb\n% charset=x\n"},
      {"% charset=", "% charset="},
      {"% charset=\nz", "% charset=\nz"},
      {"%charset=k", ""},
  };
  for (const StripCase& c : cases) {
    std::string text = c.text;
    int32_t length = static_cast<int32_t>(text.size());
    // Works in place and shortens only the length, so the string keeps its old size and just its
    // first length bytes count. The second case goes from 25 bytes to 7.
    StripCharsetLine(text.data(), &length);
    EXPECT_EQ(text.substr(0, static_cast<size_t>(length)), c.left) << c.text;
  }
}

TEST(VzParser, RenameInstanceGivesANewIdOnlyWhenItIsFree) {
  TestFramework fw(0, false);
  ASSERT_EQ(Load(fw, "title \"a\"").id, 0);
  ASSERT_EQ(Load(fw, "title \"b\"").id, 1);
  // The answer is the ID the instance has afterwards, or -1 if there is no instance 5. A taken ID
  // changes nothing, so asking for 1 still answers 0.
  EXPECT_EQ(RenameInstance(fw.ctx(), 5, 7), -1);
  EXPECT_EQ(RenameInstance(fw.ctx(), 0, 1), 0);
  EXPECT_EQ(RenameInstance(fw.ctx(), 0, 0), 0);
  EXPECT_EQ(RenameInstance(fw.ctx(), 0, 9), 9);
  int32_t header = 0;
  ASSERT_EQ(FindInstanceHeaderRecord(fw.ctx(), 9, &header), 0);
  // The ID is stored both in the instance record and in word 2 of the header in the stream. Both
  // must change together, or the instance's records could no longer be found under its new ID.
  EXPECT_EQ(AppRecordWords(fw.ctx())[header + 2], 9);
  EXPECT_EQ(FindInstanceRecord(fw.ctx(), 0), nullptr);
}

}  // namespace
}  // namespace oxe
