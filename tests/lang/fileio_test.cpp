// Files opened by programs: fopen and the descriptor builtins over real
// files in a temporary directory (the current directory while a case runs),
// through the file library's hooks registered in front of the console.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/extensions/extensions.h"
#include "engine/status.h"
#include "support/console.h"
#include "support/file_library_table.h"
#include "support/oxe_runner.h"
#include "support/temp_directory.h"
#include "support/test_host.h"
#include "textio/file_library.h"

namespace oxe {
namespace {

// A reference at namespace scope, which the captureless lambda in FileRun can use directly.
const auto& kFileTable = test::kFileLibraryTable;

// One row of a table run by RunFileCases. The last two members have defaults, so a row that
// expects success and leaves out.txt unchecked stops after out. A row that gives written must
// spell out the status before it, even when it is kOk.
struct FileCase {
  const char* what;
  // A std::string with its own length, so a row can supply the bytes with an explicit count. It is
  // written even when empty, so in.txt exists in every case, and the rows about an absent file use
  // another name.
  std::string given;    // the bytes of in.txt before the text runs
  const char* text;
  const char* out;      // what descriptor 1 receives
  int status = kOk;
  // Null means out.txt is not looked at. The expected bytes end at the first NUL because this is a
  // C string, so a row can't expect a zero byte here; the rows choose their values to avoid one.
  const char* written = nullptr;  // the bytes of out.txt afterwards, when checked
};

// Each case in a fresh engine, a fresh directory and a fresh file table.
struct FileRun {
  // The members are built in the order they are declared, so engine exists before session takes
  // it. Cases that look at the console's own output pass a style other than 1; with style 1 the
  // optional console stays empty and must not be dereferenced.
  explicit FileRun(uint8_t consoleStyle = 1) : session(engine), dir(true) {
    ResetFileLibrary();
    if (consoleStyle != 1) console.emplace(engine, consoleStyle);
    // Runs after the console, if there is one, is in place. EXPECT is used since a fatal ASSERT
    // returns from its function with a value and can't stand in a constructor.
    EXPECT_EQ(engine.Run([](InterpContext* c) { return AddExtensionTable(c, kFileTable, true); }),
              kOk);
  }
  // The body runs before any member is destroyed, so the file library is reset while the temporary
  // directory and the engine still exist.
  ~FileRun() { ResetFileLibrary(); }
  test::TestEngine engine;
  test::OxeSession session;
  std::optional<test::Console> console;
  test::TempDirectory dir;
};

// Builds a new FileRun for each row, writes in.txt, runs the text once and compares status and
// output. A text that ends in an error is still compared for what it printed before, as in the
// rows that read some data and then hit kEndOfFile.
void RunFileCases(const std::vector<FileCase>& cases) {
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.what);
    FileRun run;
    run.dir.Write("in.txt", c.given);
    const test::OxeOutcome outcome = run.session.Run(c.text);
    EXPECT_EQ(outcome.status, c.status) << c.text << "\n" << outcome.err;
    EXPECT_EQ(outcome.out, c.out) << c.text;
    // The file is read back while the FileRun is still alive, so its destructor has not reset the
    // library yet. Rows that set written therefore close their descriptor within the text.
    if (c.written) {
      EXPECT_EQ(run.dir.Read("out.txt"), c.written);
    }
  }
}

// 648 lines of 99 characters and one of 87, so that the CR of that line
// is the last byte of the file layer's first read-ahead and its LF the
// first of the next; then the line "c".
std::string LinesAcrossReadAhead() {
  std::string text;
  for (int i = 0; i < 648; ++i) text += std::string(99, 'a') + "\r\n";
  text += std::string(87, 'b');
  // 648 * 101 + 87 = 65535. The CR appended below gets index 65535 and its LF index 65536, on
  // either side of a 65536-byte boundary. Changing a line length moves the pair off the boundary,
  // and this check then fails.
  EXPECT_EQ(text.size(), 65535u);
  return text + "\r\nc\r\n";
}

