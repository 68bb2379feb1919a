// The CPU runner in real mode: interrupt dispatch, memory blocks, resident
// programs, the idle interrupt, and the runs it ends itself. The guests are
// in tests/e2e/cpu; each ends with the number of its first failed check.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <memory>
#include <string>

#include "tests/common/process.h"
#include "tests/e2e/cpu_guest.h"

namespace {

using cpu_test::contains;
using cpu_test::guest;

// The machine is declared before the runner because members are built in declaration order and the
// runner's constructor is handed the machine. Runs on one Pc share that machine, so whatever a
// program leaves in memory or in the vectors is there for the next one.
struct Pc {
  emu::Machine m;
  emu::cpu::Runner runner;
  explicit Pc(emu::cpu::RunnerOptions o = {}) : runner(m, o) {}
  emu::cpu::RunResult run(const std::string& name, const std::string& tail = "") {
    return runner.run_file(guest(name), tail);
  }
};

TEST(CpuRunner, RealModeDispatchServesEntersAndChains) {
  Pc pc;
  emu::cpu::RunResult r = pc.run("DISPATCH.COM");
  EXPECT_EQ(r.exit_code, 0) << "the first failed check";
  // The message dereferences an empty optional when the run was not aborted. That is harmless
  // because GoogleTest evaluates the streamed part only when the check fails.
  EXPECT_FALSE(r.aborted) << *r.aborted;
  EXPECT_EQ(cpu_test::row(pc.m, 1), "dispatch ok");
  // An untouched vector points at its own four-byte slot from F000:1000 up, so INT 21h must read
  // F000:1084 again (4 * 21h = 84h).
  for (int v : {0x00, 0x21, 0x60}) EXPECT_EQ(pc.m.vector(uint8_t(v)), 0xF0001000u + 4 * v) << "put back: " << v;
}

TEST(CpuRunner, MemoryBlocksAndWhatTheProgramLeaves) {
  Pc pc;
  emu::cpu::RunResult r = pc.run("MEMORY.COM");
  EXPECT_EQ(r.exit_code, 0) << "the first failed check";
  EXPECT_EQ(r.resident_bytes, 0u);
  EXPECT_TRUE(cpu_test::all_free(pc.m)) << "the prefix, the environment and every block are given back";
}

TEST(CpuRunner, StayingResidentKeepsExactlyTheParagraphsAskedFor) {
  Pc pc;
  emu::cpu::RunResult r = pc.run("IDLE.COM");
  EXPECT_EQ(r.exit_code, 0);
  // 120h bytes are 12h paragraphs of 16, the size the program's block must have below.
  EXPECT_EQ(r.resident_bytes, 0x120u);
  std::vector<emu::MemoryBlock> blocks = pc.m.dos.memory_blocks();
  // Fatal, because the lines below index the first three blocks: environment, program, then the
  // rest of the arena.
  ASSERT_GE(blocks.size(), 3u);
  const emu::MemoryBlock& env = blocks[0];
  const emu::MemoryBlock& program = blocks[1];
  EXPECT_EQ(program.paragraphs, 0x12);
  // DOS names an owner by the segment of its prefix, so a program's own block is owned by itself.
  EXPECT_EQ(program.owner, program.segment);
  EXPECT_EQ(program.name, "IDLE");
  EXPECT_EQ(env.owner, program.segment) << "the environment stays with it";
  EXPECT_EQ(blocks[2].owner, 0) << "the rest is free again";
  // A vector holds the segment in its high word and the offset in its low word. A .COM file is
  // loaded at offset 100h, so 109h lies nine bytes into it.
  EXPECT_EQ(pc.m.vector(0x28), (uint32_t(program.segment) << 16) | 0x109) << "INT 28h leads into the copy";
  EXPECT_EQ(pc.m.dos.current_psp, emu::kShellPsp);
}

// IDLE P ends with the count of idle interrupts the resident copy has seen:
// one from the prompt after each program, and N from each "idle N".
TEST(CpuRunner, ThePromptIsIdleBetweenProgramsAndDuringIdleSteps) {
  emu::Machine m;
  emu::RunReport report = emu::cpu::run_session(
      m, {"IDLE", "IDLE P", "idle 3", "IDLE P", "IDLE P", "idle 0", "IDLE P"}, {}, cpu_test::resolve);
  ASSERT_FALSE(report.aborted) << *report.aborted;
  ASSERT_EQ(report.runs.size(), 7u);
  // The count goes 1 at the prompt after IDLE, 2 after the first IDLE P, and 5 after "idle 3",
  // which adds its three and no prompt of its own. The next two IDLE P read 5 and 6; "idle 0" adds
  // nothing to the 7 the last one reads. Idle steps have runs of their own, with exit code 0.
  const int expected[] = {0, 1, 0, 5, 6, 0, 7};
  for (size_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(report.runs[i].command);
    EXPECT_EQ(report.runs[i].exit_code, expected[i]);
  }
}

TEST(CpuRunner, DosIsIdleWhileBufferedInputWaits) {
  emu::Machine m;
  m.keyboard.push_text("abc\r");
  emu::RunReport report = emu::cpu::run_session(m, {"IDLE", "IDLE R"}, {}, cpu_test::resolve);
  ASSERT_FALSE(report.aborted) << *report.aborted;
  // The keys are a, b, c and Enter. The prompt's idle interrupt after IDLE is not in this number,
  // though IDLE P would count it.
  EXPECT_EQ(report.runs[1].exit_code, 4) << "one idle interrupt before each of the four keys";
  EXPECT_EQ(cpu_test::row(m, 1), "abc");
  EXPECT_EQ(cpu_test::row(m, 2), "abc");
}

TEST(CpuRunner, AReadPastTheScriptEndsTheRunEvenWithAnIdleHandler) {
  emu::Machine m;
  // No Enter follows, so the buffered read still wants a key when the script is used up.
  m.keyboard.push_text("ab");
  emu::RunReport report = emu::cpu::run_session(m, {"IDLE", "IDLE R"}, {}, cpu_test::resolve);
  ASSERT_TRUE(report.aborted);
  EXPECT_TRUE(contains(*report.aborted, "no keystroke left")) << *report.aborted;
  // The aborted run is still listed. Its -1 cannot be mistaken for a DOS exit code, which is 0 to
  // 255.
  EXPECT_EQ(report.runs.back().exit_code, -1);
}

TEST(CpuRunner, RunsTheRunnerEndsItselfAreReported) {
  struct Row {
    const char* name;
    const char* tail;
    const char* report;
  };
  const Row rows[] = {
      {"divide error without a handler", " D", "CPU exception 0 (divide error) at "},
      {"invalid opcode", " U", "CPU exception 6 (invalid opcode) at "},
      {"endless loop", " L", "runaway program: 20000 instructions"},
      {"halt with interrupts off", " H", "the CPU halted at "},
      {"memory beyond the machine", " M", "beyond the machine's memory"},
  };
  emu::cpu::RunnerOptions options;
  // The runaway row above expects this number in its text, so the two change together.
  options.budget = 20000;
  // One machine serves all the rows, so each stopped program must be cleaned up well enough for
  // the next to load.
  Pc pc(options);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    emu::cpu::RunResult r = pc.run("FAULT.COM", row.tail);
    ASSERT_TRUE(r.aborted);
    EXPECT_TRUE(contains(*r.aborted, row.report)) << *r.aborted;
    EXPECT_EQ(r.exit_code, -1);
    EXPECT_LE(r.instructions, options.budget);
  }
  EXPECT_TRUE(cpu_test::all_free(pc.m)) << "the stopped programs were ended";
  emu::cpu::RunResult after = pc.run("DISPATCH.COM");
  EXPECT_EQ(after.exit_code, 0) << "the runner starts the next program on a sane CPU";
}

