/*
 * Turns the host's broken-down local time into a ClockReading, for the present moment or a given
 * count of seconds; both go through ReadingOf, which leaves nanoseconds at 0.
 */
#include "platform/local_clock.h"

#include <ctime>

#include "platform/system_calls.h"

namespace vorn {

namespace {

ClockReading ReadingOf(const tm& local) {
  ClockReading reading;
  // A tm counts years from 1900 and months from 0, so 126 and 0 become 2026 and 1.
  reading.year = local.tm_year + 1900;
  reading.month = local.tm_mon + 1;
  reading.day = local.tm_mday;
  reading.hour = local.tm_hour;
  reading.minute = local.tm_min;
  // A leap second reads as 60; the old clock never showed one.
  reading.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  return reading;
}

}  // namespace

ClockReading ReadLocalClock() {
  timespec now{};
  sys::ReadClock(CLOCK_REALTIME, &now);
  tm local{};
  sys::LocalTime(now.tv_sec, &local);
  ClockReading reading = ReadingOf(local);
  // Taken from the same clock reading as the seconds, so the two belong together; below
  // 1,000,000,000, it fits 32 bits.
  reading.nanoseconds = static_cast<std::int32_t>(now.tv_nsec);
  return reading;
}

std::optional<ClockReading> LocalTimeAt(std::int64_t universal_seconds) {
  tm local{};
  if (sys::LocalTime(static_cast<time_t>(universal_seconds), &local) != 0) return std::nullopt;
  return ReadingOf(local);
}

}  // namespace vorn
