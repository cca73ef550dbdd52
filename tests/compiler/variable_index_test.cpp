// The hashed look-up of variable names answers what the linear scan answers:
// the first slot holding the name, also when the table holds a name twice,
// grows between look-ups, moves, shrinks, or outgrows the index.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "compiler/scanner.h"
#include "compiler/variable_index.h"
#include "engine/code/code_layout.h"

namespace oxe {
namespace {

// A table of 32-byte names, NUL-padded as the compiler stores them.
class NameTable {
 public:
  void Add(const std::string& name) {
    bytes_.resize(bytes_.size() + kVariableNameBytes, '\0');
    name.copy(bytes_.data() + bytes_.size() - kVariableNameBytes, kVariableNameBytes);
  }
  void Truncate(int count) { bytes_.resize(static_cast<size_t>(count) * kVariableNameBytes); }
  const char* names() const { return bytes_.data(); }
  int count() const { return static_cast<int>(bytes_.size() / kVariableNameBytes); }

 private:
  std::vector<char> bytes_;
};

// Every probe looked up through the index and by the scan.
void ExpectSameAnswers(VariableIndex* index, const NameTable& table,
                       const std::vector<std::string>& probes) {
  for (const std::string& probe : probes) {
    SCOPED_TRACE(probe);
    const int length = static_cast<int>(probe.size());
    EXPECT_EQ(FindIndexedName(index, table.names(), table.count(), probe.data(), length),
              FindStoredName(table.names(), table.count(), probe.data(), length));
  }
}

std::vector<std::string> NamesLike(int count, const std::string& stem) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back(stem + std::to_string(i));
  return names;
}

TEST(VariableIndex, AnswersAsTheScanWhileTheTableGrows) {
  VariableIndex index;
  NameTable table;
  std::vector<std::string> probes = NamesLike(300, "x");
  for (const char* other : {"", "x", "y", "x1000", "abcdefg", "abcdefgh", "abcdefghi",
                            "a_name_of_thirty_two_characters_", "a_name_of_thirty_two_characters"})
    probes.push_back(other);
  for (const std::string& name : NamesLike(300, "x")) {
    table.Add(name);
    if (table.count() % 37 == 0) ExpectSameAnswers(&index, table, probes);
  }
  table.Add("a_name_of_thirty_two_characters_");
  table.Add("abcdefgh");
  ExpectSameAnswers(&index, table, probes);
}

TEST(VariableIndex, ANameHeldTwiceGivesItsFirstSlot) {
  VariableIndex index;
  NameTable table;
  for (const std::string& name : NamesLike(20, "v")) table.Add(name);
  table.Add("v3");
  table.Add("v15");
  ExpectSameAnswers(&index, table, {"v3", "v15", "v19"});
  EXPECT_EQ(FindIndexedName(&index, table.names(), table.count(), "v15", 3), 15);
}

TEST(VariableIndex, ATableMovedOrShortenedIsIndexedAfresh) {
  VariableIndex index;
  NameTable table;
  for (const std::string& name : NamesLike(40, "a")) table.Add(name);
  ExpectSameAnswers(&index, table, {"a5", "a39"});
  table.Truncate(20);  // the same storage, fewer names
  ExpectSameAnswers(&index, table, {"a5", "a25", "a39"});
  NameTable other;  // another table in other storage
  for (const std::string& name : NamesLike(40, "b")) other.Add(name);
  ExpectSameAnswers(&index, other, {"a5", "b5", "b39"});
}

TEST(VariableIndex, NamesBeyondTheIndexAreScanned) {
  VariableIndex index;
  NameTable table;
  const int count = VariableIndex::kMaxBuckets / 2 + 300;
  for (const std::string& name : NamesLike(count, "n")) table.Add(name);
  table.Add("n7");  // a late copy of an indexed name
  std::vector<std::string> probes = {"n0", "n7", "n2047", "n2048", "n2300", "n9999"};
  ExpectSameAnswers(&index, table, probes);
  EXPECT_EQ(FindIndexedName(&index, table.names(), table.count(), "n2300", 5), 2300);
}

TEST(VariableIndex, WithoutAnIndexTheTableIsScanned) {
  NameTable table;
  for (const std::string& name : NamesLike(30, "s")) table.Add(name);
  EXPECT_EQ(FindIndexedName(nullptr, table.names(), table.count(), "s29", 3), 29);
  EXPECT_EQ(FindIndexedName(nullptr, table.names(), table.count(), "s30", 3), -1);
}

// Random names of random lengths, many sharing their first eight bytes.
TEST(VariableIndex, RandomTablesAnswerAsTheScan) {
  std::mt19937 random(47);
  for (int round = 0; round < 20; ++round) {
    VariableIndex index;
    NameTable table;
    std::vector<std::string> probes;
    const int count = 1 + static_cast<int>(random() % 200);
    for (int i = 0; i < count; ++i) {
      std::string name = random() % 2 ? "prefix__" : "";
      const int extra = 1 + static_cast<int>(random() % (name.empty() ? 32 : 24));
      for (int k = 0; k < extra; ++k) name += static_cast<char>('a' + random() % 3);
      table.Add(name);
      probes.push_back(name);
      probes.push_back(name.substr(0, name.size() - 1));
      if (random() % 16 == 0) ExpectSameAnswers(&index, table, probes);
    }
    ExpectSameAnswers(&index, table, probes);
  }
}

}  // namespace
}  // namespace oxe