// A line end can be cut in two by separate writes, by one-byte reads or by the read-ahead, and
// must count once in each case. Writing 'x\r' and then '\ny\n' gives one CR LF after x. In the
// last row 649 calls to fgetl find no empty line, the last has 87 characters, and the next call
// gives "c"; an LF taken as a line of its own would give an empty text there. In the row before
// it, 65535 letters, one LF and b make 65537 characters.
TEST(FileLibrary, TextModeConvertsLineEnds) {
  RunFileCases({
      {"LF, CR and CR LF each become CR LF", "",
       "fd = fopen('out.txt', 'wt'); fprintf(fd, 'a\\nb\\rc\\r\\n'); fclose(fd);", "", kOk,
       "a\r\nb\r\nc\r\n"},
      {"a CR and its LF in separate writes", "",
       "fd = fopen('out.txt', 'wt'); fprintf(fd, 'x\\r'); fprintf(fd, '\\ny\\n'); fclose(fd);", "",
       kOk, "x\r\ny\r\n"},
      {"fwrite goes through the conversion too", "",
       "fd = fopen('out.txt', 'wt'); fwrite(fd, [97 10 98 13]); fclose(fd);", "", kOk,
       "a\r\nb\r\n"},
      {"dumpvar onto a text file", "",
       "fd = fopen('out.txt', 'wt'); dumpvar(fd, 'x', [1 2; 3 4]); dumpvar('y', 'a', fd=fd); "
       "fclose(fd);",
       "", kOk, "x = [1,2\r\n3,4];\r\ny = 'a';\r\n"},
      {"binary mode writes the bytes as they are", "",
       "fd = fopen('out.txt', 'w'); fprintf(fd, 'a\\nb\\r\\n'); fclose(fd);", "", kOk,
       "a\nb\r\n"},
      {"fgetl in text mode reads three lines and then ''", "a\r\nb\r\nc\r\n",
       "fd = fopen('in.txt', 'rt'); for k = 1:4, disp(['[' fgetl(fd) ']']); end; fclose(fd);",
       "[a]\n[b]\n[c]\n[]\n"},
      {"fgetl in binary mode sees an empty line after each CR", "a\r\nb\r\n",
       "fd = fopen('in.txt'); for k = 1:4, disp(['[' fgetl(fd) ']']); end; fclose(fd);",
       "[a]\n[]\n[b]\n[]\n"},
      {"fgets keeps the line end as LF", "a\r\nb",
       "fd = fopen('in.txt', 'rt'); x = fgets(fd); y = fgets(fd); fprintf('%d ', x, y);",
       "97 10 98 "},
      {"a text fread of 100 bytes from 7 holding a CR LF gives 6", "ab\r\ncde",
       "fd = fopen('in.txt', 'rt'); [x, n] = fread(fd, 100); fprintf('%d ', n, x); fread(fd, 100)",
       "6 97 98 10 99 100 101 ", kEndOfFile},
      {"CR LF split between two one-byte reads", "a\r\nb",
       "fd = fopen('in.txt', 'rt'); for k = 1:3, x(k) = fread(fd, 1); end; fprintf('%d ', x); "
       "fread(fd, 1)",
       "97 10 98 ", kEndOfFile},
      {"a lone CR and a lone LF read as line ends", "a\rb\nc",
       "fd = fopen('in.txt', 'rt'); fprintf('%d ', fread(fd, Inf));", "97 10 98 10 99 "},
      {"CR LF split across the read-ahead of the file layer", std::string(65535, 'a') + "\r\nb",
       "fd = fopen('in.txt', 'rt'); x = fread(fd, Inf, '*uchar'); fprintf('%d %d %d', "
       "length(x), x(end-1), x(end));",
       "65537 10 98"},
      {"a CR LF pair split across the read-ahead ends one line", LinesAcrossReadAhead(),
       "fd = fopen('in.txt', 'rt'); n = 0; for k = 1:649, x = fgetl(fd); n = n + isempty(x); "
       "end; fprintf('%d %d %s', n, length(x), fgetl(fd));",
       "0 87 c"},
  });
}

