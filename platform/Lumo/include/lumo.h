// Lumo: frames, frame fillers, image converters and the deinterlacer.
// Pixel format 30 is 32-bit ARGB in Qt's ARGB32 layout (bytes B, G, R, A),
// lines top-down; 0 is a frame in its decoder's own format.
#pragma once

#include <cstdint>

struct AVFrame;

#if defined(LUMO_BUILD)
#define LUMO_API extern "C" __attribute__((visibility("default")))
#else
#define LUMO_API extern "C"
#endif

enum LumoPixelFormat : int32_t {
    kLumoNativeFormat = 0,
    kLumoArgb32 = 30,
};

// A picture. Frames handed out by a play source, a converter or a filler
// are borrowed until that producer's next such call; AddRef keeps one longer.
class IAVFrame {
public:
    virtual int32_t GetPixelFormat() = 0;                                   // slot 0
    virtual void GetSize(uint32_t* width, uint32_t* height) = 0;            // slot 1
    virtual void Release() = 0;                                             // slot 2
    virtual void AddRef() = 0;                                              // slot 3
    virtual bool IsTopDown() = 0;                                           // slot 4
    virtual int32_t Reserved5() = 0;                                        // slot 5
    virtual int32_t Reserved6() = 0;                                        // slot 6
    // Presentation time in ms on the delivering source's time line.
    virtual uint32_t GetTimestamp() = 0;                                    // slot 7
    // Writable data of one plane; any of the out-pointers may be null.
    virtual uint8_t* GetPlane(int32_t plane, int32_t* rowBytes, int32_t* stride, int32_t* rows) = 0;  // slot 8
    // The media libraries' own: the FFmpeg frame behind it, or null.
    virtual const AVFrame* GetAVFrame() = 0;                                // slot 9

protected:
    ~IAVFrame() = default;
};

// Sound: signed 16-bit interleaved samples (format 3).
class IAudioFrame {
public:
    // Time of the first sample in 100-ns units.
    virtual int64_t GetTimestamp() = 0;                                     // slot 0
    virtual uint8_t* GetData() = 0;                                         // slot 1
    virtual uint32_t GetSize() = 0;                                         // slot 2: bytes
    virtual int32_t GetSampleRate() = 0;                                    // slot 3
    virtual int32_t GetChannels() = 0;                                      // slot 4
    virtual int32_t GetSampleFormat() = 0;                                  // slot 5

protected:
    ~IAudioFrame() = default;
};

class IImageConverter {
public:
    virtual int32_t Reserved0() = 0;                                        // slot 0
    // The converted frame, owned by the converter until its next Convert
    // or Release; null (with the pending error) on failure.
    virtual IAVFrame* Convert(IAVFrame* frame) = 0;                         // slot 1
    virtual void Release() = 0;                                             // slot 2

protected:
    ~IImageConverter() = default;
};

class IImageDeinterlace {
public:
    virtual void Release() = 0;                                             // slot 0
    virtual int32_t Reserved1() = 0;                                        // slot 1
    // Deinterlaces in place, any pixel format.
    virtual bool Process(IAVFrame* frame) = 0;                              // slot 2

protected:
    ~IImageDeinterlace() = default;
};

class IRawVideoFrameFiller {
public:
    virtual void Release() = 0;                                             // slot 0
    virtual bool Init(int32_t format, int32_t width, int32_t height, int32_t reserved) = 0;  // slot 1
    // Wraps the caller's bits without copying.
    virtual void FillPlane(int32_t plane, uint8_t* bits, int32_t stride) = 0;                // slot 2
    // Owned by the filler; valid until Release or the next Init.
    virtual IAVFrame* GetFrame() = 0;                                       // slot 3

protected:
    ~IRawVideoFrameFiller() = default;
};

class IRawAudioFrameFiller {
public:
    virtual void Release() = 0;                                             // slot 0
    virtual void FillBuffer(uint8_t* data, uint32_t size) = 0;              // slot 1
    virtual void SetTime(int64_t time) = 0;                                 // slot 2: 100 ns
    // Over the same buffer; 44100 Hz, 2 channels, 16-bit unless SetFormat.
    virtual IAudioFrame* GetFrame() = 0;                                    // slot 3
    virtual void SetFormat(int32_t rate, int32_t channels, int32_t format) = 0;  // slot 4

protected:
    ~IRawAudioFrameFiller() = default;
};

// Converts any frame to format 30 at its own size; format 0 gives a
// writable copy in the frame's own format instead.
LUMO_API IImageConverter* CreateImageConverter(int32_t format);
// Converts to format 30 at width x height; quality 1 is bilinear.
LUMO_API IImageConverter* CreateImageConverterEx(int32_t format, int32_t width, int32_t height, int32_t quality);
// A writable copy of the area (left, top, width, height) of each frame, in
// the frame's own format; Convert fails when the area leaves the frame or
// its corner is off a YUV frame's chroma grid.
LUMO_API IImageConverter* CreateImageCutter(int32_t left, int32_t top, int32_t width, int32_t height);
LUMO_API IImageDeinterlace* CreateImageDeinterlace();
LUMO_API IRawVideoFrameFiller* CreateRawVideoFrameFiller();
LUMO_API IRawAudioFrameFiller* CreateRawAudioFrameFiller();
