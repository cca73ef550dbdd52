// The engine's message table: its invariants (codes, identifiers,
// placeholders), the rows the rest of the system relies on, look-up by code
// (short and detailed) and by identifier, the order of several tables, and
// what codes mean while no table is registered.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/extensions/extensions.h"
#include "engine/errors/messages.h"
#include "engine/status.h"
#include "support/test_host.h"

namespace oxe {
namespace {

std::vector<ErrMsgRecord> Records() {
  std::vector<ErrMsgRecord> records;
  for (const ErrMsgRecord* r = EngineMessageTable(); r->message != nullptr; ++r) records.push_back(*r);
  return records;
}

// The letters that may follow '%' in a template: variable, function name,
// field, integer, character, string, quoted string, error code.
bool IsPlaceholderLetter(char c) { return c != '\0' && std::strchr("vnficsSe", c) != nullptr; }

int PlaceholderCount(const char* message) {
  int count = 0;
  for (const char* p = message; *p != '\0'; ++p)
    if (*p == '%') ++count;
  return count;
}

TEST(EngineMessageTable, EndsWithATerminatorAfterItsRecords) {
  const std::vector<ErrMsgRecord> records = Records();
  EXPECT_EQ(static_cast<int>(records.size()), kEngineMessageCount);
  EXPECT_EQ(EngineMessageTable()[records.size()].identifier, nullptr);
}

TEST(EngineMessageTable, CodesAreTheEnginesAndEachHasOneShortMessage) {
  // The short messages come first, one per code; the detailed templates
  // follow, each for a code at most once before it, and a code without a
  // short message (40) has a template alone.
  std::set<int> shortCodes;
  std::map<int, int> records;
  bool inTemplates = false;
  for (const ErrMsgRecord& r : Records()) {
    SCOPED_TRACE(r.code);
    EXPECT_GT(r.code, 0);
    EXPECT_LT(r.code, 10000);  // host tables own the codes from 10000 on
    ++records[r.code];
    const bool isTemplate = PlaceholderCount(r.message) > 0 || shortCodes.count(r.code) > 0;
    if (isTemplate) inTemplates = true;
    else EXPECT_TRUE(shortCodes.insert(r.code).second);
    if (inTemplates && !isTemplate) {
      EXPECT_EQ(r.code, 40) << "a short message among the templates";
    }
  }
  EXPECT_EQ(records[120], 3);  // the short message and two templates
  for (const auto& [code, count] : records) {
    if (code != 120) {
      EXPECT_LE(count, 2) << code;
    }
  }
  // Every status the engine answers while memory runs out has its message.
  for (int code = 1; code <= 6; ++code) EXPECT_EQ(shortCodes.count(code), 1u) << code;
}

TEST(EngineMessageTable, IdentifiersAreOxeFollowedByOneWord) {
  for (const ErrMsgRecord& r : Records()) {
    SCOPED_TRACE(r.code);
    const std::string id = r.identifier;
    ASSERT_EQ(id.rfind("OXE:", 0), 0u) << id;
    const std::string word = id.substr(4);
    ASSERT_FALSE(word.empty()) << id;
    EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(word.front()))) << id;
    for (char c : word) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << id;
    // Identifiers are what error('OXE:...') is called with: they must read as
    // identifiers there (at most 66 characters).
    EXPECT_LE(id.size(), 66u) << id;
  }
}

TEST(EngineMessageTable, MessagesAreTrimmedAndTheirPlaceholdersWellFormed) {
  for (const ErrMsgRecord& r : Records()) {
    SCOPED_TRACE(r.code);
    const std::string message = r.message;
    ASSERT_FALSE(message.empty());
    EXPECT_FALSE(std::isspace(static_cast<unsigned char>(message.front()))) << message;
    EXPECT_FALSE(std::isspace(static_cast<unsigned char>(message.back()))) << message;
    // Every '%' starts a placeholder of a known letter, preceded by a space or
    // an opening parenthesis and followed by the end, a space or ')'.
    for (size_t k = 0; k < message.size(); ++k) {
      if (message[k] != '%') continue;
      ASSERT_LT(k + 1, message.size()) << message;
      EXPECT_TRUE(IsPlaceholderLetter(message[k + 1])) << message;
      EXPECT_TRUE(k > 0 && (message[k - 1] == ' ' || message[k - 1] == '(')) << message;
      EXPECT_TRUE(k + 2 == message.size() || message[k + 2] == ' ' || message[k + 2] == ')')
          << message;
    }
  }
}