// Two kinds of failure are kept apart: a name that can't be opened gives -1, while a bad argument,
// such as an unknown mode or a number for a name, ends the text with an error. A full table is an
// error too: 32 files open with consecutive descriptors, so f(32) - f(1) is 31, and the next fopen
// ends with status 305. Closing the fifth frees its number for the next open.
TEST(FileLibrary, OpeningAndClosing) {
  RunFileCases({
      {"a missing file gives -1", "", "disp(fopen('missing.txt'))", "        -1\n"},
      {"append needs an existing file", "", "disp(fopen('missing.txt', 'a'))", "        -1\n"},
      {"an unknown mode", "", "fopen('x.txt', 'q')", "", kUnknownOption},
      {"append writes at the end", "ab",
       "fd = fopen('in.txt', 'a'); fprintf(fd, 'c'); frewind(fd); disp(fread(fd, Inf, '*uchar'))",
       "abc\n"},
      {"w empties an existing file", "old",
       "fd = fopen('in.txt', 'w'); fclose(fd); fd = fopen('in.txt'); fread(fd)", "", kEndOfFile},
      {"r+ reads only", "ab",
       "fd = fopen('in.txt', 'r+'); disp(char(fread(fd, 1)')); fwrite(fd, 1)", "a\n",
       kReadWriteError},
      {"a directory is no file", "", "disp(fopen('.'))", "        -1\n"},
      {"a name holding a NUL opens nothing", "", "disp(fopen(['in.txt' 0 'x']))", "        -1\n"},
      {"an unpaired surrogate opens nothing", "", "disp(fopen(['a' 55296]))", "        -1\n"},
      {"a name is no number", "", "fopen(3)", "", kWrongType},
      {"the 33rd file", "",
       "for k = 1:32, f(k) = fopen(sprintf('f%d.txt', k), 'w'); end\n"
       "fprintf('%d ', f(32) - f(1));\n"
       "fopen('x.txt', 'w')",
       "31 ", 305},
      {"a closed slot and its number are reused", "",
       "for k = 1:32, f(k) = fopen(sprintf('f%d.txt', k), 'w'); end\n"
       "fclose(f(5)); g = fopen('x.txt', 'w'); fprintf('%d', g == f(5));",
       "1"},
      {"fclose('all') closes the library's files", "",
       "fd = fopen('in.txt'); fclose('all'); fclose(fd)", "", kBadFileId},
      {"fclose of another string", "", "fclose('most')", "", kUnknownOption},
      {"clc and fionread are not for files", "", "fd = fopen('in.txt'); clc(fd)", "", kIllegal},
      {"fionread on a file", "", "fd = fopen('in.txt'); fionread(fd)", "", kIllegal},
  });
}

// Character 233 is U+00E9 and becomes the two bytes C3 A9; 302 is U+012E and becomes C4 AE. The
// files are looked up by those bytes, not through fopen, so a wrong conversion can't hide by being
// applied both ways.
TEST(FileLibrary, NamesAreTheCharactersAsUtf8) {
  FileRun run;
  const test::OxeOutcome outcome =
      run.session.Run("fd = fopen(['caf' 233 '.txt'], 'w'); fprintf(fd, 'x'); fclose(fd);\n"
                      "fd = fopen(['a' 302 '.txt'], 'w'); fclose(fd);");
  EXPECT_EQ(outcome.status, kOk) << outcome.err;
  EXPECT_EQ(run.dir.Read("caf\xC3\xA9.txt"), "x");
  // U+012E is its own name, not the '.' that its low byte is.
  EXPECT_TRUE(std::filesystem::exists(run.dir.path() / "a\xC4\xAE.txt"));
}

TEST(FileLibrary, FprintfEndsLinesAsTheDescriptorWants) {
  // The console asks for CR LF; the file (binary) gets LF all the same.
  FileRun run(2);
  const test::OxeOutcome outcome = run.session.Run(
      "fd = fopen('out.txt', 'w'); fprintf(fd, 'a\\n'); fprintf('b\\n'); fclose(fd);");
  EXPECT_EQ(outcome.status, kOk) << outcome.err;
  EXPECT_EQ(run.dir.Read("out.txt"), "a\n");
  // The console exists here because the style passed above is not 1. The same format ending gives
  // CR LF on descriptor 1 and a bare LF in the file, so the line end is chosen for each
  // descriptor.
  EXPECT_EQ(run.console->out(1), "b\r\n");
}