TEST(CpuRunner, EachStepStampsTheRequestsMadeDuringIt) {
  emu::Machine m;
  auto mouse_reset = [](emu::Machine& pc, const std::string&) {
    // All registers are zero, and INT 33h with AX=0 is the mouse driver's reset.
    emu::Regs r{};
    pc.interrupt(0x33, r);
    return 0;
  };
  auto resolve = [&](const std::string& name) -> std::optional<emu::cpu::Program> {
    // An empty path with a function makes this step run on the host, with no guest file behind it.
    if (name == "host") return emu::cpu::Program{"", mouse_reset};
    return cpu_test::resolve(name);
  };
  emu::RunReport report = emu::cpu::run_session(m, {"host", "MEMORY", "idle 1", "host"}, {}, resolve);
  ASSERT_FALSE(report.aborted) << *report.aborted;
  ASSERT_EQ(m.mouse.calls.size(), 2u);
  EXPECT_EQ(m.mouse.calls[0].step, 0);
  // Steps count from 0 and idle steps count too: host 0, MEMORY 1, "idle 1" 2, host 3.
  EXPECT_EQ(m.mouse.calls[1].step, 3);
}

// pcemu itself: its report and its exit status.
dos_test::ProcessResult pcemu(std::vector<std::string> args) {
  // The list is a copy, so the program's path can go in front without changing the caller's.
  args.insert(args.begin(), KUMEL_PCEMU);
  return dos_test::run_process(args);
}

