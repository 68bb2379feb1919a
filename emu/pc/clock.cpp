#include "emu/pc/clock.h"

#include <algorithm>
#include <cctype>

#include "emu/pc/bios/data_area.h"
#include "emu/pc/memory.h"

namespace emu {
namespace {

constexpr uint32_t kTickCount = kBiosData + bda::kTimerTicks;
constexpr uint32_t kMidnightFlag = kBiosData + bda::kMidnightFlag;
constexpr uint64_t kTimerHz = 1193182;                 // PIT input clock
constexpr uint64_t kHundredthsPerDay = 8640000;

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap(year) ? 29 : kDays[month - 1];
}

// Digits at text[*at..], at least one and at most `max`; false when none.
bool number(const std::string& text, size_t* at, size_t max, int* out) {
  size_t start = *at;
  int value = 0;
  while (*at < text.size() && *at - start < max && std::isdigit(static_cast<unsigned char>(text[*at])))
    value = value * 10 + (text[(*at)++] - '0');
  *out = value;
  return *at > start;
}

bool valid(const TimeOfDay& t) {
  return t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 && t.second < 60 &&
         t.hundredths >= 0 && t.hundredths < 100;
}

}  // namespace

int Date::day_of_week() const {
  // Days since 1 January 1980, a Tuesday.
  int days = 0;
  for (int y = 1980; y < year; ++y) days += leap(y) ? 366 : 365;
  for (int mo = 1; mo < month; ++mo) days += days_in_month(year, mo);
  days += day - 1;
  return (days + 2) % 7;
}

Clock::Clock(Memory& memory) : memory_(memory) {
  set_time_of_day(kStartTime);
}

bool Clock::parse_time(const std::string& text, TimeOfDay* out) {
  TimeOfDay t;
  size_t at = 0;
  if (!number(text, &at, 2, &t.hour) || at >= text.size() || text[at++] != ':' || !number(text, &at, 2, &t.minute))
    return false;
  if (at < text.size()) {
    if (text[at++] != ':' || !number(text, &at, 2, &t.second)) return false;
    if (at < text.size()) {
      size_t digits = at + 1;
      if (text[at++] != '.' || !number(text, &at, 2, &t.hundredths) || at != digits + 2) return false;
    }
  }
  if (at != text.size() || !valid(t)) return false;
  *out = t;
  return true;
}

uint32_t Clock::ticks_now() const { return memory_.read32(kTickCount); }

uint32_t Clock::run_instructions(uint64_t instructions) {
  instruction_remainder_ += instructions;
  uint64_t ticks = instruction_remainder_ / kInstructionsPerTick;
  instruction_remainder_ %= kInstructionsPerTick;
  // More than a day at once is a day's worth of ticks: the count cannot
  // cross midnight twice before anyone looks.
  uint32_t passed = ticks > kTicksPerDay ? kTicksPerDay : uint32_t(ticks);
  if (passed) tick(passed);
  return passed;
}

void Clock::tick(uint32_t ticks) {
  uint64_t now = uint64_t(ticks_now() % kTicksPerDay) + ticks;
  if (now >= kTicksPerDay) {
    now %= kTicksPerDay;
    memory_.write8(kMidnightFlag, 1);
  }
  memory_.write32(kTickCount, uint32_t(now));
}

uint32_t Clock::read_ticks() {
  if (advance_on_read) tick();
  return ticks_now();
}

bool Clock::take_midnight_flag() {
  bool flag = memory_.read8(kMidnightFlag) != 0;
  memory_.write8(kMidnightFlag, 0);
  return flag;
}

void Clock::catch_up_date() {
  if (!take_midnight_flag()) return;
  if (++date_.day > days_in_month(date_.year, date_.month)) {
    date_.day = 1;
    if (++date_.month > 12) {
      date_.month = 1;
      ++date_.year;
    }
  }
}

TimeOfDay Clock::read_time_of_day() {
  if (advance_on_read) tick();
  catch_up_date();
  return time_of_ticks(ticks_now());
}

Date Clock::read_date() {
  catch_up_date();
  return date_;
}

bool Clock::set_time_of_day(const TimeOfDay& t) {
  if (!valid(t)) return false;
  memory_.write32(kTickCount, ticks_of_time(t));
  memory_.write8(kMidnightFlag, 0);
  instruction_remainder_ = 0;
  return true;
}

bool Clock::set_date(const Date& d) {
  if (d.year < 1980 || d.year > 2099 || d.month < 1 || d.month > 12 || d.day < 1 ||
      d.day > days_in_month(d.year, d.month))
    return false;
  date_ = d;
  return true;
}

void Clock::set_ticks(uint32_t ticks) {
  memory_.write32(kTickCount, ticks % kTicksPerDay);
  memory_.write8(kMidnightFlag, 0);
}

TimeOfDay Clock::time_of_ticks(uint32_t ticks) {
  uint64_t hundredths = uint64_t(ticks % kTicksPerDay) * 65536 * 100 / kTimerHz;
  if (hundredths >= kHundredthsPerDay) hundredths = kHundredthsPerDay - 1;  // the last tick of the day
  TimeOfDay t;
  t.hundredths = int(hundredths % 100);
  t.second = int(hundredths / 100 % 60);
  t.minute = int(hundredths / 6000 % 60);
  t.hour = int(hundredths / 360000);
  return t;
}

uint32_t Clock::ticks_of_time(const TimeOfDay& t) {
  uint64_t hundredths = ((uint64_t(t.hour) * 60 + uint64_t(t.minute)) * 60 + uint64_t(t.second)) * 100 +
                        uint64_t(t.hundredths);
  // The first tick at or after that time: reading it back gives the time set
  // or one up to five hundredths later (a tick is 5.49 hundredths). The last
  // hundredths of the day have no tick after them: they get the last one.
  uint64_t ticks = (hundredths * kTimerHz + 6553600 - 1) / 6553600;
  return uint32_t(std::min<uint64_t>(ticks, kTicksPerDay - 1));
}

}  // namespace emu
