#include "platform/clock/clock.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <thread>

namespace {
std::string hh_mm_ss(long second_of_day) {
    char text[64];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", (second_of_day / 3600) % 24, (second_of_day / 60) % 60,
                  second_of_day % 60);
    return text;
}

std::tm local_now(double* fraction) {
    auto now = std::chrono::system_clock::now();
    auto since = now.time_since_epoch();
    auto whole = std::chrono::duration_cast<std::chrono::seconds>(since);
    if (fraction) *fraction = std::chrono::duration<double>(since - whole).count();
    std::time_t t = static_cast<std::time_t>(whole.count());
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}
}  // namespace

double SystemClock::now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double SystemClock::seconds_since_midnight() {
    double fraction = 0;
    std::tm tm = local_now(&fraction);
    return tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + fraction;
}

std::string SystemClock::time_of_day() {
    const long long second = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    if (second != shown_second_) {
        std::tm tm = local_now(nullptr);
        shown_time_ = hh_mm_ss(tm.tm_hour * 3600L + tm.tm_min * 60L + tm.tm_sec);
        shown_second_ = second;
    }
    return shown_time_;
}

std::string SystemClock::date() {
    std::tm tm = local_now(nullptr);
    char text[40];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
    return text;
}

void SystemClock::sleep(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

double ManualClock::seconds_since_midnight() { return std::fmod(midnight_offset + seconds, 86400.0); }

std::string ManualClock::time_of_day() { return hh_mm_ss(static_cast<long>(seconds_since_midnight())); }
