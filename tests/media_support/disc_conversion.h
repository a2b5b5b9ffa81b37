// Converting a ".seix" to a DVD-Video stream through Brio, and reading one
// picture of the result back, for tests that hold a picture to the disc's.
// Header-only: only tests that link Brio and Tessar include it.
#pragma once

#include "brio.h"
#include "released.h"
#include "tessar.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace mediafixtures {

// Converts `seix` into the MPEG program stream `out` with the profile file
// `profileName` of the program folder ("PAL.xml", "NTSC.xml").
inline void ConvertToDvd(IAVManager* manager, const std::string& seix, const std::string& out,
                         const char* profileName)
{
    testsupport::Released<IProfile> profile(CreateProfile());
    ASSERT_TRUE(profile->LoadFromFile((testsupport::ProgramFolder() + "/Profile/" + profileName).c_str()));
    testsupport::Released<IAVConverter> converter(CreateAVConverter(manager));
    converter->SetRunMode(1);
    ASSERT_EQ(converter->AddTask(seix.c_str(), out.c_str(), profile.get(), 0, 0), 0);
    converter->SetCpuCores(2);
    converter->SetMaxProcesses(1);
    ASSERT_TRUE(converter->Start());
    for (int i = 0; i < 2400 && converter->IsBusy(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(converter->GetTaskInfo(0)->state, uint32_t(kTaskFinished));
}

// Picture `index` of a PAL disc stream as 720 x 576 RGB24 bytes (empty on failure).
inline std::string DiscPictureRgb(const std::string& mpg, int index)
{
    std::string raw = testsupport::MakeTempDir("disc-picture") + "/frame.rgb";
    std::string command = "ffmpeg -nostdin -v error -i '" + mpg + "' -vf \"select=eq(n\\," + std::to_string(index) +
                          ")\" -frames:v 1 -pix_fmt rgb24 -f rawvideo '" + raw + "'";
    if (testsupport::RunShell(command) != 0)
        return std::string();
    std::string bytes = testsupport::ReadFile(raw);
    return bytes.size() == size_t(720 * 576 * 3) ? bytes : std::string();
}

} // namespace mediafixtures
