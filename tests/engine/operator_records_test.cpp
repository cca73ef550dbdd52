// A library's records of `*`, `/` and `\`: the ones that stand for the
// operators (their selector word is the operator's opcode) are not called
// on two real scalars, nor on a small real array and a real scalar, the
// machine answers as the operator would; anything else calls them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/extensions/extensions.h"
#include "engine/extensions/operator_records.h"
#include "vm_fixture.h"

namespace oxe::vm_test {
namespace {

int gRecordCalls = 0;

// Every record here: counts its call and answers -1 in place of its inputs.
int CountedRecord(InterpContext* ctx, int nargin, int, intptr_t) {
  ++gRecordCalls;
  DeleteValues(ctx, 0, nargin);
  return PushRealScalar(ctx, -1);
}

const ExtFunctionRecord kRecords[] = {
    {nullptr, 0, 0, "!ops", 0, 0, 0, 0},
    {&CountedRecord, OP_MTIMES, 0, "mtimes", 2, 2, 1, 1},
    {&CountedRecord, OP_MRDIVIDE, 0, "mrdivide", 2, 2, 1, 1},
    {&CountedRecord, OP_MLDIVIDE, 0, "mldivide", 2, 2, 1, 1},
    {&CountedRecord, 0, 0, "mtimes", 2, 2, 1, 1},            // no selector: no promise
    {&CountedRecord, OP_MTIMES, 0, "times", 2, 2, 1, 1},     // not the operator's name
    {&CountedRecord, OP_MTIMES, 3, "mtimes", 2, 2, 1, 1},    // a class's method
    {&CountedRecord, OP_PLUS, 0, "plus", 2, 2, 1, 1},        // not a matrix operator
    {nullptr, 0, 0, "", 0, 0, 0, 0},
};

TEST(OperatorRecords, OnlyTheOperatorsRecordsWithTheirOpcodeStandForThem) {
  std::vector<uint32_t> found;
  for (const ExtFunctionRecord* r = kRecords; r->name[0] != '\0'; ++r) found.push_back(ScalarOperatorOfRecord(*r));
  EXPECT_EQ(found, (std::vector<uint32_t>{0, OP_MTIMES, OP_MRDIVIDE, OP_MLDIVIDE, 0, 0, 0, 0}));
  EXPECT_EQ(ApplyScalarOperator(OP_MTIMES, 6, 4), 24);
  EXPECT_EQ(ApplyScalarOperator(OP_MRDIVIDE, 6, 4), 1.5);
  EXPECT_EQ(ApplyScalarOperator(OP_MLDIVIDE, 6, 4), 4.0 / 6);
  // Each element divided, not multiplied by the reciprocal.
  EXPECT_EQ(ApplyScalarOperator(OP_MRDIVIDE, 3, 10), 0.3);
}

class OperatorInstructions : public Vm {
 protected:
  void SetUp() override {
    Vm::SetUp();
    gRecordCalls = 0;
    VmServices().CallExtensionInstruction = &CallExtensionInstruction;
    ASSERT_EQ(engine().Run([](InterpContext* c) { return AddExtensionTable(c, kRecords, true); }), kOk);
  }

  // The extension opcode of kRecords[k] (registered in front).
  static int Opcode(int k) { return kFirstExtensionOpcode + k; }

