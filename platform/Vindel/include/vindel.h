// Vindel: the player, its video driver and its sound output. A player plays
// a Dravik play source in real time: pictures through the video callback on
// its decoding thread, sound through the audio callback on its audio thread
// and then to the sound sink. A video driver paints pictures into a window.
#pragma once

#include "dravik.h"
#include "lumo.h"

#include <cstdint>

#if defined(VINDEL_BUILD)
#define VINDEL_API extern "C" __attribute__((visibility("default")))
#else
#define VINDEL_API extern "C"
#endif

// Runs on the decoding thread at the picture's presentation time; the frame
// belongs to the player for the call. Its time stamp is in ms.
typedef void (*VindelVideoCallback)(void* context, IAVFrame* frame);
// Runs on the audio thread with `size` bytes in the opened output format; the
// sound is played as it is when the callback returns. `time100ns` is the
// source time of the first sample.
typedef void (*VindelAudioCallback)(void* context, uint8_t* data, uint32_t size, uint32_t reserved,
                                    int64_t time100ns, uint32_t reserved2);

// What a player has done since its source was bound.
struct VindelPlayStats {
    uint32_t presented;      // pictures handed to the video callback at their time
    uint32_t dropped;        // pictures skipped because they were late
    int32_t worstLateMs;     // the latest a presented picture came after its time
    uint32_t underruns;      // times the sound sink ran dry while playing
    int32_t soundClockMs;    // source time of the sound heard now; -1 without sound
};

enum VindelPlayerState : int32_t {
    kVindelPlaying = 0,
    kVindelPaused = 1,
    kVindelClosed = 2,
    kVindelStopped = 3,      // opened, not playing
};

class IPlayerAdvanced {
public:
    // Decodes the picture after the current one, makes it current and
    // delivers it through the video callback before returning; false at the end.
    virtual bool UpdateCurrentFrame() = 0;                                     // slot 0

protected:
    ~IPlayerAdvanced() = default;
};

class IPlayer {
public:
    // "IPlayerAdvancedName" gives the borrowed IPlayerAdvanced.
    virtual void* QueryInterface(const char* name) = 0;                        // slot 0
    // Closes, joins the threads and ends the player.
    virtual void Release() = 0;                                                // slot 1
    virtual void SetCallback(VindelAudioCallback callback, void* context) = 0;  // slot 2
    virtual void SetVideoCallback(VindelVideoCallback callback, void* context) = 0;  // slot 3
    // Binds a play source (borrowed; the caller keeps it alive while bound);
    // null detaches. False when the source has no movie.
    virtual bool SetSource(IAVPlaySource* source) = 0;                        // slot 4
    // Channels, rate, sample format (3: signed 16-bit), device (0: default),
    // buffer count. Falls back to the null sink when no device opens.
    virtual bool OpenAudioOutput(int32_t channels, int32_t rate, int32_t format, int32_t device,
                                 int32_t buffers) = 0;                         // slot 5
    virtual void Play() = 0;                                                   // slot 6
    virtual void Pause() = 0;                                                  // slot 7
    // Rewinds to 0 and clears the end flag; the source stays bound.
    virtual void Stop() = 0;                                                   // slot 8
    virtual void Close() = 0;                                                  // slot 9
    // Frame-exact; the picture at `ms` becomes current and is delivered once.
    virtual bool Seek(uint32_t ms) = 0;                                        // slot 10
    virtual int32_t GetState() = 0;                                            // slot 11
    virtual bool IsEnd() = 0;                                                  // slot 12
    virtual uint32_t GetPosition() = 0;                                        // slot 13
    virtual uint32_t GetLength() = 0;                                          // slot 14
    // Delivers the current picture again, asynchronously; never steps.
    virtual void Redraw() = 0;                                                 // slot 15
    // The current picture with a reference for the caller, or null.
    virtual IAVFrame* GetCurrentFrame() = 0;                                   // slot 16

    // The player's own, after the slots callers number.
    virtual void GetStats(VindelPlayStats* stats) = 0;                         // slot 17

protected:
    ~IPlayer() = default;
};

struct VindelDriverDesc {
    uintptr_t window;        // native window id (QWidget::winId)
    int32_t pixelFormat;     // 30
    int32_t driverMode;      // passed through
    int32_t reserved;
};

class IVideoDriver {
public:
    virtual void Release() = 0;                                                // slot 0
    // Left, top, right, bottom: the window area the driver owns.
    virtual void SetRect(const float viewport[4]) = 0;                         // slot 1
    // Starts a frame: the viewport is cleared to black.
    virtual void BeginFrame() = 0;                                             // slot 2
    // Scales the source rectangle of the frame (null: all of it) into `dst`.
    virtual void DrawFrame(IAVFrame* frame, const float* src, const float* dst) = 0;  // slot 3
    // Blends an ARGB colour over the rectangle.
    virtual void FillRect(const float rect[4], uint32_t argb) = 0;             // slot 4
    // `pattern`: 16 on/off pixels from the lowest bit (0xFFFF solid).
    virtual void DrawLine(float x1, float y1, float x2, float y2, uint32_t argb, uint16_t pattern,
                          int32_t width) = 0;                                  // slot 5
    // Presents: the frame becomes visible in the window.
    virtual void EndFrame() = 0;                                               // slot 6

protected:
    ~IVideoDriver() = default;
};

VINDEL_API IPlayer* CreatePlayer();
// True when the desktop's sound server answers, so other sounds of the
// program (the message boxes' chimes) may be played; asked at most until
// the first answer, and never again once none came.
VINDEL_API bool VindelSoundServerAnswers();
// Null (with the pending error) for a bad descriptor.
VINDEL_API IVideoDriver* CreateVideoDriver(const VindelDriverDesc* desc);

// For tests and tools: the last presented picture of a window as a QImage
// (ARGB32) copied into `*image` (a QImage*), and how many times its surface
// painted. False when no driver has drawn into that window.
VINDEL_API bool VindelCopySurface(uintptr_t window, void* image, uint32_t* paintCount);
