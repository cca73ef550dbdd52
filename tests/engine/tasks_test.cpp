// Cooperative tasks and semaphores as OXE text, with the test host's fake
// clock (each task keeps its own clock state) and a switch callback that asks
// for a switch after every instruction, so that tasks interleave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/context.h"
#include "engine/images/engine_image.h"
#include "engine/status.h"
#include "engine/tasks/tasks.h"
#include "support/engine_builtins_table.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"

namespace oxe {
namespace {

// Any call asks for a switch, whatever its arguments. Installed with a count of 1 it makes tasks
// change places as often as possible, so the tests need no long loops.
int SwitchAlways(InterpContext*, int) { return 1; }

// Each test gets a new engine with the task functions and built-ins already added. Switching after
// every instruction is not on by default; a test that needs it calls SwitchEveryInstruction()
// before it runs any text.
class Tasks : public ::testing::Test {
 protected:
  void SetUp() override {
    // The time is set through a static function and so outlives a single engine. Without this a
    // test could start at the time an earlier one left.
    test::TestEngine::setTime(0);
    // Each task writes globals of its own: a statement is no atomic unit,
    // so two writers of one variable could lose each other's updates.
    engine_.addFunctionSource("worker",
                              "function worker(n, tag)\n"
                              "  global tick t1 t2\n"
                              "  for k = 1:n\n"
                              "    if tag == 1, t1(end + 1) = tick; else, t2(end + 1) = tick; end\n"
                              "  end\n");
    // Never returns by itself, so a test that starts it has to kill it. The counters must be set
    // to numbers beforehand, as each round adds to the old value.
    engine_.addFunctionSource("spin",
                              "function spin(tag)\n"
                              "  global c1 c2\n"
                              "  while true\n"
                              "    if tag == 1, c1 = c1 + 1; else, c2 = c2 + 1; end\n"
                              "  end\n");
    engine_.addFunctionSource("failing", "function failing\n  error('task failed');\n");
    engine_.addFunctionSource("sleeper",
                              "function sleeper\n"
                              "  global woke\n"
                              "  taskpause(2);\n"
                              "  woke = 1;\n");
    EXPECT_EQ(engine_.Run([](InterpContext* x) {
      return AddExtensionTable(x, test::kEngineBuiltinsTable, false);
    }), kOk);
  }

  void SwitchEveryInstruction() { SetTaskSwitchCallback(engine_.ctx(), &SwitchAlways, 1); }

  test::OxeOutcome Run(const std::string& text) { return session_.Run(text); }

