// time_protocol.cpp - TimeOfDay: XDR, the UTC clock, the time text.
#include "time_protocol.h"

#include <cstdio>

namespace zephrane::timeprog {

kvrpc::bool_t xdr_timeofday(kvrpc::XDR *xdrs, TimeOfDay *time) {
    return kvrpc::xdr_u_short(xdrs, &time->year) && kvrpc::xdr_u_short(xdrs, &time->month) &&
           kvrpc::xdr_u_short(xdrs, &time->dayOfWeek) && kvrpc::xdr_u_short(xdrs, &time->day) &&
           kvrpc::xdr_u_short(xdrs, &time->hour) && kvrpc::xdr_u_short(xdrs, &time->minute) &&
           kvrpc::xdr_u_short(xdrs, &time->second) && kvrpc::xdr_u_short(xdrs, &time->milliseconds);
}

TimeOfDay UtcTimeOfDay(const timespec &at) {
    struct tm utc{};
    ::gmtime_r(&at.tv_sec, &utc);
    auto field = [](long value) { return static_cast<kvrpc::u_short>(value); };
    return {field(utc.tm_year + 1900L), field(utc.tm_mon + 1L), field(utc.tm_wday), field(utc.tm_mday),
            field(utc.tm_hour),         field(utc.tm_min),      field(utc.tm_sec),  field(at.tv_nsec / 1000000)};
}

TimeOfDay UtcTimeOfDayNow() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return UtcTimeOfDay(now);
}

std::string TimeText(const std::string &host, const TimeOfDay &time) {
    constexpr const char *kFormat = "Time on %s is %02d:%02d:%02d -- %02d/%02d/%04d";
    const int length = std::snprintf(nullptr, 0, kFormat, host.c_str(), time.hour, time.minute, time.second,
                                     time.month, time.day, time.year);
    if (length <= 0) {
        return {};
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), kFormat, host.c_str(), time.hour, time.minute, time.second, time.month,
                  time.day, time.year);
    text.resize(static_cast<size_t>(length));
    return text;
}

} // namespace zephrane::timeprog