// The expected texts list sizes, values and counts in one line. With ten bytes and [Inf 3], three
// full rows use nine; the tenth is dropped from both x and the count, yet feof already answers 1.
// Bytes 01 02 are 258 with ';b' and 513 without it, and ff fe with ';b' is -2. A '*' before the
// type keeps its class, otherwise the result is double. Asking for elements at the end of the data
// is an error, not an empty result.
TEST(DescriptorBuiltins, BinaryReading) {
  const std::string ten = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a";
  RunFileCases({
      {"[Inf 3] fills rows and drops the incomplete one", ten,
       "fd = fopen('in.txt'); [x, n] = fread(fd, [Inf 3]); fprintf('%d ', size(x), x, n, "
       "feof(fd));",
       "3 3 1 2 3 4 5 6 7 8 9 9 1 "},
      {"*uchar gives one row of characters", "abc",
       "fd = fopen('in.txt'); x = fread(fd, Inf, '*uchar'); fprintf('%s %d %d', class(x), size(x));",
       "char 1 3"},
      {"[2 2] *uchar gives a 2-by-2 character array", "abcd",
       "fd = fopen('in.txt'); x = fread(fd, [2 2], '*uchar'); disp(x)", "ab\ncd\n"},
      {"*char wraps bytes above 127", "\xff",
       "fd = fopen('in.txt'); x = fread(fd, 1, '*char'); fprintf('%d', double(x));", "65535"},
      {"int16;b reads big-endian into doubles", std::string("\x01\x02\xff\xfe", 4),
       "fd = fopen('in.txt'); x = fread(fd, 4, 'int16;b'); fprintf('%s %d %d', class(x), x);",
       "double 258 -2"},
      {"*int16 keeps the class", std::string("\x01\x02", 2),
       "fd = fopen('in.txt'); x = fread(fd, 1, '*int16'); fprintf('%s %d', class(x), x);",
       "int16 513"},
      {"doubles and singles", "",
       "fd = fopen('out.txt', 'w'); fwrite(fd, [1.5 -2], 'double'); fwrite(fd, 0.25, 'single;b');"
       "fclose(fd); fd = fopen('out.txt'); x = fread(fd, 2, 'double'); y = fread(fd, 1, "
       "'*single;b'); fprintf('%g %g %s %g', x, class(y), y);",
       "1.5 -2 single 0.25"},
      {"a size of 0 reads nothing", "abc",
       "fd = fopen('in.txt'); [x, n] = fread(fd, 0); [y, m] = fread(fd, [3 0]); fprintf('%d ', "
       "size(x), n, size(y), m, ftell(fd));",
       "0 0 0 0 0 0 0 "},
      {"at the end of the data", "ab", "fd = fopen('in.txt'); fread(fd, 2); fread(fd, 1)", "",
       kEndOfFile},
      {"an empty file", "", "fd = fopen('in.txt'); fread(fd)", "", kEndOfFile},
      {"a size of three elements", "ab", "fd = fopen('in.txt'); fread(fd, [1 2 3])", "",
       kBadSize},
      {"an unknown precision", "ab", "fd = fopen('in.txt'); fread(fd, 1, 'int12')", "",
       kUnknownOption},
      {"a precision too long to be one", "ab",
       "fd = fopen('in.txt'); fread(fd, 1, 'uint16;b    ')", "", kObjectTooLarge},
      {"a descriptor nobody owns", "", "fread(77)", "", kBadFileId},
  });
}

