// Library sources that declare a character set on their first lines are
// converted to UTF-8 before they compile, once the "+convertcharset" hook is
// registered; an unknown set is reported.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/extensions/extensions.h"
#include "engine/status.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"
#include "textio/charsets.h"

namespace oxe {
namespace {

struct SourceCharsetCase {
  std::string source;  // the library "words"
  std::string out;
  int status = kOk;
};

TEST(SourceCharsets, DeclaredSetsAreConvertedBeforeCompiling) {
  for (const SourceCharsetCase& c : std::vector<SourceCharsetCase>{
           {"% charset=iso-8859-1\nfunction y = word()\ny = 'caf\xE9 \x80';\n",
            "99 97 102 233 32 8364 "},
           {"% words\n// charset=macintosh\nfunction y = word()\ny = '\x8E';\n", "233 "},
           {"% charset=utf-8\nfunction y = word()\ny = 'caf\xC3\xA9';\n", "99 97 102 233 "},
           {"function y = word()\ny = 'caf\xC3\xA9';\n", "99 97 102 233 "},
           {"% charset=koi8-r\nfunction y = word()\ny = 'x';\n", "", kCharsetUnknown},
       }) {
    test::TestEngine engine;
    test::OxeSession session(engine);
    ExtFunctionRecord table[2] = {};
    table[0].function = AsExtFn(&ConvertCharsetHook);
    std::strncpy(table[0].name, "+convertcharset", sizeof table[0].name - 1);
    ASSERT_EQ(engine.Run([&](InterpContext* x) { return AddExtensionTable(x, table, false); }),
              kOk);
    engine.addLibrarySource("words", c.source);
    const test::OxeOutcome run = session.Run("use words\nfprintf('%d ', double(word()))");
    EXPECT_EQ(run.status, c.status) << c.source << "\n" << run.err;
    EXPECT_EQ(run.out, c.out) << c.source;
  }
}

}  // namespace
}  // namespace oxe