TEST(EngineMessageTable, TheRowsOtherPartsOfTheSystemShow) {
  // Texts users meet first and that tests, hosts and the error builtins rely on.
  const ErrMsgRecord rows[] = {
      {kStackOverflow, "OXE:stackOverflow", "Stack overflow"},
      {kDataOverflow, "OXE:dataOverflow", "Data stack overflow"},
      {kVarOverflow, "OXE:varOverflow", "Variable overflow"},
      {kCodeOverflow, "OXE:codeOverflow", "Code overflow"},
      {kUserError, "OXE:user", "User error"},
      {kIllegal, "OXE:illegal", "Illegal error"},
      {21, "OXE:badSize", "Bad size"},
      {35, "OXE:wrongVarType", "Wrong variable type"},
      {45, "OXE:wrongType", "Wrong type"},
      {kUndefinedVariable, "OXE:undefVar", "Undefined variable"},
      {kUndefinedInputArgument, "OXE:undefArgin", "Undefined input argument"},
      {kTooManyArgin, "OXE:tooManyArgin", "Too many input arguments"},
      {kTooManyArgout, "OXE:tooManyArgout", "Too many output arguments"},
      {kTooFewArgin, "OXE:tooFewArgin", "Too few input arguments"},
      {kUnknownNamedArg, "OXE:unknownNamedArg", "Unknown named argument"},
      {kNotSupported, "OXE:notSupported", "Not supported"},
  };
  for (const ErrMsgRecord& row : rows) {
    SCOPED_TRACE(row.code);
    const char* message = FindErrorCodeInTable(row.code, EngineMessageTable());
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message, row.message);
    bool found = false;
    for (const ErrMsgRecord& r : Records())
      if (r.code == row.code && !found) {
        found = true;
        EXPECT_STREQ(r.identifier, row.identifier);
      }
  }
}

TEST(EngineMessageTable, IsPublishedByOneHookRecord) {
  const ExtFunctionRecord* hooks = EngineMessageTableHooks();
  EXPECT_STREQ(hooks[0].name, "+errmsgtable");
  EXPECT_EQ(reinterpret_cast<const ErrMsgRecord*>(hooks[0].function), EngineMessageTable());
  EXPECT_EQ(hooks[1].name[0], '\0');
}

struct EngineMessages : ::testing::Test {
  test::TestEngine engine;
  InterpContext* ctx() { return engine.ctx(); }

  // What a look-up must answer, worked out by walking the table.
  static const ErrMsgRecord* FirstWithCode(int code) {
    for (const ErrMsgRecord* r = EngineMessageTable(); r->message != nullptr; ++r)
      if (r->code == code) return r;
    return nullptr;
  }
  static const ErrMsgRecord* DetailedFor(int code) {
    const ErrMsgRecord* first = FirstWithCode(code);
    for (const ErrMsgRecord* r = first + 1; r->message != nullptr; ++r)
      if (r->code == code) return r;
    return first;
  }
  static int FirstCodeOf(const char* identifier) {
    for (const ErrMsgRecord* r = EngineMessageTable(); r->message != nullptr; ++r)
      if (std::strcmp(r->identifier, identifier) == 0) return r->code;
    return 0;
  }
};

TEST_F(EngineMessages, EveryCodeFindsItsShortAndDetailedRecord) {
  std::set<int> codes;
  for (const ErrMsgRecord& r : Records()) codes.insert(r.code);
  for (int code : codes) {
    SCOPED_TRACE(code);
    const ErrMsgRecord* shortRecord = FindErrorRecord(ctx(), code, false);
    ASSERT_NE(shortRecord, nullptr);
    EXPECT_EQ(shortRecord, FirstWithCode(code));
    const ErrMsgRecord* detailed = FindErrorRecord(ctx(), code, true);
    EXPECT_EQ(detailed, DetailedFor(code));
    // With no last error the text of a code is its short message.
    char buffer[128];
    int length = -1;
    ASSERT_NE(GetErrorText(ctx(), code, false, buffer, sizeof buffer, &length), nullptr);
    EXPECT_STREQ(buffer, FirstWithCode(code)->message);
    EXPECT_EQ(length, static_cast<int>(std::strlen(buffer)));
  }
}

TEST_F(EngineMessages, EveryIdentifierFindsTheFirstCodeThatHasIt) {
  for (const ErrMsgRecord& r : Records()) {
    SCOPED_TRACE(r.identifier);
    EXPECT_EQ(FindErrorCode(ctx(), r.identifier, -1), FirstCodeOf(r.identifier));
  }
}

TEST_F(EngineMessages, SpecialCasesOfTheTable) {
  // Identifiers shared by several codes map to the smallest of them; an
  // identifier that only a template carries still has its code.
  const struct {
    const char* identifier;
    int code;
  } shared[] = {{"OXE:stackOverflow", 1}, {"OXE:dataOverflow", 3}, {"OXE:incompSize", 20},
                {"OXE:wrongVarType", 35}, {"OXE:wrongType", 45},     {"OXE:indexOutOfRange", 29},
                {"OXE:invalidKey", 40},   {"OXE:nonIntegerIndex", 28}, {"OXE:badSize", 21}};
  for (const auto& s : shared)
    EXPECT_EQ(FindErrorCode(ctx(), s.identifier, -1), s.code) << s.identifier;
  // Exact comparison, with an explicit length.
  EXPECT_EQ(FindErrorCode(ctx(), "oxe:badsize", -1), 0);
  EXPECT_EQ(FindErrorCode(ctx(), "OXE:badSizeX", 11), 21);
  EXPECT_EQ(FindErrorCode(ctx(), "OXE:bad", -1), 0);
  EXPECT_EQ(FindErrorCode(ctx(), "", -1), 0);

  // Code 40 has only a template record; 120 has two templates and the first
  // one is the detailed message; codes without a record answer null.
  EXPECT_STREQ(FindErrorRecord(ctx(), 40, false)->message, "Invalid key ID");
  EXPECT_STREQ(FindErrorRecord(ctx(), 120, true)->message, "Undefined variable %v");
  EXPECT_STREQ(FindErrorRecord(ctx(), 28, true)->identifier, "OXE:indexOutOfRange");
  EXPECT_STREQ(FindErrorRecord(ctx(), 21, true)->message, "Bad size");
  for (int code : {0, 13, 402, 502, 999, 10000, -3})
    EXPECT_EQ(FindErrorRecord(ctx(), code, false), nullptr) << code;
}

