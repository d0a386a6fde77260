// The 16-byte calendar record that packet time stamps are converted into and that frame
// descriptors and record files carry: eight little-endian u16 fields in this order.
#pragma once

#include <array>
#include <cstdint>

struct SystemTime {
  std::uint16_t wYear = 0;
  std::uint16_t wMonth = 0;
  std::uint16_t wDayOfWeek = 0;  // 0 = Sunday
  std::uint16_t wDay = 0;
  std::uint16_t wHour = 0;
  std::uint16_t wMinute = 0;
  std::uint16_t wSecond = 0;
  std::uint16_t wMilliseconds = 0;
  friend bool operator==(const SystemTime&, const SystemTime&) = default;

  // The record's 16 bytes as they are stored, little-endian.
  std::array<std::uint8_t, 16> Bytes() const {
    const std::array<std::uint16_t, 8> words{wYear, wMonth,  wDayOfWeek, wDay,
                                             wHour, wMinute, wSecond,    wMilliseconds};
    std::array<std::uint8_t, 16> out{};
    for (std::size_t i = 0; i < words.size(); ++i) {
      out[2 * i] = static_cast<std::uint8_t>(words[i] & 0xFF);
      out[2 * i + 1] = static_cast<std::uint8_t>(words[i] >> 8);
    }
    return out;
  }
};

// Seconds from 1 January 1970 to the record's date and time, as a calendar counts them (the
// milliseconds and the day of the week are not looked at): for the distance in seconds between
// two records. Fields out of their range count on as they are (month 13 is a month later).
constexpr std::int64_t CalendarSeconds(const SystemTime& t) {
  // Days from the civil date (proleptic Gregorian), years starting in March.
  const std::int64_t month = t.wMonth;
  const std::int64_t year = std::int64_t{t.wYear} - (month <= 2 ? 1 : 0);
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + t.wDay - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  const std::int64_t days = era * 146097 + dayOfEra - 719468;
  return days * 86400 + std::int64_t{t.wHour} * 3600 + std::int64_t{t.wMinute} * 60 + t.wSecond;
}
