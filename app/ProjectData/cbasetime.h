// CBaseTime: a time in seconds (a double) with tolerant comparison: two times
// closer than 1e-5 s are equal under every operator. Durations, trims,
// chapter starts and player positions all travel as CBaseTime.
#pragma once

#include <QMetaType>

#include <cstdint>
#include <string>

class CBaseTime {
public:
    CBaseTime() = default;
    CBaseTime(double seconds) : seconds_(seconds) {} // NOLINT: converts like a number
    CBaseTime(const CBaseTime& other) = default;
    virtual ~CBaseTime() = default;

    virtual CBaseTime& operator=(double seconds);
    virtual CBaseTime& operator=(const CBaseTime& other);
    virtual bool operator==(double seconds) const;
    virtual bool operator==(const CBaseTime& other) const;
    virtual bool operator!=(double seconds) const;
    virtual bool operator!=(const CBaseTime& other) const;
    virtual CBaseTime operator+(double seconds) const;
    virtual CBaseTime operator+(const CBaseTime& other) const;
    virtual CBaseTime operator-(double seconds) const;
    virtual CBaseTime operator-(const CBaseTime& other) const;
    virtual bool operator<(double seconds) const;
    virtual bool operator<(const CBaseTime& other) const;
    virtual bool operator<=(double seconds) const;
    virtual bool operator<=(const CBaseTime& other) const;
    virtual bool operator>(double seconds) const;
    virtual bool operator>(const CBaseTime& other) const;
    virtual bool operator>=(double seconds) const;
    virtual bool operator>=(const CBaseTime& other) const;
    virtual CBaseTime& operator+=(double seconds);
    virtual CBaseTime& operator+=(const CBaseTime& other);
    virtual CBaseTime& operator-=(double seconds);
    virtual CBaseTime& operator-=(const CBaseTime& other);
    virtual double GetSeconds() const;
    // The value times 1000, truncated toward zero.
    virtual int32_t GetMilliseconds() const;

private:
    double seconds_ = 0.0;
};

Q_DECLARE_METATYPE(CBaseTime)

// Splits seconds into hours, minutes, seconds and milliseconds, truncating
// every part toward zero (the last millisecond is cut, never rounded up).
void SplitSeconds(double seconds, int32_t* hours, int32_t* minutes, int32_t* secs, int32_t* millis);
// "HH:MM:SS.mmm", or "HH:MM:SS:mmm" when colonBeforeMs is true.
std::string FormatTimeWithMs(const CBaseTime& time, bool colonBeforeMs);
// "HH:MM:SS"; the milliseconds are dropped.
std::string FormatTimeHms(const CBaseTime& time);