  // Runs `left op right` for the record k on two operands and answers the
  // result as text.
  std::string Run(int k, const test::Build& left, const test::Build& right, bool sandboxed = false) {
    Assembler code;
    code.Op(OP_LOAD, {0}).Op(OP_LOAD, {1}).Op(Opcode(k), {2, 1}).Op(OP_STORE, {2}).Op(OP_END_TASK);
    StartProgram({{"a", "b", "r"}, {}, 0}, code);
    Push(left);
    EXPECT_EQ(StoreVariable(ctx(), 0), kOk);
    Push(right);
    EXPECT_EQ(StoreVariable(ctx(), 1), kOk);
    if (sandboxed) FrameAt(ctx(), ctx()->currentFrame)[kFrameSandboxed] = 1;
    const int status = Execute();
    const std::string result = status == kOk ? Variable(2) : "status " + std::to_string(status);
    UnwindFrames(ctx(), 0);
    return result;
  }
};

TEST_F(OperatorInstructions, TwoRealScalarsAreTheOperatorsWork) {
  struct Row {
    int record;
    double a, b;
    const char* result;
    int calls;
  };
  const Row rows[] = {
      {1, 6, 4, "24", 0},         {2, 6, 4, "1.5", 0},   {3, 4, 6, "1.5", 0},  {2, 1, 0, "inf", 0},
      {3, 0, 1, "inf", 0},        {1, -0.0, 5, "-0", 0}, {4, 6, 4, "-1", 1},   {5, 6, 4, "-1", 1},
      {7, 6, 4, "-1", 1},
  };
  for (const Row& row : rows) {
    gRecordCalls = 0;
    EXPECT_EQ(Run(row.record, test::Scalar(row.a), test::Scalar(row.b)), row.result) << kRecords[row.record].name;
    EXPECT_EQ(gRecordCalls, row.calls) << kRecords[row.record].name;
  }
  // 3/10 is the double nearest 0.3.
  Assembler code;
  code.Op(OP_PUSH_WORD, {3}).Op(OP_PUSH_WORD, {10}).Op(Opcode(2), {2, 1}).Op(OP_END_TASK);
  StartProgram({{"r"}, {}, 0}, code);
  ASSERT_EQ(Execute(), kOk);
  EXPECT_EQ(PopScalar(), 0.3);
}

// A small real array and a real scalar (the divisor, for a division): each
// element times or divided by the scalar, as the records promise; anything
// else is the record's own work (a product of two matrices, a system to
// solve, a complex or empty operand, a long array, a record that makes no
// promise), and a sandboxed frame's call checks the record's group.
TEST_F(OperatorInstructions, AnArrayAndARealScalarAreTheElementwiseWork) {
  struct Row {
    int record;
    test::Build a, b;
    const char* result;
    int calls;
  };
  const Row rows[] = {
      {1, test::Matrix(1, 2, {1, 2}), test::Scalar(2), "[2 4]", 0},
      {1, test::Scalar(-1), test::Matrix(2, 1, {1, 2}), "[-1;-2]", 0},
      {2, test::Matrix(1, 2, {3, 6}), test::Scalar(10), "[0.3 0.6]", 0},
      {3, test::Scalar(4), test::Matrix(1, 2, {2, -0.0}), "[0.5 -0]", 0},
      {1, test::Matrix(1, 2, {1, 2}), test::Matrix(2, 1, {3, 4}), "-1", 1},
      {2, test::Scalar(2), test::Matrix(1, 2, {1, 2}), "-1", 1},
      {3, test::Matrix(1, 2, {1, 2}), test::Scalar(2), "-1", 1},
      {2, test::Scalar(2), test::Complex(1, 1), "-1", 1},
      {1, test::Matrix(1, 2, {1, 2}), test::Complex(1, 1), "-1", 1},
      {1, test::Matrix(1, 0, {}), test::Scalar(2), "-1", 1},
      {4, test::Matrix(1, 2, {1, 2}), test::Scalar(2), "-1", 1},
  };
  for (const Row& row : rows) {
    gRecordCalls = 0;
    EXPECT_EQ(Run(row.record, row.a, row.b), row.result) << "row " << &row - rows;
    EXPECT_EQ(gRecordCalls, row.calls) << "row " << &row - rows;
  }
  gRecordCalls = 0;
  std::vector<double> long257(257, 1.0), long256(256, 1.0);
  EXPECT_EQ(Run(1, test::Matrix(1, 257, long257), test::Scalar(2)), "-1");
  EXPECT_EQ(gRecordCalls, 1);
  EXPECT_NE(Run(1, test::Matrix(1, 256, long256), test::Scalar(2)), "-1");
  EXPECT_EQ(gRecordCalls, 1);
  EXPECT_EQ(Run(1, test::Matrix(1, 2, {1, 2}), test::Scalar(2), true), "-1");
  EXPECT_EQ(Run(1, test::Scalar(6), test::Scalar(4), true), "-1");
  EXPECT_EQ(gRecordCalls, 3);
}

// What a record stands for is found once per set of tables: a table
// registered in front moves every record, and the same opcode then names a
// record that makes no promise, which is called.
const ExtFunctionRecord kRecordsWithoutPromise[] = {
    {nullptr, 0, 0, "!plain", 0, 0, 0, 0},
    {&CountedRecord, 0, 0, "mtimes", 2, 2, 1, 1},
    {nullptr, 0, 0, "", 0, 0, 0, 0},
};

TEST_F(OperatorInstructions, WhatARecordStandsForFollowsTheTables) {
  EXPECT_EQ(Run(1, test::Scalar(6), test::Scalar(4)), "24");
  EXPECT_EQ(ScalarOperatorOfInstruction(ctx(), Opcode(1)), OP_MTIMES);
  EXPECT_EQ(gRecordCalls, 0);
  ASSERT_EQ(engine().Run([](InterpContext* c) { return AddExtensionTable(c, kRecordsWithoutPromise, true); }), kOk);
  EXPECT_EQ(ScalarOperatorOfInstruction(ctx(), Opcode(1)), 0u);
  EXPECT_EQ(Run(1, test::Scalar(6), test::Scalar(4)), "-1");
  EXPECT_EQ(gRecordCalls, 1);
  // Taken out again, the opcode names the promising record once more.
  RemoveOneExtensionTable(ctx(), kRecordsWithoutPromise);
  EXPECT_EQ(Run(1, test::Scalar(6), test::Scalar(4)), "24");
  EXPECT_EQ(gRecordCalls, 1);
}

}  // namespace
}  // namespace oxe::vm_test
