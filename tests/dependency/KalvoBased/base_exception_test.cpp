/*
 * Tests the engine's exception type and its shared error service: copying a reported error from
 * the service into a CBaseException, and the KALVO_CATCH_ALL boundary turning each kind of thrown
 * value into a code, message, source and line in the service. It also tests StringFormat with a
 * 5000-character argument. Boundary returns true only when the body finishes; any throw is caught
 * by the handler and falls through to false.
 */
#include "base_exception.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

const char* const kSource = "test\\boundary";

// A boundary in the engine's shape: the body throws, the handler reports.
bool Boundary(void (*body)())
{
    try {
        body();
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

} // namespace

TEST(BaseException, CopiesItselfFromTheServiceAndBack)
{
    GetKalvoException()->Report(10021017, "Bad Profile File", 33, "DiscProject\\CDiscProject");
    CBaseException fromService(static_cast<IKalvoException*>(GetKalvoException()));
    EXPECT_EQ(fromService.code(), 10021017);
    EXPECT_EQ(fromService.message(), "Bad Profile File");
    EXPECT_EQ(fromService.line(), 33);
    EXPECT_EQ(fromService.sourceFile(), "DiscProject\\CDiscProject");

    // A copy from the object itself must leave its fields unchanged.
    fromService.CopyFrom(&fromService);
    EXPECT_EQ(fromService.message(), "Bad Profile File");
}

TEST(BaseException, BoundaryHandlerReportsEachKind)
{
    struct Case {
        void (*body)();
        int32_t code;
        const char* message;
        const char* source;
    } cases[] = {
        {[] { KALVO_THROW(10021013, "Can't save to file", "DVD\\CAuthor"); }, 10021013, "Can't save to file",
         "DVD\\CAuthor"},
        {[] { throw std::runtime_error("bad_alloc text"); }, 10021015, "bad_alloc text", kSource},
        {[] { throw 42; }, 10021008, "Unknown exception", kSource},
    };
    // The service is cleared before each case, so its code comes only from that body. A
    // KALVO_THROW keeps its own code and source. A std::exception becomes 10021015 with its what()
    // text, and any other thrown value becomes 10021008 "Unknown exception". These last two carry
    // the boundary's kSource.
    for (const Case& c : cases) {
        GetKalvoException()->Clear();
        EXPECT_FALSE(Boundary(c.body));
        int32_t line = 0;
        EXPECT_EQ(GetKalvoException()->GetCode(), c.code);
        EXPECT_STREQ(GetKalvoException()->GetMessage(), c.message);
        EXPECT_STREQ(GetKalvoException()->GetSource(&line), c.source);
        EXPECT_GT(line, 0);
    }
}

TEST(BaseException, FormatsTextsOfAnyLength)
{
    std::string path(5000, 'a');
    std::string text = KalvoBased::StringFormat("War: Load Vantor project file=%s failed", path.c_str());
    // The format without "%s" is 37 characters: "War: Load Vantor project file=" is 30 and "
    // failed" is 7. So the whole 5000-character path must come through.
    EXPECT_EQ(text.size(), path.size() + 37);
    EXPECT_EQ(text.substr(text.size() - 7), " failed");
}