// Values are cut to integers and wrapped: 257 becomes 01, -1 becomes ff, 2.9 becomes 02, and 258
// as big-endian int16 becomes 01 02. In the other direction 'ab' is 97 + 98 * 256 = 25185, or 97 *
// 256 + 98 = 24930 with ';b'. Five bytes read as [Inf 2] give two rows and a count of 4. The
// single 1 is 3f800000, so its bytes from the lowest are 0 0 128 63.
TEST(DescriptorBuiltins, BinaryWritingAndMemory) {
  RunFileCases({
      {"fwrite writes rows first and counts elements", "",
       "fd = fopen('out.txt', 'w'); n = fwrite(fd, [1 2; 3 4], 'uint8'); fclose(fd); disp(n)",
       "         4\n", kOk, "\x01\x02\x03\x04"},
      {"fwrite wraps and truncates like the integer classes", "",
       "fd = fopen('out.txt', 'w'); fwrite(fd, [257 -1 2.9]); fwrite(fd, 258, 'int16;b'); "
       "fclose(fd);",
       "", kOk, "\x01\xff\x02\x01\x02"},
      {"fwrite to a descriptor nobody owns", "", "fwrite(77, 1)", "", kBadFileId},
      {"fwrite of a list", "", "fwrite(1, {1})", "", kWrongTypeBuiltin},
      {"sread reads little-endian", "", "fprintf('%d %d', sread('ab', 1, 'int16'), "
       "sread('ab', 1, 'int16;b'));", "25185 24930"},
      {"sread keeps complete rows only", "",
       "[x, n] = sread('abcde', [Inf 2]); fprintf('%d ', size(x), n);", "2 2 4 "},
      {"sread of bytes", "", "x = sread(uint8([1 0 0 0]), 1, 'int32'); disp(x)", "         1\n"},
      {"sread of wider integers", "", "sread(int16(1))", "", kWrongType},
      {"swrite and bwrite", "",
       "fprintf('%d ', double(swrite(258, 'uint16')), bwrite(258, 'uint16;b'), size(bwrite([])));",
       "2 1 1 2 0 0 "},
      {"swrite of a single", "", "fprintf('%d ', double(swrite(1, 'single')));", "0 0 128 63 "},
  });
}

// Here feof is true as soon as the last byte is read, unlike C, where a read must first fail. A
// refused seek answers -1 and leaves the position. In text mode an LF just after a CR is skipped
// even when a seek lands on it, so offset 2 of "a\r\nb" reads only 98. In the last row a rewind
// and a read come between the two writes, so the LF no longer joins the earlier CR and is written
// as a CR LF of its own.
TEST(DescriptorBuiltins, Positions) {
  RunFileCases({
      {"feof right after the last byte", "abc",
       "fd = fopen('in.txt'); fread(fd, 2); a = feof(fd); fread(fd, 1); fprintf('%d %d', a, "
       "feof(fd));",
       "0 1"},
      {"fseek from the end and ftell", "abcdef",
       "fd = fopen('in.txt'); fseek(fd, -2, 'eof'); fprintf('%d %s', ftell(fd), fread(fd, "
       "Inf, '*uchar'));",
       "4 ef"},
      {"fseek from the current position", "abcdef",
       "fd = fopen('in.txt'); fread(fd, 1); r = fseek(fd, 2, 'cof'); fprintf('%d %d', r, "
       "ftell(fd));",
       "0 3"},
      {"a seek before the start answers -1", "abc",
       "fd = fopen('in.txt'); fprintf('%d %d', fseek(fd, -1, 'bof'), ftell(fd));", "-1 0"},
      {"an unknown origin", "abc", "fd = fopen('in.txt'); fseek(fd, 0, 'x')", "",
       kUnknownOption},
      {"an empty origin", "abc", "fd = fopen('in.txt'); fseek(fd, 0, '')", "", kUnknownOption},
      {"frewind", "abc",
       "fd = fopen('in.txt'); fread(fd, 2); frewind(fd); disp(fread(fd, 1, '*uchar'))", "a\n"},
      {"ftell on a descriptor nobody owns", "", "ftell(77)", "", kBadFileId},
      {"fgetl with a maximum", "abcdef\n",
       "fd = fopen('in.txt'); fprintf('[%s]', fgetl(fd, 3), fgetl(fd));", "[abc][def]"},
      {"a seek in text mode between CR and LF", "a\r\nb",
       "fd = fopen('in.txt', 'rt'); fseek(fd, 2, 'bof'); fprintf('%d ', fread(fd, Inf));",
       "98 "},
      {"reads and writes alternate", "",
       "fd = fopen('out.txt', 'wt'); fprintf(fd, 'a\\r'); frewind(fd); x = fread(fd, 2);"
       "fprintf(fd, '\\nb'); fclose(fd); fprintf('%d ', x);",
       "97 10 ", kOk, "a\r\r\nb"},
  });
}

