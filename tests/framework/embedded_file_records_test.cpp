// Files embedded in an application, read by its handlers through the
// framework's main table: found among the running instance's own records,
// served as text, and refused where no instance runs.
#include <cstring>
#include <string>

#include "engine/status.h"
#include "tests/framework/app_fixture.h"
#include "textio/embedded_files.h"

namespace oxe {
namespace {

using test::AppFramework;
using test::Code;
using test::Payload;
using test::RecordStream;
using test::RecordWords;
using test::TextPartWords;

// The name as a text part, then the data's length and its bytes.
int32_t EmbeddedFile(RecordStream& s, const std::string& name, const std::string& data) {
  RecordWords bytes(1 + (data.size() + 3) / 4, 0);
  bytes[0] = static_cast<int32_t>(data.size());
  if (!data.empty()) std::memcpy(&bytes[1], data.data(), data.size());
  return s.Record(kRecordEmbeddedFile, {TextPartWords(name), bytes});
}

TEST(EmbeddedFileRecords, HandlersReadTheirInstancesFiles) {
  const struct {
    const char* what;
    const char* code;
    const char* out;
    int status;
  } cases[] = {
      {"lines of a text file", "fprintf('[%s]', fgetl(efopen('notes.txt')))", "[one]", kOk},
      {"the whole file, line ends as LF", "fprintf('%d ', fread(efopen('notes.txt'), 20))",
       "111 110 101 10 116 119 111 ", kOk},
      {"base64 decoded on the fly", "fprintf('%s', char(fread(efopen('abc.b64', 'base64'), 9)'))", "abc", kOk},
      {"another instance's file is not found", "efopen('theirs.txt')", "", kFileNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetEmbeddedFiles();
    AppFramework app;
    const int32_t id = app.AddInstance();
    const int32_t other = app.AddInstance();
    RecordStream s;
    s.Header(id, "files");
    EmbeddedFile(s, "notes.txt", "one\r\ntwo");
    EmbeddedFile(s, "abc.b64", "YWJj");
    const int32_t draw = Payload(s, s.Handler(kRecordDraw, {}, {}, Code(app, c.code, 0)));
    s.Header(other, "other");
    EmbeddedFile(s, "theirs.txt", "x");
    app.Place(s);
    EXPECT_EQ(test::RunOn(app, id, draw), c.status) << app.fw().err();
    EXPECT_EQ(app.fw().out(), c.out);
  }
  ResetEmbeddedFiles();
}

TEST(EmbeddedFileRecords, NoFileWithoutARunningInstance) {
  ResetEmbeddedFiles();
  test::TestFramework fw;
  EXPECT_EQ(fw.Eval("efopen('notes.txt')"), kBadContext);
  // Writing to the standard descriptors still reaches the host.
  EXPECT_EQ(fw.Eval("fprintf('still here')"), kOk);
  EXPECT_EQ(fw.out(), "still here");
  ResetEmbeddedFiles();
}

}  // namespace
}  // namespace oxe
