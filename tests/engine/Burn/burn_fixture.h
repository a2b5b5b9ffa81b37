// Simulated drives on virtual time plus one small DVD-Video folder made by
// ffmpeg and dvdauthor, shared by the burn tests of a process.
#pragma once

#include "burn.h"
#include "cdiscburnmgr.h"
#include "dvd_folder.h"
#include "dvd_titles.h"
#include "idevice.h"
#include "ostra.h"
#include "sim_fixture.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>
#include <memory>
#include <string>
#include <thread>

// Records each change with the disc type the description had at the call.
class ChangeRecorder : public AVBased::IDeviceMonitoring {
public:
    void OnDeviceChanged(AVBased::IDevice* device, AVBased::DeviceChangeType type) override
    {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back({type, device ? device->GetDiscType() : uint8_t(255)});
        changed.notify_all();
    }
    // Waits (real time) until n events arrived.
    bool WaitFor(size_t n)
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(20), [&] { return events.size() >= n; });
    }
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::pair<uint32_t, uint8_t>> events;
};

class BurnFixture : public SimDriveTest {
protected:
    static void SetUpTestSuite()
    {
        if (work)
            return;
        work = new std::string(testsupport::MakeTempDir("dvd"));
        const std::string& w = *work;
        ASSERT_EQ("", testsupport::AuthorNtscDvd(w, {{2, "0,00:00:01"}}));
        ASSERT_EQ(0, testsupport::RunShell("'" + testsupport::ProgramFolder() + "/quillon-tool' image '" + w +
                                           "/dvd' '" + w + "/dvd.iso' --label TEST >/dev/null"));
    }
    static std::string Folder() { return *work + "/dvd/VIDEO_TS"; }
    static std::string Image() { return *work + "/dvd.iso"; }
    static std::string TitlesOf(const std::string& source) { return testsupport::DvdTitlesOf(source); }
    static std::string* work;
};

// A manager over one simulated drive and a job on it, released after each test.
class BurnJob : public BurnFixture {
protected:
    void TearDown() override
    {
        if (job)
            job->Release();
        job = nullptr;
        manager.reset();
        BurnFixture::TearDown();
    }
    // A manager over one simulated drive holding the medium, and a job on it.
    AVBased::IBurnner* JobOn(const std::string& medium)
    {
        MakeDrive(medium);
        manager.reset(new AVBased::CDiscBurnMgr);
        EXPECT_EQ(1, manager->GetDeviceCount());
        job = manager->CreateBurnner(folder.c_str());
        EXPECT_NE(nullptr, job) << GetKalvoException()->GetMessage();
        return job;
    }
    AVBased::BurnTaskParam Task(uint32_t type, const std::string& folderText, const std::string& image)
    {
        texts[0] = folderText;
        texts[1] = image;
        AVBased::BurnTaskParam t{};
        t.type = type;
        t.folder = texts[0].c_str();
        t.image = texts[1].c_str();
        t.label = "LABEL";
        t.eraseMode = 2;
        t.recordMode = 2;
        t.writeSpeed = 4;
        return t;
    }
    // Runs to an end state (3, 4 or 5) and returns it.
    uint8_t RunToEnd()
    {
        EXPECT_TRUE(job->Start());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            const uint8_t s = AVBased::BurnStateOf(job->GetStatus());
            if (s == 3 || s == 4 || s == 5)
                return s;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "the job did not end";
        return 0;
    }
    std::string Message() { return GetKalvoException()->GetMessage(); }

    std::unique_ptr<AVBased::CDiscBurnMgr> manager;
    AVBased::IBurnner* job = nullptr;
    std::string texts[2];
};
