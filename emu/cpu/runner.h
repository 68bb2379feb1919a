// The CPU runner: real x86 code of DOS programs on unicorn, on an emulated
// PC (emu/pc). It loads MZ and COM files as DOS does, dispatches their
// interrupts, raises the DOS idle interrupt, and hosts 32-bit DOS-extended
// programs through DPMI 0.9 (or lets them switch to protected mode
// themselves).
//
// Interrupts. Unicorn hands every INT n and every CPU exception to the
// runner instead of the guest's table, so the runner decides:
//   - real mode, a vector still at its ROM stub (F000:1000+4n): served by
//     emu::Machine in C++; the result flags reach the caller's FLAGS;
//   - real mode, a vector a program changed: entered as the CPU would
//     (FLAGS, CS, IP pushed, IF and TF cleared, CS:IP from the vector);
//   - the ROM stubs are "INT FEh; db n; IRET": a program that chains to the
//     old vector reaches the C++ service, whose flags go into the frame the
//     IRET pops;
//   - a CPU exception in real mode enters a vector a program installed, and
//     otherwise ends the run with a report (vector, CS:IP); so does one in
//     protected mode (vector, CS:EIP), and so does a program that runs past
//     the instruction budget, halts, or touches memory beyond the machine.
//     The program is then ended as DOS ends one it must stop (its memory
//     and vectors 22h-24h given back), so the machine can run another.
//
// Instructions. Unicorn runs code fastest with no hook on every
// instruction, so the runner counts translated blocks as they begin, each
// with the instructions unicorn translated into it (every iteration of a
// REP string instruction is a block of its own). The budget and the clock
// go by that count, the same with and without RunnerOptions::count, so a
// program sees the same time and a runaway stops at the same place either
// way: before the block that would reach the budget. RunnerOptions::count
// adds a hook on every instruction for the exact figures pcemu --count
// reports (instructions(), RunResult::instructions); without it those are
// the block count, which also counts the rest of a block a fault cut
// short, and a read or write beyond the machine's memory is reported by the
// block it happened in, not by its instruction.
//
// Time (emu/pc/clock.h) passes by those instructions, one timer tick every
// Clock::kInstructionsPerTick. A tick raises the timer interrupt when a
// program has hooked INT 08h or INT 1Ch (vectors no longer at their ROM
// stubs; otherwise nothing is delivered and nothing runs), as the hardware
// would, before the next block: FLAGS, CS, IP pushed, IF and TF cleared,
// INT 08h entered. Only in real mode, with IF set, outside the ROM's own
// code; a tick that passes in protected mode, with IF clear or while the
// handler of the last one still runs waits until the CPU is back in real
// mode with IF set, and only one waits (as the interrupt controller holds
// one request): ticks are never lost from the count at 40:6Ch, only
// interrupts. The BIOS's INT 08h (its ROM stub, reached by the delivery, a
// chain or INT 08h) raises INT 1Ch as a BIOS does; the tick itself is
// already counted, never twice.
//
// Hostile programs. Whatever a program does, its run ends with a result or
// a reason:
//   - the budget counts instructions and charges for every interrupt the
//     runner handles (kServiceCharge, kExceptionCharge); a session's runs
//     together stop at RunnerOptions::session_budget, and at wall_seconds
//     of host time when that is set;
//   - a fault raised kNestedFaultLimit times before an instruction could
//     begin is a triple fault: the run ends, as a PC would reset;
//   - INT 6 (which unicorn reports as #UD) is a software interrupt; the
//     trap flag and ICEBP with nobody on INT 1 just go on; real-mode IP
//     wraps at 64 KB;
//   - the ROM is read-only to the guest (a write ends the run), and its
//     entries reached out of turn end the run (the stop entry outside an
//     idle wait too);
//   - every write of the emulated PC drops unicorn's translations of the
//     bytes it covers (Memory::written()), so code a service wrote runs;
//   - a fresh engine every kProgramsPerEngine programs keeps memory flat;
//   - ports answer as emu/cpu/ports.h says; program files are read as
//     emu/cpu/program_file.h says.
//
// DOS. INT 21h 48h/49h/4Ah manage MS-DOS-style memory control blocks; 31h
// keeps exactly the paragraphs asked for (at least 6); 4Ch, 00h, INT 20h and
// INT 27h end the program (emu/pc/dos/kernel.h says what DOS gives back).
// DOS raises INT 28h before each keystroke a character-input function
// (INT 21h 01h, 07h, 08h, 0Ah, 0Ch) waits for, and the prompt raises it
// while it waits (idle()). Without a program on INT 28h that costs nothing.
//
// DPMI 0.9 host (unless RunnerOptions::dpmi is false: then INT 2Fh AX=1687h
// leaves AX unchanged, and a program switches to protected mode itself; the
// runner then delivers its interrupts and exceptions through its own IDT).
// Choices where DPMI 0.9 leaves one, following what common hosts do:
//   - INT 2Fh AX=1687h: AX=0, BX=1 (32-bit clients), CL=3, DX=005Ah, SI=40h
//     paragraphs of host data (the client's real-mode stack for reflected
//     interrupts and INT 31h 0300h with SS:SP=0), ES:DI = the switch entry.
//     16-bit clients (AX=0 at the switch) are served too. One client at a
//     time. The switch refuses (CF, AX=8021h) an ES that would put the
//     host's stack over the vectors or beyond conventional memory.
//   - Clients run at ring 3 with IOPL 3 (CLI/STI act on IF), their
//     descriptors in an LDT of 1024 entries, selectors with TI=1 and RPL=3.
//     After the switch: CS, DS, SS selectors with the old segments as bases
//     and 64 KB limits (DS and SS share one when equal), ES the PSP (limit
//     FFh), PSP:2Ch an environment selector (limit: its memory block), FS =
//     GS = 0, ESP's high word 0, the other registers as they were.
//     PSP:2Ch gets its segment back when the program ends.
//   - 0000h: data descriptors, present, DPL 3, base and limit 0, 32-bit for
//     32-bit clients. 0009h/000Ch refuse (8021h) a system descriptor or a
//     DPL other than 3. 0008h above 1 MB needs the low 12 bits set (page
//     granular). 0002h gives the same selector for the same segment, which
//     0001h will not free. 0001h and 0101h set a segment register that
//     holds a freed selector to 0, as DPMI 1.0 hosts do. 0100h: a block over
//     64 KB gets consecutive selectors, the first one's limit covering the
//     whole block.
//   - 0200h-0205h; 0202h/0203h exception handlers are called with the DPMI
//     0.9 frame on a locked 4 KB stack (return CS:EIP, error code, EIP, CS,
//     EFLAGS, ESP, SS; words for 16-bit clients); the error code is always 0
//     (unicorn does not pass it on). An exception with no handler of the
//     client's, or one passed on to the default handler, ends the run.
//   - 0100h-0102h DOS memory (0102h keeps the selectors where they are and
//     fails if it would need more than follow them free).
//   - 0300h/0301h/0302h with the record of DPMI 0.9; CX words are copied
//     from the client's stack; the record's CS:IP and SS:SP are not changed.
//     Real-mode callbacks (0303h/0304h) are not offered (8015h), nor raw
//     mode switches (0306h).
//   - 0305h: no state to save (AX=0, routines that only return); 0400h:
//     version 0.90, flags 3 (32-bit host, reflects to real mode), CL=3, PICs
//     08h/70h; 0500h: no memory beyond conventional memory exists on this
//     PC, so 0 free pages; 0501h fails (8013h); 0600h-0603h, 0702h/0703h
//     succeed (nothing is paged); 0900h-0902h act on IF. 0007h, 0008h,
//     0009h and 000Ch refuse (8021h) a descriptor that would cover a byte
//     of the host's tables and stacks (kGdtBase up to kHostTablesEnd).
//     Other functions:
//     CF set, AX=8001h, and a note in the report.
//   - A software interrupt from protected mode goes to the client's handler
//     if it set one (0205h), else to the host: INT 31h; INT 2Fh AX=1686h
//     (AX=0); anything else is reflected to real mode with the general
//     registers and flags, DS and ES in real mode being the host data
//     segment (pointer arguments go through 0300h and a buffer below 1 MB).
//     INT 21h AH=4Ch ends the program from protected mode. INT 3 and INTO
//     (CCh, CEh) go the way of INT n (what the default exception handlers
//     of common hosts pass them on to).
//   - Unicorn's register API, in 16-bit mode, loads DS, ES, SS, FS and GS
//     as in real mode (base = selector * 16) whatever the CPU's mode, and a
//     CR0 write does not switch modes; every protected-mode segment load
//     and mode switch is therefore done by ROM code (emu/cpu/rom.asm). CS
//     is written through the API only with the host's own ring-3 code
//     selector (to reach a ROM trampoline that does the real transfer) and,
//     on the program's own protected-mode path, to enter a gate of its IDT
//     after checking the target descriptor (a handler's code segment must be
//     readable there).
//
// V86 mode (RunnerOptions::v86, pcemu --v86): DOS runs in virtual-8086 mode
// under a small memory manager of ours, as under an EMS manager at boot
// (v86.cpp, vcpi.cpp). Unicorn 2.0.1 runs V86 mode itself (real-mode
// addressing, SMSW shows PE, IN/OUT through the TSS's I/O bitmap, INT n
// handed to the runner as in real mode), so interrupts, services and the
// timer work as in real mode; only entering and leaving V86 mode are done
// by ROM code at ring 0 (an IRETD with VM set; out of it VM is cleared
// through the API and the host's call gate leads to ring 0). Choices:
//   - IOPL 3, every port open; no DPMI host (the memory manager alone);
//   - its INT 67h: EMS as far as detection needs and VCPI DE00h-DE0Ch
//     (vcpi.cpp lists the answers), "EMMXXXX0" at F000:000Ah; without
//     RunnerOptions::vcpi every DExxh function answers AH=84h;
//   - a VCPI client runs at ring 0 on its own tables with paging on and
//     its exceptions go through its IDT, as on the program's own path;
//   - entering V86 mode for a program (its SS:SP set by the IRETD, which
//     the API cannot do: it would give SS, and the CPU, privilege 0) counts
//     for no program.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emu/pc/machine.h"