  test::TestEngine engine_;
  // Declared after engine_ because it is built from it, and members are constructed in the order
  // of their declaration.
  test::OxeSession session_{engine_};
};

TEST_F(Tasks, OptionsSetStackAndPriority) {
  struct Case {
    const char* text;
    int priority;
    int stackBytes;
  };
  // The stored priority is the given one, held to -20 to 20, plus 21: 30 gives 41, -30 gives 1, 5
  // gives 26 and the default gives 21. A stack size of 100 is raised to 1024 bytes.
  const Case cases[] = {
      {"id = taskstart(@worker, 1, 1);", 21, 8192},
      {"id = taskstart(@worker, 1, 1, StackSize=100, Priority=30);", 41, 1024},
      {"id = taskstart(@worker, 1, 1, Priority=-30);", 1, 8192},
      {"o = taskoptions('Priority', 5, 'StackSize', 4000); id = taskstart(@worker, o, 1, 1);", 26, 4000},
  };
  for (const Case& c : cases) {
    const test::OxeOutcome run = Run(c.text);
    ASSERT_EQ(run.status, kOk) << c.text << "\n" << run.err;
    InterpContext* ctx = engine_.ctx();
    int32_t task = 0;
    // The next id less one is that of the task just started.
    ASSERT_TRUE(FindTask(ctx, ctx->nextTaskId - 1, &task)) << c.text;
    const TaskRecord r = ReadTaskRecord(ctx, task);
    EXPECT_EQ(r.priority, c.priority) << c.text;
    // Half of the bytes go to entry words of 4 bytes and half to data units of 8. For 4000 bytes
    // that is 500 words and (2000 - 8) / 8 = 249 units.
    EXPECT_EQ(r.typeCapacity, c.stackBytes / 2 / 4) << c.text;
    EXPECT_EQ(r.dataCapacity, (c.stackBytes / 2 - 8) / 8) << c.text;  // less the clock state
    // A task that is not pausing has a wake delay of -1.
    EXPECT_EQ(r.wakeDelay, -1);
  }
  // The session keeps its variables between runs, and the four cases started one task each in the
  // same engine, so the last id is 4.
  EXPECT_EQ(Run("disp(id)").out, "         4\n");
  const test::OxeOutcome run = Run("o = taskoptions(); f = fieldnames(o); fprintf('%s ', f{:})");
  EXPECT_EQ(run.out, "Priority Sandbox StackSize ");
}

TEST_F(Tasks, Refusals) {
  struct Case {
    const char* text;
    int status;
  };
  // Status 100 answers an id that names no task or semaphore, and 101 the unlocking of a semaphore
  // that is not locked. The rows on semaphore 3 come before the first semaphorenew, so no such id
  // exists yet.
  const Case cases[] = {
      {"taskkill(7)", 100},
      {"taskkill(0)", 100},
      {"taskkill([1 2])", kWrongTypeBuiltin},
      {"taskstart(@worker, 1, 1, Colour=3)", kUnknownNamedArg},
      {"taskstart(@worker, 1, 1, Priority='high')", kWrongTypeBuiltin},
      {"taskstart(@nosuchfunction)", 0},  // replaced below: an unknown function
      {"semaphoredelete(3)", 100},
      {"semaphorelock(3)", 100},
      {"s = semaphorenew(); semaphoreunlock(s)", 101},
      {"taskoptions('Colour', 1)", kUnknownOption},
  };
  for (const Case& c : cases) {
    if (c.status == 0) continue;
    EXPECT_EQ(Run(c.text).status, c.status) << c.text;
  }
  const test::OxeOutcome run = Run("taskstart(@nosuchfunction)");
  EXPECT_NE(run.status, kOk);
  // All rows ran in this engine, so an empty list also shows that the refused options above
  // started no task.
  EXPECT_EQ(engine_.ctx()->taskList, 0) << "a task that cannot start leaves nothing";
}

TEST_F(Tasks, TasksInterleaveWithTheMainProgram) {
  SwitchEveryInstruction();
  // The tasks see the main program's tick advance between their steps.
  const test::OxeOutcome run = Run(
      "global tick t1 t2; tick = 0; t1 = []; t2 = [];\n"
      "a = taskstart(@worker, 3, 1); b = taskstart(@worker, 4, 2);\n"
      "for k = 1:200, tick = k; end\n"
      "fprintf('%d ', numel(t1), numel(t2), all(diff(t1) >= 0), t1(end) < 200, t2(end) < 200, t2(end) > t2(1)); fprintf('\\n')");
  EXPECT_EQ(run.status, kOk) << run.err;
  // The workers wrote 3 and 4 entries, and their ticks never go backwards. Last ticks below 200
  // mean that both were done before the main loop was, and a last tick of the second worker above
  // its first means that the main program ran in between.
  EXPECT_EQ(run.out, "3 4 1 1 1 1 \n");
  EXPECT_EQ(engine_.ctx()->taskList, 0) << "finished tasks end";
}

TEST_F(Tasks, PrioritiesShareTheTime) {
  SwitchEveryInstruction();
  const test::OxeOutcome run = Run(
      "global c1 c2; c1 = 0; c2 = 0;\n"
      "hi = taskstart(@spin, 1, Priority=20); lo = taskstart(@spin, 2, Priority=-20);\n"
      "for k = 1:3000, x = k; end\n"
      "taskkill(hi); taskkill(lo);\n"
      "fprintf('%d\\n', c1 > 5 * c2, c2 > 0)");
  // The high priority must get more than five times the rounds of the low one, yet the low one
  // must get some: c2 > 0 rules out that it is starved.
  EXPECT_EQ(run.status, kOk) << run.err;
  EXPECT_EQ(run.out, "1\n1\n");
  EXPECT_EQ(engine_.ctx()->taskList, 0);
}

TEST_F(Tasks, PausesWakeOnTheirOwnClock) {
  SwitchEveryInstruction();
  test::OxeOutcome run = Run(
      "global woke; woke = 0; taskpause(5); t = taskstart(@sleeper);\n"
      "for k = 1:100, x = k; end\n"
      "disp(woke)");
  EXPECT_EQ(run.status, kOk) << run.err;
  // The loop gives the task many turns, but the clock stands at 0, so its pause of 2 cannot have
  // run out.
  EXPECT_EQ(run.out, "         0\n") << "the main program never waits; the task sleeps";
  // Only one task was started, so the head of the list is the sleeper.
  int32_t task = engine_.ctx()->taskList;
  ASSERT_NE(task, 0);
  EXPECT_EQ(ReadTaskRecord(engine_.ctx(), task).wakeDelay, 2);
  // Past the 2 the task asked for, but short of the 5 given to the main program's own pause.
  test::TestEngine::setTime(2.5);
  run = Run("for k = 1:100, x = k; end; disp(woke)");
  EXPECT_EQ(run.out, "         1\n");
  EXPECT_EQ(engine_.ctx()->taskList, 0);
}

TEST_F(Tasks, Semaphores) {
  const test::OxeOutcome run = Run(
      "a = semaphorenew(); b = semaphorenew(); disp([a b])\n"
      "disp(semaphorelock(a)), disp(semaphorelock(a))\n"
      "semaphoreunlock(a); disp(semaphorelock(a))\n"
      "for k = 3:9, s(k) = semaphorenew(); end\n"
      "semaphorelock(b); disp(semaphorelock(b)), semaphoredelete(b)\n"
      "disp(semaphorelock(s(9)))");
  EXPECT_EQ(run.status, kOk) << run.err;
  // A second lock of a held semaphore prints false instead of waiting: no other task exists that
  // could unlock it. After the unlock the lock succeeds again.
  EXPECT_EQ(run.out, "         1         2\ntrue\nfalse\ntrue\nfalse\ntrue\n");
  EXPECT_EQ(engine_.ctx()->semaphoreCapacity, 16) << "the ninth semaphore doubled the table";
}

TEST_F(Tasks, ALockWaitsForTheUnlockOfAnotherTask) {
  SwitchEveryInstruction();
  engine_.addFunctionSource("holder",
                            "function holder(s)\n"
                            "  global order\n"
                            "  for k = 1:20, x = k; end\n"
                            "  order(end + 1) = 1;\n"
                            "  semaphoreunlock(s);\n");
  const test::OxeOutcome run = Run(
      "global order; order = [];\n"
      "s = semaphorenew(); semaphorelock(s); t = taskstart(@holder, s);\n"
      "semaphorelock(s); order(end + 1) = 2; disp(order)");
  EXPECT_EQ(run.status, kOk) << run.err;
  // The holder notes its 1 before it unlocks, so 1 2 shows that the main program really waited.
  // Had its second lock come back at once, the 2 would have been written first. It also shows that
  // a task may unlock what another has locked.
  EXPECT_EQ(run.out, "         1         2\n");
}

// An error a task does not catch ends that task and is reported like any
// error of the run; the engine goes on with the next command.
TEST_F(Tasks, AnErrorEndsItsTask) {
  SwitchEveryInstruction();
  test::OxeOutcome run = Run("t = taskstart(@failing); for k = 1:50, x = k; end; disp(x)");
  EXPECT_EQ(run.status, 10);
  EXPECT_NE(run.err.find("task failed (failing;2)"), std::string::npos) << run.err;
  EXPECT_EQ(engine_.ctx()->taskList, 0);
  // Control is back with the main program, so the next command does not run inside the task that
  // has ended.
  EXPECT_EQ(engine_.ctx()->currentTask, 0);
  run = Run("disp(7)");
  EXPECT_EQ(run.status, kOk) << run.err;
  EXPECT_EQ(run.out, "         7\n");
}

// The values a task starts from are copied aside while its stacks are set
// up, in the block: an options structure in second place is left out, and
// a value larger than the free room makes the block grow first.
TEST_F(Tasks, ArgumentsReachTheTaskInOrderWhateverTheirSize) {
  SwitchEveryInstruction();
  engine_.addFunctionSource("keep", "function keep(a, b)\n  global got\n  got = [sum(a) b];\n");
  const test::OxeOutcome run = Run(
      "global got; o = taskoptions('Priority', 5);\n"
      "t = taskstart(@keep, o, 3, 4); for k = 1:300, w = k; end; disp(got)\n"
      "t = taskstart(@keep, zeros(1, 20000) + 2, 7, StackSize=4e5); for k = 1:300, w = k; end; disp(got)");
  EXPECT_EQ(run.status, kOk) << run.err;
  // Had the options been passed on, a would be the structure instead of 3. In the second call the
  // 20000 twos sum to 40000; they take 160000 bytes, which fit into the 200000 that half of the
  // 4e5 byte stack provides.
  EXPECT_EQ(run.out, "         3         4\n     40000         7\n");
  EXPECT_EQ(engine_.ctx()->taskList, 0);
}

TEST_F(Tasks, TheBlockGrowsWhileATaskRunsAndWhileItWaits) {
  SwitchEveryInstruction();
  engine_.addFunctionSource("grower",
                            "function grower\n"
                            "  global big\n"
                            "  for k = 1:40\n"
                            "    big{k} = zeros(1, 500) + k;\n"
                            "  end\n"
                            "  taskpause(1);\n"
                            "  big{41} = 41;\n");
  // Setting up may already have made the block grow, so only growth beyond this count is proof for
  // the test.
  const int growthsBefore = engine_.growths();
  test::OxeOutcome run = Run(
      "global big; big = {}; t = taskstart(@grower, StackSize=4e6);\n"
      "for k = 1:400, w{k} = zeros(1, 50); end\n"
      "disp(numel(big))");
  EXPECT_EQ(run.status, kOk) << run.err;
  // At time 0 the task stands in its pause after forty cells, so the forty-first is still missing.
  EXPECT_EQ(run.out, "        40\n");
  EXPECT_GT(engine_.growths(), growthsBefore);
  test::TestEngine::setTime(5);
  run = Run("for k = 1:400, v{k} = zeros(1, 50); end; disp(numel(big)), disp(sum(big{40}))");
  EXPECT_EQ(run.status, kOk) << run.err;
  // Once the clock has passed the pause the task adds its last cell. The sum of the fortieth, 500
  // times 40, shows that its contents came through the allocations made meanwhile.
  EXPECT_EQ(run.out, "        41\n     20000\n");
}

}  // namespace
}  // namespace oxe
