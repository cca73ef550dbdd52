// Files embedded in the application: efopen and the descriptor builtins over
// a stand-in of the framework's records (instance 1 current), which moves the
// records at every look-up as the framework's memory may.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/extensions/extensions.h"
#include "engine/status.h"
#include "support/app_records.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"
#include "textio/embedded_files.h"

namespace oxe {
namespace {

using test::FileRecord;
using test::HeaderRecord;
using test::Joined;
using test::Words;

// The application of most cases: instance 1 with its files, instance 2 with
// one of its own.
Words Application() {
  // The order is part of the data, because a file belongs to the instance whose header comes
  // before it. That is why other.txt, after the second header, cannot be opened while instance 1
  // is current. The record of kind 7 gives its own length of three words, and the search has to
  // step over it to reach the files behind it.
  return Joined({HeaderRecord(1),
                 FileRecord("crlf.txt", "a\r\nb"),
                 FileRecord("lines.txt", "one\r\ntwo\rthree\nfour"),
                 FileRecord("nums.txt", "1 2 3\n4 5\n"),
                 FileRecord("empty.txt", ""),
                 {7, 3, 0},  // a record of another kind
                 FileRecord("abc.b64", "YWJj"),
                 FileRecord("a.b64", "YQ=="),
                 FileRecord("abcd.b64", "YWJj\r\nZA==\r\n"),
                 FileRecord("ab-short.b64", "YWI"),
                 FileRecord("a-short.b64", "YW"),
                 FileRecord("pad.txt", "x"),
                 HeaderRecord(2),
                 FileRecord("other.txt", "from instance 2")});
}

// One engine with the library's table in front and the stand-in's call
// record as the default cookie; the process-wide table is fresh.
struct EmbeddedRun {
  // The arguments let a test bring its own records or make another instance current. The records
  // are moved in, so each run owns a copy that the test may change without touching other runs.
  explicit EmbeddedRun(Words words = Application(), int32_t current = 1)
      : records(std::move(words), current), session(engine) {
    // The table of open files belongs to the process and not to the engine. A descriptor left by
    // an earlier test would take a slot and upset the cases that count to 32 or expect the first
    // slot.
    ResetEmbeddedFiles();
    // An EXPECT is used because the fatal ASSERT forms return from the function, which a
    // constructor does not allow. A failed set-up is therefore reported and the case still runs
    // on.
    EXPECT_EQ(engine.Run([this](InterpContext* c) {
                SetHookCookie(c, records.call());
                return AddExtensionTable(c, test::kEmbeddedFilesTable, true);
              }),
              kOk);
  }
  // Runs before the members are destroyed, so the table is emptied while the records and the
  // engine still exist.
  ~EmbeddedRun() { ResetEmbeddedFiles(); }
  // The order of the members matters. The session is built on the engine, and the engine holds a
  // cookie taken from the records, so the records are built first and destroyed last.
  test::StandInAppRecords records;
  test::TestEngine engine;
  test::OxeSession session;
};

struct EmbeddedCase {
  const char* what;
  const char* text;
  // Compared even when the run fails: a script that prints "10 1" and then reads past the end must
  // show both that text and the error status.
  const char* out;
  // Left out of a row that is expected to succeed.
  int status = kOk;
};

// Runs each row in a new engine with an empty descriptor table, so rows may be reordered or added
// freely. A failed check is reported under the row's description and the remaining rows still run.
void RunEmbeddedCases(const std::vector<EmbeddedCase>& cases) {
  for (const EmbeddedCase& c : cases) {
    SCOPED_TRACE(c.what);
    EmbeddedRun run;
    const test::OxeOutcome outcome = run.session.Run(c.text);
    EXPECT_EQ(outcome.status, c.status) << c.text << "\n" << outcome.err;
    EXPECT_EQ(outcome.out, c.out) << c.text;
  }
}

// A name must match in full and in case, within the current instance. The name with a NUL gets
// kBadArg and not kFileNotFound: a comparison that stopped at the NUL would take it for crlf.txt.
// Encoding names are just as exact, so 'Base64' is an unknown option.
TEST(EmbeddedFiles, OpensByExactName) {
  RunEmbeddedCases({
      {"a descriptor from the library's block", "fd = efopen('crlf.txt'); fprintf('%d', fd >= 1024);",
       "1"},
      {"an unknown name", "efopen('data.txt')", "", kFileNotFound},
      {"the name in another case", "efopen('CRLF.txt')", "", kFileNotFound},
      {"a prefix of a name", "efopen('crlf')", "", kFileNotFound},
      {"the file of another instance", "efopen('other.txt')", "", kFileNotFound},
      {"an empty name", "efopen('')", "", kFileNotFound},
      {"an unknown encoding", "efopen('crlf.txt', 'utf8')", "", kUnknownOption},
      {"encodings are exact", "efopen('abc.b64', 'Base64')", "", kUnknownOption},
      {"a name that is no string", "efopen(5)", "", kWrongTypeBuiltin},
      {"a name holding a NUL", "efopen(['crlf.txt' 0])", "", kBadArg},
      {"text named as the encoding", "fd = efopen('crlf.txt', 'text'); fprintf('%d ', fread(fd, 9));",
       "97 10 98 "},
  });
}

// crlf.txt stores four bytes and reads as three: 97 10 98. When a read ends on the CR, the LF is
// delivered at once and the stored LF has to be skipped by the next read, or it would count as an
// empty line. A read that finds fewer bytes than asked returns what there is; kEndOfFile comes
// when a read starts at the end. In the fscanf case the format is used again for each value, hence
// "| 4| 5".
TEST(EmbeddedFiles, ReadsTextWithLineEndsAsLf) {
  RunEmbeddedCases({
      {"CR LF becomes one LF", "fd = efopen('crlf.txt'); [x, n] = fread(fd, 10); fprintf('%d ', x, n);",
       "97 10 98 3 "},
      {"a CR LF pair split between two reads",
       "fd = efopen('crlf.txt'); fprintf('%d ', fread(fd, 2)); fprintf('| %d', fread(fd, 10));",
       "97 10 | 98"},
      {"lines read a byte at a time",
       "fd = efopen('crlf.txt'); a = fgetl(fd); b = fgetl(fd); fprintf('[%s][%s]', a, b);", "[a][b]"},
      {"CR LF, CR and LF end lines alike",
       "fd = efopen('lines.txt'); while ~feof(fd), fprintf('[%s]', fgetl(fd)); end",
       "[one][two][three][four]"},
      {"fgets keeps the line end", "fd = efopen('crlf.txt'); fprintf('%d ', double(fgets(fd)));",
       "97 10 "},
      {"formatted input, a line at a time",
       "fd = efopen('nums.txt'); fprintf('%d ', fscanf(fd, '%d')); fprintf('| %d', fscanf(fd, '%d'));",
       "1 2 3 | 4| 5"},
      {"an empty file is at its end at once", "fd = efopen('empty.txt'); fprintf('%d', feof(fd));", "1"},
      {"feof after the last byte",
       "fd = efopen('crlf.txt'); fread(fd, 2); e1 = feof(fd); fread(fd, 9); fprintf('%d%d', e1, feof(fd));",
       "01"},
      {"reading past the end", "fd = efopen('crlf.txt'); fread(fd, 9); fread(fd, 9)", "", kEndOfFile},
  });
}

// Places count stored bytes. In lines.txt "one" and its CR LF take 5, so a seek to 5 lands on
// "two", and the whole file has 19. After four characters the place is 4, just behind the CR, with
// the LF still to be skipped, so 15 bytes are left. A seek to 2 in crlf.txt lands on an LF that
// follows a CR, and the next read passes over it. A place past the end is kept as it is, with feof
// true, and the failure waits for the read.
TEST(EmbeddedFiles, SeeksAndTellsInText) {
  RunEmbeddedCases({
      {"tell counts stored bytes",
       "fd = efopen('crlf.txt'); fread(fd, 3); fprintf('%d', ftell(fd));", "4"},
      {"seek from the start",
       "fd = efopen('lines.txt'); fseek(fd, 5); fprintf('%s', fgetl(fd));", "two"},
      {"a seek below the start goes to the start",
       "fd = efopen('pad.txt'); fseek(fd, -4); fprintf('%d', ftell(fd));", "0"},
      {"seek from the current place",
       "fd = efopen('lines.txt'); fread(fd, 1); fseek(fd, 4, 'cof'); fprintf('%s', fgetl(fd));", "two"},
      {"seek from the end",
       "fd = efopen('lines.txt'); fseek(fd, -4, 'eof'); fprintf('%s %d', fgetl(fd), ftell(fd));",
       "four 19"},
      {"between CR and LF the LF belongs to the CR",
       "fd = efopen('crlf.txt'); fseek(fd, 2); fprintf('%d ', fread(fd, 9));", "98 "},
      {"past the end is allowed; reading there is not",
       "fd = efopen('pad.txt'); fseek(fd, 10); fprintf('%d %d', ftell(fd), feof(fd)); fread(fd, 1)",
       "10 1", kEndOfFile},
      {"frewind", "fd = efopen('crlf.txt'); fread(fd, 9); frewind(fd); fprintf('%s', fgetl(fd));", "a"},
      {"bytes available, from tell and seeks",
       "fd = efopen('lines.txt'); fread(fd, 4); fprintf('%d %d', fionread(fd), ftell(fd));", "15 4"},
      {"flush and clear answer nothing", "fd = efopen('pad.txt'); fflush(fd); clc(fd); disp(fgetl(fd));",
       "x\n"},
  });
}

// Four characters make up to three bytes, so a short read leaves decoded bytes waiting, and feof
// has to count them: after one of three bytes it is still 0. Line ends between groups are skipped.
// The line end after the padded group of abcd.b64 is not data either, so feof is already true
// after the fourth byte.
TEST(EmbeddedFiles, DecodesBase64) {
  RunEmbeddedCases({
      {"three bytes", "fd = efopen('abc.b64', 'base64'); fprintf('%d ', fread(fd, 10));", "97 98 99 "},
      {"then the end", "fd = efopen('abc.b64', 'base64'); fread(fd, 10); fread(fd, 1)", "",
       kEndOfFile},
      {"a group padded to one byte", "fd = efopen('a.b64', 'base64'); fprintf('%d ', fread(fd, 10));",
       "97 "},
      {"groups across line ends",
       "fd = efopen('abcd.b64', 'base64'); fprintf('%d ', fread(fd, 10));", "97 98 99 100 "},
      {"a byte at a time",
       "fd = efopen('abcd.b64', 'base64'); for k = 1:4, fprintf('%d ', fread(fd, 1)); end",
       "97 98 99 100 "},
      {"a last group without its pad still gives its bytes",
       "fd = efopen('ab-short.b64', 'base64'); fprintf('%d ', fread(fd, 10));", "97 98 "},
      {"two characters give one byte",
       "fd = efopen('a-short.b64', 'base64'); fprintf('%d ', fread(fd, 10));", "97 "},
      {"bytes still in the group are not the end",
       "fd = efopen('abc.b64', 'base64'); fread(fd, 1); e1 = feof(fd); fread(fd, 2); "
       "fprintf('%d%d', e1, feof(fd));",
       "01"},
      {"after a padded group nothing follows",
       "fd = efopen('abcd.b64', 'base64'); fread(fd, 4); fprintf('%d', feof(fd));", "1"},
  });
}

// Places count decoded bytes, and the rules differ from text. A seek past the end fails with
// kEndOfFile where text allows it, a negative move from the current place leaves the place
// unchanged, and clc is refused. From the end, -3 of four bytes gives place 1 and reads 98 99 100,
// and a result below zero becomes 0. In the 'cof' case one byte read plus a move of 2 gives place
// 3, and reading the last byte makes ftell 4.
TEST(EmbeddedFiles, SeeksAndTellsInBase64) {
  RunEmbeddedCases({
      {"tell counts decoded bytes",
       "fd = efopen('abc.b64', 'base64'); fread(fd, 2); fprintf('%d', ftell(fd));", "2"},
      {"seek to the end and tell",
       "fd = efopen('abc.b64', 'base64'); fread(fd, 2); fseek(fd, 0, 'eof'); fprintf('%d', ftell(fd));",
       "3"},
      {"seek from the start",
       "fd = efopen('abc.b64', 'base64'); fseek(fd, 1); fprintf('%d ', fread(fd, 2));", "98 99 "},
      {"a seek back starts again from the first group",
       "fd = efopen('abcd.b64', 'base64'); fread(fd, 4); fseek(fd, 3); fprintf('%d ', fread(fd, 9));",
       "100 "},
      {"seek from the current place",
       "fd = efopen('abcd.b64', 'base64'); fread(fd, 1); fseek(fd, 2, 'cof'); fprintf('%d %d', "
       "fread(fd, 1), ftell(fd));",
       "100 4"},
      {"no backward move from the current place",
       "fd = efopen('abc.b64', 'base64'); fread(fd, 2); fseek(fd, -1, 'cof'); fprintf('%d', fread(fd, 1));",
       "99"},
      {"seek from the end",
       "fd = efopen('abcd.b64', 'base64'); fseek(fd, -3, 'eof'); fprintf('%d ', fread(fd, 9));",
       "98 99 100 "},
      {"a seek past the end reaches the end and says so",
       "fd = efopen('abc.b64', 'base64'); fseek(fd, 5)", "", kEndOfFile},
      {"a seek from the end before the start goes to the start",
       "fd = efopen('abc.b64', 'base64'); fread(fd, 2); fseek(fd, -9, 'eof'); fprintf('%d %d', ftell(fd), "
       "fread(fd, 1));",
       "0 97"},
      {"bytes available", "fd = efopen('abcd.b64', 'base64'); fread(fd, 1); fprintf('%d', fionread(fd));",
       "3"},
      {"frewind", "fd = efopen('abc.b64', 'base64'); fread(fd, 3); frewind(fd); fprintf('%d', fread(fd, 1));",
       "97"},
      {"clear is refused", "fd = efopen('abc.b64', 'base64'); clc(fd)", "", kIllegal},
  });
}

// Writing to a number of the block gives kReadWriteError whether it is open or closed, while
// reading or closing a closed one gives kBadFileId. There are 32 slots with consecutive numbers,
// so f(32) - f(1) is 31 and a 33rd file is refused. The lowest free slot is taken first: closing
// the seventh file gives its number to the next one, and after fclose('all') the first number
// comes back. A slot used again must not keep the old file's encoding, place or decoded bytes.
TEST(EmbeddedFiles, RefusesWritingAndCloses) {
  RunEmbeddedCases({
      {"fprintf", "fd = efopen('crlf.txt'); fprintf(fd, 'x')", "", kReadWriteError},
      {"fwrite", "fd = efopen('crlf.txt'); fwrite(fd, 'x')", "", kReadWriteError},
      {"a closed descriptor of the block", "fd = efopen('crlf.txt'); fclose(fd); fprintf(fd, 'x')", "",
       kReadWriteError},
      {"close once", "fd = efopen('crlf.txt'); fclose(fd); disp('closed')", "closed\n"},
      {"close twice", "fd = efopen('crlf.txt'); fclose(fd); fclose(fd)", "", kBadFileId},
      {"reading a closed descriptor", "fd = efopen('crlf.txt'); fclose(fd); fread(fd, 1)", "",
       kBadFileId},
      {"before the first efopen the block is nobody's", "fclose(1024)", "", kBadFileId},
      {"a number past the 32 slots", "fd = efopen('crlf.txt'); fclose(fd + 32)", "", kBadFileId},
      {"a freed slot serves the next file from its first byte",
       "fd = efopen('abc.b64', 'base64'); fread(fd, 1); fclose(fd); g = efopen('abcd.b64', 'base64'); "
       "fprintf('%d: %s', g == fd, char(fread(fd, 9)'));",
       "1: abcd"},
      {"32 files at once, and no more",
       "for k = 1:32, f(k) = efopen('pad.txt'); end; fprintf('%d ', f(32) - f(1)); efopen('pad.txt')",
       "31 ", 305},
      {"closing one makes room",
       "for k = 1:32, f(k) = efopen('pad.txt'); end; fclose(f(7)); g = efopen('crlf.txt'); "
       "fprintf('%d %s', g == f(7), fgetl(g));",
       "1 a"},
      {"closing all",
       "for k = 1:32, f(k) = efopen('pad.txt'); end; fclose('all'); g = efopen('crlf.txt'); "
       "fprintf('%d', g == f(1));",
       "1"},
      {"files open at once read apart",
       "a = efopen('crlf.txt'); b = efopen('abc.b64', 'base64'); x = fgetl(a); y = fread(b, 2); "
       "z = fgetl(a); fprintf('%s %s %s', x, char(y'), z);",
       "a ab b"},
  });
}

// Cases whose records change between two runs of text in one engine.
TEST(EmbeddedFiles, FindsItsRecordWhereverItMoved) {
  // One run serves both texts, so the variables fd and a are still there after the records have
  // changed.
  EmbeddedRun run;
  ASSERT_EQ(run.session.Run("fd = efopen('lines.txt'); a = fgetl(fd);").status, kOk);
  // Another instance's records now lie in front: every index shifts.
  Words& words = run.records.words();
  // The new front holds a file of the same name under instance 9. A look-up by name alone, or by
  // the old index, would therefore read "not these".
  const Words front = Joined({HeaderRecord(9), FileRecord("lines.txt", "not these")});
  // Inserting shifts the words and may reallocate the vector, so a pointer or index kept from the
  // first read would no longer lead to the file.
  words.insert(words.begin(), front.begin(), front.end());
  const test::OxeOutcome outcome = run.session.Run("fprintf('%s %s', a, fgetl(fd));");
  EXPECT_EQ(outcome.status, kOk) << outcome.err;
  EXPECT_EQ(outcome.out, "one two");
  // More than two look-ups show that the record is searched for again after the opening and not
  // remembered by address.
  EXPECT_GT(run.records.lookUps(), 2);
}

TEST(EmbeddedFiles, KeepsTheInstanceThatOpenedIt) {
  // Both instances own a file of the same name, so the text that comes back tells which instance a
  // descriptor reads from.
  EmbeddedRun run(Joined({HeaderRecord(1), FileRecord("f.txt", "first\nmore"), HeaderRecord(2),
                          FileRecord("f.txt", "second\nother")}));
  ASSERT_EQ(run.session.Run("fd = efopen('f.txt');").status, kOk);
  // The change affects names opened from now on. fd stays with instance 1 and goes on to "more"
  // even after g has read from instance 2.
  run.records.setCurrent(2);
  const test::OxeOutcome outcome =
      run.session.Run("g = efopen('f.txt'); fprintf('%s %s %s', fgetl(fd), fgetl(g), fgetl(fd));");
  EXPECT_EQ(outcome.status, kOk) << outcome.err;
  EXPECT_EQ(outcome.out, "first second more");
}

TEST(EmbeddedFiles, AnswersWhenItsRecordIsGone) {
  {
    SCOPED_TRACE("the instance that opened the file is gone");
    EmbeddedRun run(Joined({HeaderRecord(1), FileRecord("f.txt", "abc")}));
    ASSERT_EQ(run.session.Run("fd = efopen('f.txt');").status, kOk);
    // The header comes first in the stream, and its third word is the instance number. The file
    // record itself is untouched, but instance 1 no longer exists, which has its own status.
    run.records.words()[2] = 5;  // the header now names instance 5
    EXPECT_EQ(run.session.Run("fread(fd, 1)").status, kNonexistentInstance);
  }
  {
    SCOPED_TRACE("the record no longer holds the file");
    EmbeddedRun run(Joined({HeaderRecord(1), FileRecord("f.txt", "abc")}));
    ASSERT_EQ(run.session.Run("fd = efopen('f.txt');").status, kOk);
    Words& words = run.records.words();
    // The three bytes of data fit in the last word, so the header is still found but the record
    // now claims more words than there are.
    words.resize(words.size() - 1);  // the data's word is cut off the stream
    EXPECT_EQ(run.session.Run("fread(fd, 1)").status, kReadWriteError);
    // Moving to the start and asking for the place still work, although the data can no longer be
    // read.
    EXPECT_EQ(run.session.Run("fseek(fd, 0); fprintf('%d', ftell(fd));").out, "0");
  }
  {
    SCOPED_TRACE("another record took its place");
    EmbeddedRun run(Joined({HeaderRecord(1), FileRecord("f.txt", "abc")}));
    ASSERT_EQ(run.session.Run("fd = efopen('f.txt', 'base64');").status, kOk);
    // The name and the instance are the same but the data is 8 bytes instead of 3. A matching name
    // is not enough, and going on would mix the place in the old file with new content.
    const Words replaced = Joined({HeaderRecord(1), FileRecord("f.txt", "abcdefgh")});
    run.records.words() = replaced;
    EXPECT_EQ(run.session.Run("fread(fd, 1)").status, kReadWriteError);
  }
}

TEST(EmbeddedFiles, NeedsTheCurrentInstance) {
  // The records have headers for instances 1 and 2, so instance 3 has none. That is reported as
  // kBadContext and not as a missing file, although crlf.txt exists under instance 1.
  EmbeddedRun run(Application(), 3);
  EXPECT_EQ(run.session.Run("efopen('crlf.txt')").status, kBadContext);
}

// Records are outside data: those that do not hold together are passed
// over, whatever their words say.
TEST(EmbeddedFiles, PassesOverMalformedRecords) {
  // In these short records word 1 is the size of the record in words, word 2 the length of the
  // name, word 3 the name, word 4 the length of the data and word 5 the data. Each damaged record
  // below has one length changed, except the last, which is cut short.
  const Words good = FileRecord("ok", "fine");
  Words negativeName = FileRecord("x", "1");
  negativeName[2] = -8;
  Words nameBeyondRecord = FileRecord("x", "1");
  nameBeyondRecord[2] = 400;
  Words dataBeyondRecord = FileRecord("x", "1");
  dataBeyondRecord[4] = 4000;
  Words negativeData = FileRecord("x", "1");
  negativeData[4] = -1;
  // The record gives its size correctly as three words, so it ends right behind the length of the
  // name and has no room for the name or the data.
  Words tooShort = {kEmbeddedFileRecordKind, 3, 1};
  // Word 1 is still right in each of these, so the search can step over the bad record and must
  // then find the good one behind it. The try block keeps the failed efopen('x') from ending the
  // script before that.
  for (const Words& bad : {negativeName, nameBeyondRecord, dataBeyondRecord, negativeData, tooShort}) {
    EmbeddedRun run(Joined({HeaderRecord(1), bad, good}));
    const test::OxeOutcome outcome =
        run.session.Run("try, efopen('x'), catch e, disp(e.message); end; fd = efopen('ok'); "
                        "fprintf('%s', fgetl(fd));");
    EXPECT_EQ(outcome.status, kOk) << outcome.err;
    EXPECT_NE(outcome.out.find("fine"), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.out.find("1\n"), std::string::npos) << outcome.out;
  }
  // A last record whose size runs past the end of the records.
  Words overlong = FileRecord("x", "1");
  // Here the size itself is wrong, so there is no next record to step to. The search has to stop
  // at the end of the words and report the file as not found.
  overlong[1] = 1000;
  EmbeddedRun run(Joined({HeaderRecord(1), overlong}));
  EXPECT_EQ(run.session.Run("efopen('x')").status, kFileNotFound);
}

}  // namespace
}  // namespace oxe