namespace emu::cpu {

// A program that runs this many instructions is taken for a runaway.
constexpr uint64_t kDefaultBudget = 100'000'000;
// All the runs of one runner together (a session) stop at this many.
constexpr uint64_t kDefaultSessionBudget = 1'000'000'000;
// The largest budget accepted: far beyond any run that can end in a day,
// and far from wrapping a 64-bit count.
constexpr uint64_t kMaxBudget = 1'000'000'000'000'000'000;
// What an interrupt the runner handles costs the budget, besides the
// instructions that ran: a service stands for the code a real BIOS or DOS
// would run (kServiceCharge), and a CPU exception for the work of its
// delivery (kExceptionCharge), so a loop through services or exceptions
// reaches the budget as soon as a loop of plain instructions would. The
// clock and the counts reported go by instructions alone.
constexpr uint64_t kServiceCharge = 100;
constexpr uint64_t kExceptionCharge = 1000;
// A CPU exception raised this many times in a row before an instruction
// could begin (a fault while the last one was delivered) is taken for the
// triple fault at which a real PC resets.
constexpr int kNestedFaultLimit = 3;

struct RunnerOptions {
  bool dpmi = true;                 // offer the DPMI host
  uint64_t budget = kDefaultBudget; // instructions per program or idle wait
  uint64_t session_budget = kDefaultSessionBudget;  // all runs together
  double wall_seconds = 0;          // host time for all runs together; 0: no limit
  bool count = false;               // count instructions one by one (slower)
  bool v86 = false;                 // DOS in V86 mode under our memory manager (no DPMI host then)
  bool vcpi = true;                 // with v86: its VCPI server (INT 67h AX=DExxh)
};

// How one program (or one idle wait) went.
struct RunResult {
  int exit_code = 0;                // -1 when the run was aborted
  uint32_t resident_bytes = 0;      // kept by INT 21h 31h / INT 27h
  uint64_t instructions = 0;        // executed during this run (see Instructions above)
  std::optional<std::string> aborted;
};

class Runner {
 public:
  // The machine outlives the runner. Lays out the DOS memory arena and the
  // prompt's prefix on it.
  explicit Runner(Machine& machine, RunnerOptions options = {});
  ~Runner();
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  // Loads the file (MZ or COM by its content) as the prompt would with this
  // command tail (as DOS passes it: what follows the program's name,
  // leading blank included) and runs it to its end. `dos_path` is the name
  // the program sees in its environment. A file that cannot be read or
  // loaded aborts the run.
  RunResult run_file(const std::string& host_path, const std::string& tail);
  RunResult run_image(const std::vector<uint8_t>& file, const std::string& dos_path,
                      const std::string& tail);

  // The prompt waits for `count` idle interrupts (INT 28h each).
  RunResult idle(int count);

  // Instructions executed since the runner was made.
  uint64_t instructions() const;

  struct Engine;

 private:
  std::unique_ptr<Engine> engine_;
};

// The DOS path a host file is shown under: C:\ and its upper-cased name.
std::string dos_path_of(const std::string& host_path);

}  // namespace emu::cpu