TEST(Pcemu, StepsReportRunsMemoryVectorsAndCounts) {
  std::string idle = guest("IDLE.COM");
  dos_test::ProcessResult r = pcemu({"--json", "--count", "-c", idle, "-c", idle + " p", "-c", "idle 2"});
  ASSERT_EQ(r.status, 0) << r.out;
  // The checks compare raw text, so the order of the keys and the lack of blanks in the JSON
  // matter. 288 is the 120h bytes IDLE keeps.
  EXPECT_TRUE(contains(r.out, "\"runs\":[{\"command\":\"" + idle + "\",\"exit_code\":0,\"resident_bytes\":288,"
                              "\"instructions\":"))
      << r.out;
  EXPECT_TRUE(contains(r.out, "{\"command\":\"" + idle + " p\",\"exit_code\":1,\"resident_bytes\":0,")) << r.out;
  EXPECT_TRUE(contains(r.out, "{\"command\":\"idle 2\",\"exit_code\":0,\"resident_bytes\":0,")) << r.out;
  // Vector 40 is INT 28h, the one IDLE hooks; the 18 paragraphs below are its 12h.
  EXPECT_TRUE(contains(r.out, "\"vectors\":[{\"vector\":40,")) << r.out;
  EXPECT_TRUE(contains(r.out, "\"paragraphs\":18,")) << r.out;
  EXPECT_TRUE(contains(r.out, ",\"instructions\":")) << r.out;
}

TEST(Pcemu, ExitStatusTellsAReportFromAnAbortAndABadCommandLine) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    int status;
  };
  // Status 3 means a program started and was aborted; 2 means the command line was wrong, which
  // includes a file that does not exist.
  const Row rows[] = {
      {"a report", {guest("DISPATCH.COM")}, 0},
      {"an aborted run", {"--budget", "1000", guest("FAULT.COM"), "L"}, 3},
      {"a file that is not there: a mistake on the command line", {guest("NONE.COM")}, 2},
      {"an idle step without a count", {"-c", "idle x"}, 2},
      {"an unknown option", {"--fast", guest("DISPATCH.COM")}, 2},
      {"nothing to run", {"--json"}, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(pcemu(row.args).status, row.status);
  }
}

}  // namespace

// Random bytes as a program: whatever the code does, the run ends (by its
// own exit, or aborted with a reason by a fault, a runaway or an empty
// keyboard), never a hang or a crash of the emulator.
TEST(CpuRunnerRandomCode, EveryRunEndsWithAResultOrAReason) {
  // The seed is fixed, so a failing round number leads to the same bytes on the next run.
  std::mt19937 rng(1987);
  const std::string path = testing::TempDir() + "random_code.com";
  for (int round = 0; round < 200; ++round) {
    // The length is 16 to 255 bytes.
    std::vector<uint8_t> code(16 + rng() % 240);
    for (uint8_t& b : code) b = uint8_t(rng());
    {
      // The inner block closes the stream, which puts the bytes in the file before the session
      // loads it.
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(code.data()), std::streamsize(code.size()));
    }
    SCOPED_TRACE(testing::Message() << "round " << round);
    // Each round gets a new machine, as the code before may have written anywhere in the old one.
    emu::Machine m;
    emu::cpu::SessionOptions options;
    // A small budget bounds the whole test: 200 rounds of at most 3000 instructions are 600,000.
    options.runner.budget = 3000;
    emu::RunReport report = emu::cpu::run_session(
        m, {"RANDOM"}, options, [&](const std::string&) { return emu::cpu::Program{path, nullptr}; });
    // An aborted program must leave its entry as well, since both branches below read it.
    ASSERT_EQ(report.runs.size(), 1u);
    if (report.aborted) {
      EXPECT_FALSE(report.aborted->empty());
      EXPECT_EQ(report.runs[0].exit_code, -1);
    } else {
      EXPECT_GE(report.runs[0].exit_code, 0);
      EXPECT_LE(report.runs[0].exit_code, 255);
    }
  }
}