TEST(DescriptorBuiltins, ReadingToTheEndGrowsTheBlock) {
  // Much larger than the first block: the read runs out of room, puts the
  // file back and is repeated after growth; nothing is lost or read twice.
  std::string data(300000, '\0');
  double sum = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    // The term i / 251 shifts the pattern along, so it does not simply repeat every 256 bytes.
    data[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    // The cast matters because plain char may be signed, while fread gives bytes as 0 to 255.
    sum += static_cast<unsigned char>(data[i]);
  }
  FileRun run;
  run.dir.Write("in.txt", data);
  const test::OxeOutcome outcome = run.session.Run(
      "fd = fopen('in.txt'); x = fread(fd, Inf); y = fread(fd, 1);");
  EXPECT_EQ(outcome.status, kEndOfFile) << outcome.err;
  // A second text in the same session still sees x, although the first ended in an error on its
  // last read. The sum is at most 300000 * 255, exact in a double, and is cast to an integer
  // because to_string of a double would add decimals.
  const test::OxeOutcome sums = run.session.Run("fprintf('%d %d %d', size(x), sum(x));");
  EXPECT_EQ(sums.out, "300000 1 " + std::to_string(static_cast<int64_t>(sum)));
  // Text mode turns a CR LF into one character, so only an upper bound is checked for the length.
  const test::OxeOutcome text = run.session.Run(
      "fclose(fd); fd = fopen('in.txt', 'rt'); z = fread(fd, Inf, '*uint8'); fprintf('%s %d', "
      "class(z), length(z) <= 300000);");
  EXPECT_EQ(text.out, "uint8 1");
}

// A read to the end is sized from the bytes left in the file: when what it
// needs can never fit the host's largest block it is refused at once, the
// block not grown and the position kept; when it fits, the room is asked
// for whole.
TEST(DescriptorBuiltins, ReadingToTheEndIsSizedFromTheFile) {
  struct Case {
    const char* text;
    const char* out;
    int status;
    // An upper limit, not an exact count: how many steps the block takes to reach its size is left
    // open, while 0 demands that it did not grow at all.
    int growthsAtMost;
  };
  const Case cases[] = {
      // 2,000,000 bytes are 16 MB as doubles: more than a block of 8 MiB.
      {"fd = fopen('in.txt'); x = fread(fd, Inf)", "", kObjectTooLarge, 0},
      {"fd = fopen('in.txt'); try, x = fread(fd, Inf); catch, end; fprintf('%d ', ftell(fd), "
       "fread(fd, 3));",
       "0 0 1 2 ", kOk, 0},
      // Kept as bytes they fit.
      {"fd = fopen('in.txt'); x = fread(fd, Inf, '*uint8'); fprintf('%d %d', size(x));",
       "2000000 1", kOk, 3},
      // From a position near the end only the rest counts.
      {"fd = fopen('in.txt'); fseek(fd, -3, 'eof'); fprintf('%d ', fread(fd, Inf));", "125 126 127 ",
       kOk, 0},
      {"fd = fopen('in.txt'); fseek(fd, 0, 'eof'); fread(fd, Inf)", "", kEndOfFile, 0},
  };
  std::string data(2000000, '\0');
  // Byte i holds i mod 256. As 2000000 is 7812 * 256 + 128, the last byte is 127, which gives the
  // 125 126 127 expected from three bytes before the end.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i & 0xff);
  for (const Case& c : cases) {
    FileRun run;
    run.engine.setLargestBlock(8 << 20);
    run.dir.Write("in.txt", data);
    // Taken after the setup, which already runs code in the engine, so only growth caused by the
    // text is counted.
    const int before = run.engine.growths();
    const test::OxeOutcome outcome = run.session.Run(c.text);
    EXPECT_EQ(outcome.status, c.status) << c.text << "\n" << outcome.err;
    EXPECT_EQ(outcome.out, c.out) << c.text;
    EXPECT_LE(run.engine.growths() - before, c.growthsAtMost) << c.text;
  }
}

