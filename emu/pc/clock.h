// The PC's clock: the time of day as the BIOS keeps it, in timer ticks
// (1193182 / 65536 Hz, about 18.2 a second) at 0040:006Ch, the midnight flag
// at 0040:0070h, and the date DOS keeps beside it.
//
// Nothing here follows the host's clock. Time passes with the work the
// machine does, so every run is reproducible and a busy wait always ends:
//   - under the CPU runner, one tick every kInstructionsPerTick guest
//     instructions (run_instructions(); about 1.2 million instructions a
//     second, a 386 of its day);
//   - in host builds, which have no instructions to count, every read of
//     the time through a service (read_ticks(), read_time_of_day()) first
//     lets one tick pass (advance_on_read, on until a CPU runner turns it off).
// The machine starts at kStartTime on kStartDate unless told otherwise
// (pcemu --time). INT 1Ah 00h/01h (bios/int1a.cpp) and INT 21h 2Ah-2Dh
// (dos/time.cpp) are the services over it.
//
// The tick count lives in memory, where programs look for it: a program that
// writes 0040:006Ch sets the clock. At midnight the count goes back to 0 and
// the flag is set; DOS moves its date on the next time it reads the clock
// (time or date), and INT 1Ah AH=00h reads and clears the flag, so a program
// that reads the flag that way makes DOS miss the day, as on a real PC.
#pragma once

#include <cstdint>
#include <string>

namespace emu {

class Memory;

struct TimeOfDay {
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

struct Date {
  int year = 2000, month = 1, day = 1;
  int day_of_week() const;  // 0 Sunday .. 6 Saturday
};

class Clock {
 public:
  static constexpr uint64_t kInstructionsPerTick = 65536;
  static constexpr uint32_t kTicksPerDay = 0x1800B0;     // what the BIOS counts to
  static constexpr TimeOfDay kStartTime{12, 0, 0, 0};
  static constexpr Date kStartDate{2000, 1, 1};          // a Saturday

  // Writes the start time into the BIOS data area.
  explicit Clock(Memory& memory);

  // "HH:MM:SS.CC" (hours 0-23; the seconds and hundredths may be left out:
  // "HH:MM", "HH:MM:SS"). False, and *out untouched, for anything else.
  static bool parse_time(const std::string& text, TimeOfDay* out);

  // Time passes: `instructions` more guest instructions have run. Returns
  // the whole ticks that passed with them (the timer interrupts due).
  uint32_t run_instructions(uint64_t instructions);
  // `ticks` timer ticks pass, across midnight if they reach it.
  void tick(uint32_t ticks = 1);

  // Reads as the services do (a tick passes first when advance_on_read).
  uint32_t read_ticks();                 // INT 1Ah AH=00h: CX:DX
  bool take_midnight_flag();             // INT 1Ah AH=00h: AL, then cleared
  TimeOfDay read_time_of_day();          // INT 21h AH=2Ch
  Date read_date();                      // INT 21h AH=2Ah

  // Setting the clock. set_time_of_day: false for a time that does not exist.
  bool set_time_of_day(const TimeOfDay& t);   // INT 21h AH=2Dh, --time
  bool set_date(const Date& d);               // INT 21h AH=2Bh: 1980-2099
  void set_ticks(uint32_t ticks);             // INT 1Ah AH=01h

  // The conversions DOS makes between ticks and the time of day. A time
  // from 23:59:59.80 on, past the start of the day's last tick, gives that
  // last tick (so the count never reaches kTicksPerDay).
  static TimeOfDay time_of_ticks(uint32_t ticks);
  static uint32_t ticks_of_time(const TimeOfDay& t);

  bool advance_on_read = true;

 private:
  uint32_t ticks_now() const;
  void catch_up_date();                  // DOS's look at the midnight flag
  Memory& memory_;
  Date date_ = kStartDate;
  uint64_t instruction_remainder_ = 0;
};

}  // namespace emu