TEST(MessageTableLookUp, FindErrorCodeInTable) {
  EXPECT_STREQ(FindErrorCodeInTable(120, EngineMessageTable()), "Undefined variable");
  EXPECT_STREQ(FindErrorCodeInTable(40, EngineMessageTable()), "Invalid key ID");
  EXPECT_EQ(FindErrorCodeInTable(13, EngineMessageTable()), nullptr);
  EXPECT_EQ(FindErrorCodeInTable(1, nullptr), nullptr);
}

// A host table in front of the engine's: it is asked first, a code's
// detailed record is taken from the table that has its short record, and
// identifiers are found in hook order.
const ErrMsgRecord kHostMessages[] = {
    {10000, "VZ:memory", "Not enough memory for the application"},
    {10001, "VZ:syntaxError", "Syntax error in %S"},
    {10001, "VZ:syntaxError", "Syntax error in %S on line %i"},
    {21, "VZ:badSize", "Size does not fit"},
    {30000, "OXE:badSize", "Host's own bad size"},
    {0, nullptr, nullptr},
};
const ErrMsgRecord kEmptyMessages[] = {{0, nullptr, nullptr}};

TEST(MessageTableLookUp, SeveralTablesAreAskedInHookOrder) {
  test::TestEngine engine;
  const auto publish = [](const ErrMsgRecord* table) {
    return ExtFunctionRecord{reinterpret_cast<ExtFn>(const_cast<ErrMsgRecord*>(table)), 0, 0,
                             "+errmsgtable", 0, 0, 0, 0};
  };
  const ExtFunctionRecord hostTable[] = {
      {nullptr, 0, 0, "hostfn", 0, 0, 0, 0}, publish(kEmptyMessages), publish(kHostMessages), {}};
  ASSERT_EQ(engine.Run([&](InterpContext* c) { return AddExtensionTable(c, hostTable, true); }),
            kOk);
  InterpContext* ctx = engine.ctx();

  EXPECT_STREQ(FindErrorRecord(ctx, 10001, false)->message, "Syntax error in %S");
  EXPECT_STREQ(FindErrorRecord(ctx, 10001, true)->message, "Syntax error in %S on line %i");
  // 21 is in the host table without a template: the engine's table is not
  // consulted for it.
  EXPECT_STREQ(FindErrorRecord(ctx, 21, false)->message, "Size does not fit");
  EXPECT_STREQ(FindErrorRecord(ctx, 21, true)->message, "Size does not fit");
  // Codes only the engine knows still come from its table.
  EXPECT_STREQ(FindErrorRecord(ctx, 120, true)->message, "Undefined variable %v");
  EXPECT_EQ(FindErrorCode(ctx, "OXE:badSize", -1), 30000);
  EXPECT_EQ(FindErrorCode(ctx, "VZ:syntaxError", -1), 10001);
  EXPECT_EQ(FindErrorCode(ctx, "OXE:undefVar", -1), 120);
  EXPECT_EQ(FindErrorRecord(ctx, 10002, false), nullptr);
}

TEST(MessageTableLookUp, WithoutAnyTableEveryCodeIsError) {
  test::TestEngine engine(0, true, false);
  InterpContext* ctx = engine.ctx();
  for (int code : {1, 21, 10000, -7}) {
    SCOPED_TRACE(code);
    const ErrMsgRecord* shortRecord = FindErrorRecord(ctx, code, false);
    ASSERT_NE(shortRecord, nullptr);
    EXPECT_STREQ(shortRecord->identifier, "error");
    EXPECT_STREQ(shortRecord->message, "Error");
    EXPECT_STREQ(FindErrorRecord(ctx, code, true)->message, "Error %e");
  }
  EXPECT_EQ(FindErrorCode(ctx, "OXE:badSize", -1), 0);
  EXPECT_EQ(FindErrorCode(ctx, "error", -1), 0);

  // The detailed message fills in the code.
  RaiseDetailedError(ctx, 120, 0, 0, -1, nullptr);
  char buffer[32];
  GetErrorText(ctx, 120, true, buffer, sizeof buffer, nullptr);
  EXPECT_STREQ(buffer, "Error 120");
  GetErrorText(ctx, 21, true, buffer, sizeof buffer, nullptr);
  EXPECT_STREQ(buffer, "Error");
}

}  // namespace
}  // namespace oxe