// A file longer than a 32-bit position can tell (a sparse one, made at
// once): the bytes up to that limit are the least a read to its end finds,
// more than any value holds from the start, more than the host's largest
// block from further on. Each read is refused at once, the block not grown,
// the position kept.
TEST(DescriptorBuiltins, ReadingToTheEndOfAFileBeyondTwoGigabytesIsRefusedAtOnce) {
  const struct {
    const char* text;
    const char* after;  // the position afterwards, and a read from there
  } cases[] = {
      {"fd = fopen('big.bin'); x = fread(fd, Inf)", "0 3"},
      {"fd = fopen('big.bin'); x = fread(fd, Inf, '*uint8')", "0 3"},
      {"fd = fopen('big.bin'); fseek(fd, 2000000000, 'bof'); x = fread(fd, Inf, '*uint8')", "2000000000 3"},
  };
  // 2^31 is one more than a signed 32-bit number can hold. 2^32 + 5 would look like a file of 5
  // bytes if its length were cut to 32 bits, and the read would then wrongly succeed. The literals
  // are int64_t because the shifts would overflow an int.
  for (const int64_t length : {int64_t{1} << 31, (int64_t{1} << 32) + 5}) {
    for (const auto& c : cases) {
      FileRun run;
      // 64 MiB is 67108864 bytes. From position 2000000000 to the 32-bit limit of 2147483647 there
      // are 147483647 bytes, still more than that, so the third text is refused even as uint8.
      run.engine.setLargestBlock(64 << 20);
      // The empty file must come first, since resize_file changes an existing file and does not
      // create one.
      run.dir.Write("big.bin", "");
      std::filesystem::resize_file(run.dir.File("big.bin"), static_cast<uintmax_t>(length));
      const int before = run.engine.growths();
      const test::OxeOutcome outcome = run.session.Run(c.text);
      EXPECT_EQ(outcome.status, kObjectTooLarge) << c.text << " of " << length << "\n" << outcome.err;
      EXPECT_EQ(run.engine.growths(), before) << c.text;
      // Uses the fd left by the refused text. ftell stands before fread, so it reports the
      // position before those three bytes are read.
      const test::OxeOutcome after = run.session.Run("fprintf('%d %d', ftell(fd), numel(fread(fd, 3)));");
      EXPECT_EQ(after.out, c.after) << c.text;
    }
  }
}

// Each row of the settings holds a target descriptor and its copy flag, so at the start 1 and 2
// lead to themselves without a copy. With the copy flag set, descriptor 1 still receives its own
// text, which is why the listing is found in out.
TEST(DescriptorBuiltins, Redirection) {
  RunFileCases({
      {"the settings at the start", "", "disp(redirect)", "         1         0\n         2         0\n"},
      {"a listing with the copy flag", "", "redirect(1, 2, true); redirect(1)",
       "stdout (fd=1) -> fd=2 copy\n"},
      {"only 1 and 2 are redirected", "", "redirect(3, 1)", "", kBadFileId},
  });
  FileRun run;
  // With 2 already leading to 1, sending 1 to 2 would close a circle. The second call is refused
  // with an error the program can catch, and both its identifier and its message are checked.
  const test::OxeOutcome loop = run.session.Run(
      "redirect(2, 1); try, redirect(1, 2); catch e, disp(e.identifier); disp(e.message); end");
  EXPECT_EQ(loop.out, "OXE:redirectLoop\nstdout <-> stderr redirection loop\n") << loop.err;
}

}  // namespace
}  // namespace oxe
