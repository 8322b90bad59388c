// time_protocol.h - the TIME program (700000, version 2): its procedures,
// TimeOfDay with its XDR, the clock reading and the time text.
#pragma once

#include <ctime>
#include <string>

#include "kvrpc.h"

namespace zephrane::timeprog {

inline constexpr kvrpc::u_int TIMEPROG = 700000;
inline constexpr kvrpc::u_int TIMEVERS = 2;
inline constexpr kvrpc::u_int TIMEPROC_NULL = 0;
inline constexpr kvrpc::u_int TIMEPROC_GET = 1;

// Eight unsigned 16-bit fields in this order, each an XDR unsigned short.
struct TimeOfDay {
    kvrpc::u_short year;
    kvrpc::u_short month;     // 1 to 12
    kvrpc::u_short dayOfWeek; // 0 = Sunday
    kvrpc::u_short day;
    kvrpc::u_short hour;
    kvrpc::u_short minute;
    kvrpc::u_short second;
    kvrpc::u_short milliseconds;
};

kvrpc::bool_t xdr_timeofday(kvrpc::XDR *xdrs, TimeOfDay *time);
inline constexpr kvrpc::xdrproc_t kXdrTimeOfDay = kvrpc::xdr_proc<xdr_timeofday>;

// The clock at `at` in UTC.
TimeOfDay UtcTimeOfDay(const timespec &at);
// The system clock now, in UTC.
TimeOfDay UtcTimeOfDayNow();

// "Time on %s is %02d:%02d:%02d -- %02d/%02d/%04d": the host, hour, minute,
// second, month, day and year.
std::string TimeText(const std::string &host, const TimeOfDay &time);

} // namespace zephrane::timeprog
