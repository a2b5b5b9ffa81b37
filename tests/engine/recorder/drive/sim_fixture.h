// A simulated drive folder listed in QUILLON_SIM_DRIVES, on virtual time.
#pragma once

#include "quillon_drive.h"
#include "sim/sim_drive.h"
#include "test_environment.h"
#include "quillon_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

class SimDriveTest : public ::testing::Test {
protected:
    void SetUp() override { Quillon::SetClock(&clock); }
    void TearDown() override
    {
        for (QUILLON_HANDLE& h : handles)
            Quillon_ObjectDestroy(&h);
        Quillon::SetClock(nullptr);
        unsetenv("QUILLON_SIM_DRIVES");
    }

    // Makes a drive folder with the medium and preset, lists it, and returns its drive object.
    std::shared_ptr<QuillonSim::CSimDrive> MakeDrive(const std::string& medium, const std::string& preset = "default")
    {
        folder = testsupport::MakeTempDir("sim");
        std::string error;
        EXPECT_TRUE(QuillonSim::CSimDrive::CreateFolder(folder, medium, preset, &error)) << error;
        setenv("QUILLON_SIM_DRIVES", folder.c_str(), 1);
        drive = QuillonSim::OpenSimDrive(folder, &error);
        EXPECT_TRUE(drive) << error;
        return drive;
    }

    // Opens a burner object on the drive; the result number is returned.
    uint32_t Open(QUILLON_HANDLE* handle, uint32_t cacheMiB = 1)
    {
        const uint32_t r = Quillon_CdvdBurnerGrabber_Create(handle, text, sizeof(text), &status, &failure, nullptr,
                                                            nullptr, folder.c_str(), cacheMiB);
        if (*handle)
            handles.push_back(*handle);
        return r;
    }

    QUILLON_HANDLE OpenOrFail()
    {
        QUILLON_HANDLE h = nullptr;
        EXPECT_EQ(0u, Open(&h)) << text;
        return h;
    }

    Quillon::VirtualClock clock{1000000};
    std::string folder;
    std::shared_ptr<QuillonSim::CSimDrive> drive;
    std::vector<QUILLON_HANDLE> handles;
    char text[1024] = {};
    uint32_t status = 0;
    ScsiFailureInfo failure{};
};
