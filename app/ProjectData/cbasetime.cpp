/*
 * Implements a seconds value whose equality and ordering tolerate differences below 1e-5 s, with
 * plain double arithmetic on it. It also provides helpers that split a time into clock parts and
 * format it as text. Both format helpers go through SplitSeconds, so they share its truncation.
 */
#include "cbasetime.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double kTolerance = 1e-5;

// The test is strictly less, so a difference of exactly 1e-5 does not count as near.
bool Near(double a, double b) { return std::fabs(a - b) < kTolerance; }

} // namespace

CBaseTime& CBaseTime::operator=(double seconds)
{
    seconds_ = seconds;
    return *this;
}

CBaseTime& CBaseTime::operator=(const CBaseTime& other)
{
    if (&other != this)
        seconds_ = other.seconds_;
    return *this;
}

bool CBaseTime::operator==(double seconds) const { return Near(seconds_, seconds); }
bool CBaseTime::operator==(const CBaseTime& other) const { return Near(seconds_, other.seconds_); }
bool CBaseTime::operator!=(double seconds) const { return !operator==(seconds); }
bool CBaseTime::operator!=(const CBaseTime& other) const { return !operator==(other); }
CBaseTime CBaseTime::operator+(double seconds) const { return CBaseTime(seconds_ + seconds); }
CBaseTime CBaseTime::operator+(const CBaseTime& other) const { return CBaseTime(other.seconds_ + seconds_); }
CBaseTime CBaseTime::operator-(double seconds) const { return CBaseTime(seconds_ - seconds); }
CBaseTime CBaseTime::operator-(const CBaseTime& other) const { return CBaseTime(seconds_ - other.seconds_); }
// Ordering is strict beyond the tolerance: 1.000004 is neither less than nor greater than 1.0,
// while <= and >= both hold because the two values compare equal.
bool CBaseTime::operator<(double seconds) const { return seconds > seconds_ && operator!=(seconds); }
bool CBaseTime::operator<(const CBaseTime& other) const { return other.seconds_ > seconds_ && operator!=(other); }
bool CBaseTime::operator<=(double seconds) const { return seconds > seconds_ || operator==(seconds); }
bool CBaseTime::operator<=(const CBaseTime& other) const { return other.seconds_ > seconds_ || operator==(other); }
bool CBaseTime::operator>(double seconds) const { return seconds < seconds_ && operator!=(seconds); }
bool CBaseTime::operator>(const CBaseTime& other) const { return other.seconds_ < seconds_ && operator!=(other); }
bool CBaseTime::operator>=(double seconds) const { return seconds < seconds_ || operator==(seconds); }
bool CBaseTime::operator>=(const CBaseTime& other) const { return other.seconds_ < seconds_ || operator==(other); }

CBaseTime& CBaseTime::operator+=(double seconds)
{
    seconds_ += seconds;
    return *this;
}

CBaseTime& CBaseTime::operator+=(const CBaseTime& other)
{
    seconds_ += other.seconds_;
    return *this;
}

CBaseTime& CBaseTime::operator-=(double seconds)
{
    seconds_ -= seconds;
    return *this;
}

CBaseTime& CBaseTime::operator-=(const CBaseTime& other)
{
    seconds_ -= other.seconds_;
    return *this;
}

double CBaseTime::GetSeconds() const { return seconds_; }

// For example, 1.9999 s gives 1999, and -0.0015 s gives -1.
int32_t CBaseTime::GetMilliseconds() const { return static_cast<int32_t>(seconds_ * 1000.0); }

void SplitSeconds(double t, int32_t* hours, int32_t* minutes, int32_t* secs, int32_t* millis)
{
    // Every step in double arithmetic, every conversion truncating: the
    // screens show 59.9999 s as 00:00:59.999, never as a minute.
    int32_t h = static_cast<int32_t>(t / 3600.0);
    // Worked example: 3725.5 s gives h 1, then (3725.5 - 3600) / 60 = 2.09, so m is 2, s is 5 and
    // ms is 500.
    int32_t m = static_cast<int32_t>((t - h * 3600.0) / 60.0);
    int32_t s = static_cast<int32_t>(t - h * 3600.0 - m * 60.0);
    // Negative times keep their sign in every nonzero part: -1.5 s gives 0, 0, -1 and -500.
    int32_t ms = static_cast<int32_t>((t - h * 3600.0 - m * 60.0 - s) * 1000.0);
    // Each output pointer may be null, and that part is then skipped.
    if (hours)
        *hours = h;
    if (minutes)
        *minutes = m;
    if (secs)
        *secs = s;
    if (millis)
        *millis = ms;
}

std::string FormatTimeWithMs(const CBaseTime& time, bool colonBeforeMs)
{
    int32_t h, m, s, ms;
    SplitSeconds(time.GetSeconds(), &h, &m, &s, &ms);
    char text[64];
    // %02d only sets a minimum width, so 100 hours print as 100 and a negative part prints its
    // minus sign.
    snprintf(text, sizeof text, colonBeforeMs ? "%02d:%02d:%02d:%03d" : "%02d:%02d:%02d.%03d", h, m, s, ms);
    return text;
}

std::string FormatTimeHms(const CBaseTime& time)
{
    int32_t h, m, s, ms;
    // The milliseconds are computed but not printed, so 59.9999 s shows as 00:00:59.
    SplitSeconds(time.GetSeconds(), &h, &m, &s, &ms);
    char text[48];
    snprintf(text, sizeof text, "%02d:%02d:%02d", h, m, s);
    return text;
}
