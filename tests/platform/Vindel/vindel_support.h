// What the player tests share: clips whose pictures carry their number as
// colour, a recorder of the video callback, and WAV reading for the
// recording sink.
#pragma once

#include "dravik.h"
#include "kalvo_exception.h"
#include "ostra.h"
#include "lumo.h"
#include "released.h"
#include "test_environment.h"
#include "vindel.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vindelfixtures {

template <typename T>
using Ptr = testsupport::Released<T>;
using WallClock = std::chrono::steady_clock;

inline Ptr<IAVManager> Manager()
{
    return Ptr<IAVManager>(CreateAVManager((testsupport::ProgramFolder() + "/").c_str(), 0));
}

// A 64x48 clip at 25 fps whose picture n shows n as colour (red and green
// hold n's low and high nibble), losslessly coded, with a 440 Hz tone
// unless `audio` is false.
std::string NumberedClip(const std::string& path, double seconds, bool audio = true);
// A clip with a white picture and a 1 kHz burst of 40 ms at every whole
// second, black and silent between.
std::string FlashClip(const std::string& path, double seconds);
// The number a numbered picture carries; -1 for a picture it does not read.
int PictureNumber(IAVFrame* frame);

// A media source and its play source over a file or timeline.
struct Playable {
    Ptr<IAVSource> source;
    Ptr<IAVPlaySource> play;
};
Playable OpenPlayable(IAVManager* manager, const std::string& path, bool video = true, bool audio = true);

struct Shown {
    uint32_t ms;
    int number;
    WallClock::time_point at;
};

// Records every picture the video callback delivers.
class Recorder {
public:
    static void OnVideo(void* context, IAVFrame* frame);
    void Attach(IPlayer* player) { player->SetVideoCallback(&Recorder::OnVideo, this); }
    // Waits until `count` pictures came (false on timeout).
    bool WaitFor(size_t count, int timeoutMs = 20000);
    size_t Count();
    std::vector<Shown> Pictures();
    Shown Last();

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Shown> shown_;
};

// Waits until `done` holds, polling; false on timeout.
template <typename F>
bool WaitUntil(F done, int timeoutMs = 20000)
{
    auto end = WallClock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (WallClock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The samples of a 16-bit WAV file (empty when it cannot be read).
std::vector<int16_t> ReadWav(const std::string& path, int* channels = nullptr, int* rate = nullptr);
double Rms(const std::vector<int16_t>& samples, size_t from = 0, size_t to = SIZE_MAX);

} // namespace vindelfixtures
