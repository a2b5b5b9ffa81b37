/*
 * Points the shared logger at a temporary file and writes a warning and a 5000-character error
 * through KALVO_LOG. It then reopens the previous log path and checks that each line reads
 * "[LEVEL] file:line text".
 */
#include "kalvo_log.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <string>

TEST(KalvoLog, LineCarriesLevelPlaceAndFormattedText)
{
    IKalvoLogger* logger = GetKalvoLogger();
    std::string previous = logger->GetLogPath();
    std::string path = testsupport::MakeTempDir("log") + "/app.log";
    ASSERT_TRUE(logger->Open(path.c_str(), 1));
    logger->SetOption(0, 1);

    std::string longText(5000, 'z');
    // Takes the warning's line from __LINE__ plus one. The error sits one line further down.
    const int line = __LINE__ + 1;
    KALVO_LOG(KALVO_LOG_WARNING, "War: %s burned %d of %03d", "disc", 3, 4);
    KALVO_LOG(KALVO_LOG_ERROR, "Err: %s", longText.c_str());
    std::string text = testsupport::ReadFile(path);
    logger->Open(previous.c_str(), 1);

    std::string place = "log_test.cpp:";
    EXPECT_NE(text.find("[WARN] " + place + std::to_string(line) + " War: disc burned 3 of 004\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("[ERROR] " + place + std::to_string(line + 1) + " Err: " + longText + "\n"),
              std::string::npos);
}
