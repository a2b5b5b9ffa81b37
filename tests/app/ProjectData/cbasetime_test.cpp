/*
 * Checks the time value type. Its three text formats cut each part down rather than round. Its
 * comparisons treat values closer than about ten microseconds as equal. It adds, subtracts and
 * assigns from times and plain doubles, and travels in a QVariant once registered.
 */
#include "cbasetime.h"
#include "kmmetatypes.h"

#include <QVariant>
#include <gtest/gtest.h>

TEST(CBaseTime, FormatsByTruncatingEveryPart)
{
    struct Case {
        double seconds;
        const char* withDot;
        const char* withColon;
        const char* hms;
    };
    // 59.9999 shows 59.999, never 60.000. The double nearest 1.001 lies just below it, so 1.001
    // shows 000 ms. 360000 seconds widens the hours to three digits.
    const Case cases[] = {
        {3661.5, "01:01:01.500", "01:01:01:500", "01:01:01"},
        {59.9999, "00:00:59.999", "00:00:59:999", "00:00:59"},
        {1.001, "00:00:01.000", "00:00:01:000", "00:00:01"},
        {360000.0, "100:00:00.000", "100:00:00:000", "100:00:00"},
        {0.0, "00:00:00.000", "00:00:00:000", "00:00:00"},
    };
    for (const Case& c : cases) {
        CBaseTime t(c.seconds);
        EXPECT_EQ(FormatTimeWithMs(t, false), c.withDot) << c.seconds;
        EXPECT_EQ(FormatTimeWithMs(t, true), c.withColon) << c.seconds;
        EXPECT_EQ(FormatTimeHms(t), c.hms) << c.seconds;
    }
    int32_t h, m, s, ms;
    // Each part of a negative time keeps the sign: -61.5 splits into 0 h, -1 m, -1 s and -500 ms.
    SplitSeconds(-61.5, &h, &m, &s, &ms);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(m, -1);
    EXPECT_EQ(s, -1);
    EXPECT_EQ(ms, -500);
    // Milliseconds are cut toward zero for either sign, so the .9999 is dropped.
    EXPECT_EQ(CBaseTime(1.9999).GetMilliseconds(), 1999);
    EXPECT_EQ(CBaseTime(-1.9999).GetMilliseconds(), -1999);
}

TEST(CBaseTime, ComparesWithinTolerance)
{
    // 0.000004 and 0.000013 lie 0.000009 apart and count as equal. 0 and 0.00001 lie 0.00001 apart
    // and do not, so the tolerance sits between those two gaps.
    EXPECT_TRUE(CBaseTime(0.000004) == CBaseTime(0.000013));
    EXPECT_FALSE(CBaseTime(0.0) == 0.00001);
    // A value within the tolerance is not less, yet still counts as less-or-equal.
    EXPECT_FALSE(CBaseTime(1.0) < 1.000009);
    EXPECT_TRUE(CBaseTime(1.0) <= 1.000009);
    EXPECT_TRUE(CBaseTime(1.000009) >= CBaseTime(1.0));
    EXPECT_FALSE(CBaseTime(1.000009) > 1.0);
    EXPECT_TRUE(CBaseTime(1.0) < CBaseTime(1.1));
    EXPECT_TRUE(CBaseTime(2.0) > 1.0);
    // < and >= are exact complements, as are > and <=.
    for (double a : {0.0, 1.0, 1.000005, 1.00002, 2.0}) {
        for (double b : {0.0, 1.0, 1.000005, 1.00002, 2.0}) {
            EXPECT_NE(CBaseTime(a) < b, CBaseTime(a) >= b) << a << " " << b;
            EXPECT_NE(CBaseTime(a) > CBaseTime(b), CBaseTime(a) <= CBaseTime(b)) << a << " " << b;
        }
    }
}

TEST(CBaseTime, ArithmeticAndAssignment)
{
    CBaseTime t(1.5);
    t += 2.0;
    t -= CBaseTime(0.5);
    EXPECT_DOUBLE_EQ(t.GetSeconds(), 3.0);
    EXPECT_DOUBLE_EQ((t + CBaseTime(1.0) - 0.25).GetSeconds(), 3.75);
    // Assigning a time to itself through a reference must leave its value unchanged.
    CBaseTime& self = t;
    t = self;
    EXPECT_DOUBLE_EQ(t.GetSeconds(), 3.0);
    t = 7.25;
    EXPECT_DOUBLE_EQ(t.GetSeconds(), 7.25);
}

TEST(CBaseTime, TravelsInAVariantUnderItsName)
{
    KMRegisterMetaTypes();
    // After registration, the lookup by name and the template id give the same type. Connections
    // made by name rely on that.
    EXPECT_EQ(QMetaType::type("CBaseTime"), qMetaTypeId<CBaseTime>());
    QVariant v = QVariant::fromValue(CBaseTime(2.5));
    EXPECT_DOUBLE_EQ(v.value<CBaseTime>().GetSeconds(), 2.5);
}
