// Dravik: the media manager. It opens media through importers, describes
// movies and streams, builds and saves ".seix" edit timelines, hands out
// play sources that read frames frame-exactly, and loads the engine.
#pragma once

#include "lumo.h"

#include <cstddef>
#include <cstdint>

#if defined(DRAVIK_BUILD)
#define DRAVIK_API extern "C" __attribute__((visibility("default")))
#else
#define DRAVIK_API extern "C"
#endif

class IAVSource;

namespace AVBased {
// Implemented by the program: told when playback enters another segment.
class IOnItemChangedCallBack {
public:
    virtual bool OnItemChanged(uint32_t reserved1, int32_t segmentIndex, uint32_t reserved2) = 0;  // slot 0

protected:
    ~IOnItemChangedCallBack() = default;
};
} // namespace AVBased

// ---- Records -------------------------------------------------------------

struct KMSourceInfo {
    const char* sourceName;
    const char* importerName;   // "FFImporter", "ImageImporter" or "SimpleEditImporter"
    int32_t movieCount;
    int32_t reserved;
};

struct KMMediaStreamInfo {
    char* codecName;            // owned, freed with free
    int32_t type;               // 1 video, 2 audio, 3 subtitle
    int32_t streamId;
    char* language;
    char fourcc[4];
    char* title;
    int32_t width;
    int32_t height;
    uint32_t frameRateNum;
    uint32_t frameRateDen;
    uint32_t pixelAspect;       // numerator << 16 | denominator
    uint32_t bitRate;
    uint32_t sampleRate;
    int32_t reserved52;
    int32_t channels;
    int32_t bitsPerSample;
    int32_t reserved64;
    int32_t reserved68;
    double duration;            // seconds
    int32_t disposition;        // 1: default stream
    int32_t reserved84;
};

struct KMMovieEntry {
    int32_t startMs;
    int32_t endMs;
    char* title;
    char* language;
    char* reserved;
};

struct KMMovieInfo {
    char* name;
    int32_t movieId;
    int32_t streamCount;
    KMMediaStreamInfo* streams;
    int32_t metaCount;
    char** meta;                // 2 x metaCount texts
    int32_t entryCount;
    KMMovieEntry* entries;
    char* text;                 // the container's long name
    int32_t flags;              // 2: interlaced
    int32_t value;              // overall bit rate, kbit/s
};

struct KMPlayPacket {
    void* frame;                // IAVFrame* (type 1) or IAudioFrame* (type 2), borrowed
    int32_t reserved1;
    int32_t reserved2;
    uint8_t flags;              // bit 0: key frame
    uint8_t padding[3];
    int32_t reserved3;
    int32_t type;               // 1 video, 2 audio, 3 subtitle
};

struct KMClipDescriptor {
    const char* source;
    const char* importer;
    const char* audioSource;
    const char* audioImporter;
    int32_t audioLoop;
    int32_t startMs;
    int32_t endMs;
    int32_t cropLeft;
    int32_t cropTop;
    int32_t cropRight;
    int32_t cropBottom;
    int32_t reserved44;
    int32_t reserved48;
    int32_t padLeft;
    int32_t padTop;
    int32_t padRight;
    int32_t padBottom;
};
typedef KMClipDescriptor KMClipRecord;

struct KMOverlayRecord {
    int32_t reserved0;
    int32_t marker;
    int32_t reserved8;
    int32_t layer;
    int32_t one;
    int16_t x;
    int16_t y;
    int32_t reserved24;
    int32_t kind;
    uint16_t width;             // 0xFFFF: natural size
    uint16_t height;
    char extraPath1[512];
    char extraPath2[512];
    int32_t left;
    int32_t top;
    int32_t startMs;
    int32_t endMs;
    int32_t startAlpha;
    int32_t endAlpha;
};
static_assert(sizeof(KMOverlayRecord) == 1084, "KMOverlayRecord is 1084 bytes");
static_assert(offsetof(KMOverlayRecord, extraPath1) == 36, "extra path 1 at byte 36");
static_assert(offsetof(KMOverlayRecord, left) == 1060, "left at byte 1060");

// The layer record is the overlay record's first 1080 bytes.
struct KMLayerRecord {
    int32_t reserved0;
    int32_t marker;
    int32_t reserved8;
    int32_t layer;
    int32_t one;
    int16_t x;
    int16_t y;
    int32_t reserved24;
    int32_t kind;
    uint16_t width;             // 0 or 0xFFFF: natural size
    uint16_t height;
    char extraPath1[512];
    char extraPath2[512];
    int32_t left;
    int32_t top;
    int32_t startMs;
    int32_t endMs;
    int32_t startAlpha;
};
static_assert(sizeof(KMLayerRecord) == 1080, "KMLayerRecord is 1080 bytes");

struct KMMediaFormatRecord {
    uint32_t lengthMs;
    uint32_t width;
    uint32_t height;
    uint32_t reserved12;
    uint32_t frameRateNum;
    uint32_t frameRateDen;
    uint32_t sampleRate;
    uint32_t channels;
    uint32_t pixelAspect;
    uint32_t reserved36;
};
static_assert(sizeof(KMMediaFormatRecord) == 40, "KMMediaFormatRecord is 40 bytes");

#if UINTPTR_MAX == 0xffffffff
static_assert(sizeof(KMMediaStreamInfo) == 88, "KMMediaStreamInfo is 88 bytes");
static_assert(offsetof(KMMediaStreamInfo, duration) == 72, "duration at byte 72");
static_assert(sizeof(KMClipDescriptor) == 68, "KMClipDescriptor is 68 bytes");
static_assert(sizeof(KMPlayPacket) == 24, "KMPlayPacket is 24 bytes");
static_assert(offsetof(KMMovieInfo, streams) == 12, "streams at byte 12");
#endif

// ---- Filters ---------------------------------------------------------------

// Where a composited result goes: x, y and 12 reserved bytes (0).
struct KMPlacement {
    int16_t x;
    int16_t y;
    uint8_t reserved[12];
};
static_assert(sizeof(KMPlacement) == 16, "KMPlacement is 16 bytes");

// Flag of Process and ProcessReplace: composite the layers.
const uint32_t kFilterComposite = 0x80000000u;

class IAVFilter {
public:
    virtual void* QueryInterface(const char* name) = 0;                    // slot 0
    virtual void Release() = 0;                                            // slot 1
    // Parameter texts of the filter's name; an unknown name is ignored (true).
    virtual bool SetParam(const char* name, const char* value) = 0;        // slot 2
    // Repositions a filter with a source of its own ("audio_replace": 100 ns;
    // the composite's layers: ms).
    virtual bool Seek(int64_t time) = 0;                                   // slot 3

protected:
    ~IAVFilter() = default;
};

class IAVVideoFilter : public IAVFilter {
public:
    // Draws in place and returns the same frame.
    virtual IAVFrame* ProcessReplace(const KMPlacement* placement, uint32_t flags, IAVFrame* frame) = 0;  // slot 4
    virtual bool Process(const KMPlacement* placement, uint32_t flags, IAVFrame* frame) = 0;              // slot 5

protected:
    ~IAVVideoFilter() = default;
};

class IAVAudioFilter : public IAVFilter {
public:
    virtual int32_t Reserved4() = 0;                                       // slot 4
    virtual bool Process(IAudioFrame* frame) = 0;                          // slot 5

protected:
    ~IAVAudioFilter() = default;
};

// Renders font markup into a text layer.
class ISimpleHTMLRender {
public:
    virtual bool SetText(const char* markup) = 0;                          // slot 0

protected:
    ~ISimpleHTMLRender() = default;
};

class ILayerSource {
public:
    // "ISimpleHTMLRender" on a text layer.
    virtual void* QueryInterface(const char* name) = 0;                    // slot 0

protected:
    ~ILayerSource() = default;
};

// The layers of a "VideoComposite" filter; drawn in layer order.
class IAVComposite {
public:
    // Source: a picture path, or "SimpleHTMLTextImporter://" for text.
    virtual int32_t AddLayer(const char* source, const KMLayerRecord* layer) = 0;   // slot 0
    virtual bool RemoveLayer(int32_t handle) = 0;                                   // slot 1
    virtual bool GetLayer(int32_t handle, KMLayerRecord* layer) = 0;                // slot 2
    virtual bool SetLayer(int32_t handle, const KMLayerRecord* layer) = 0;          // slot 3
    virtual ILayerSource* GetLayerSource(int32_t handle) = 0;                       // slot 4
    virtual void RefreshLayer(int32_t handle) = 0;                                  // slot 5

protected:
    ~IAVComposite() = default;
};

// ---- Interfaces ----------------------------------------------------------

class IAVSourceSetProperty {
public:
    // Always true. Id 1: frame-exact seeking (the default); id 0: low latency.
    virtual bool SetProperty(int32_t id, int32_t value) = 0;                // slot 0

protected:
    ~IAVSourceSetProperty() = default;
};

class IAVPlaySource {
public:
    virtual void* QueryInterface(const char* name) = 0;                    // slot 0
    virtual void Release() = 0;                                            // slot 1
    // Frame-exact; the next packet read is the video frame at `ms`.
    virtual bool Seek(int32_t ms) = 0;                                     // slot 2
    virtual uint32_t GetDurationMs() = 0;                                  // slot 3
    virtual int32_t Reserved4() = 0;                                       // slot 4
    virtual int32_t GetMovieCount() = 0;                                   // slot 5
    virtual const KMMovieInfo* GetMovie(int32_t index) = 0;                // slot 6
    // The next packet in time order; false at the end.
    virtual bool Read(KMPlayPacket* packet, int32_t count, int32_t limit) = 0;  // slot 7

protected:
    ~IAVPlaySource() = default;
};

class IAVSource {
public:
    // "ISimpleEditTimeLine" (timeline importers) and "IAVSourceSetProperty".
    virtual void* QueryInterface(const char* name) = 0;                    // slot 0
    virtual void Release() = 0;                                            // slot 1
    virtual const KMSourceInfo* GetInfo() = 0;                             // slot 2
    virtual bool Open(const char* name) = 0;                               // slot 3
    virtual int32_t Reserved4() = 0;                                       // slot 4
    virtual int32_t GetMovieCount() = 0;                                   // slot 5
    virtual const KMMovieInfo* GetMovie(int32_t index) = 0;                // slot 6
    virtual int32_t Reserved7() = 0;                                       // slot 7
    // -1 for a stream id means "no stream of that kind".
    virtual IAVPlaySource* CreatePlaySource(int32_t movieId, int32_t videoStreamId, int32_t audioStreamId) = 0;  // slot 8
    virtual int32_t Reserved9() = 0;                                       // slot 9
    // Closes the opened file; a timeline view stays usable for building.
    virtual void Close() = 0;                                              // slot 10

protected:
    ~IAVSource() = default;
};

class ISimpleEditTimeLine {
public:
    virtual int32_t Reserved0() = 0;                                       // slot 0
    virtual bool Save(const char* path) = 0;                               // slot 1
    virtual void SetType(int32_t type) = 0;                                // slot 2
    virtual int32_t Reserved3() = 0;                                       // slot 3
    virtual void SetOutputSize(int32_t width, int32_t height, int32_t reserved) = 0;  // slot 4
    virtual int32_t Reserved5() = 0;                                       // slot 5
    virtual void SetFrameRate(double fps) = 0;                             // slot 6
    virtual int32_t Reserved7() = 0;                                       // slot 7
    virtual int32_t Reserved8() = 0;                                       // slot 8
    virtual bool AddAudioFile(const char* path, const char* importer, int32_t loop) = 0;  // slot 9
    virtual int32_t Reserved10() = 0;                                      // slot 10
    virtual bool AddImageClip(int32_t track, const char* source, const char* importer, int32_t startMs,
                              int32_t endMs, int32_t reserved1, int32_t reserved2) = 0;   // slot 11
    virtual bool AddClip(int32_t track, const KMClipDescriptor* clip) = 0;                // slot 12
    virtual int32_t Reserved13() = 0;                                      // slot 13
    virtual int32_t Reserved14() = 0;                                      // slot 14
    virtual int32_t Reserved15() = 0;                                      // slot 15
    virtual int32_t Reserved16() = 0;                                      // slot 16
    virtual int32_t Reserved17() = 0;                                      // slot 17
    virtual void Reset() = 0;                                              // slot 18
    virtual void SetVolume(int32_t track, double volume) = 0;              // slot 19
    virtual int32_t Reserved20() = 0;                                      // slot 20
    virtual void SetDeinterlace(int32_t track, bool on) = 0;               // slot 21
    virtual int32_t Reserved22() = 0;                                      // slot 22
    virtual int32_t CreateElement(int32_t track) = 0;                      // slot 23
    virtual bool AddEffect(int32_t track, int32_t element, const char* name, const char** names,
                           const char** values) = 0;                       // slot 24
    virtual int32_t Reserved25() = 0;                                      // slot 25
    virtual int32_t Reserved26() = 0;                                      // slot 26
    virtual bool AddOverlay(int32_t track, int32_t element, const char* source, const char* markup,
                            const KMOverlayRecord* overlay) = 0;          // slot 27
    virtual int32_t Reserved28() = 0;                                      // slot 28
    virtual int32_t Reserved29() = 0;                                      // slot 29
    virtual int32_t Reserved30() = 0;                                      // slot 30
    virtual int32_t Reserved31() = 0;                                      // slot 31
    virtual void SetAudioFades(int32_t track, int32_t fadeInMs, int32_t fadeOutMs) = 0;  // slot 32
    virtual int32_t Reserved33() = 0;                                      // slot 33
    virtual int32_t Reserved34() = 0;                                      // slot 34
    // Zero width and height words are filled with the segment's picture size.
    virtual void SetMediaFormat(int32_t track, KMMediaFormatRecord* format) = 0;         // slot 35
    virtual void SetChangeCallback(AVBased::IOnItemChangedCallBack* callback) = 0;       // slot 36
    virtual int32_t Reserved37() = 0;                                      // slot 37
    virtual void SetAudioRange(int32_t track, int32_t startMs, int32_t endMs) = 0;       // slot 38

    // Inspection, after the last slot callers number.
    virtual int32_t GetSegmentCount() = 0;                                 // slot 39
    // The length in ms (sources are opened to measure it); -1 on failure.
    virtual int64_t GetLengthMs() = 0;                                     // slot 40

protected:
    ~ISimpleEditTimeLine() = default;
};

class IAVManager {
public:
    virtual void Release() = 0;                                            // slot 0
    virtual IAVSource* CreateImporter(const char* name) = 0;               // slot 1
    virtual IAVSource* OpenSource(const char* path) = 0;                   // slot 2
    // Never null for the effect names and "VideoComposite"; an unknown name
    // gives a filter that leaves frames as they are.
    virtual IAVVideoFilter* CreateVideoFilter(const char* name) = 0;       // slot 3
    // "audio_fader", "audio_replace", "audio_volume"; never null (an unknown
    // name gives a filter that leaves sound alone).
    virtual IAVAudioFilter* CreateAudioFilter(const char* name) = 0;       // slot 4
    virtual int32_t FlushCaches() = 0;                                     // slot 5
    virtual int32_t Reserved6() = 0;                                       // slot 6
    virtual int32_t Reserved7() = 0;                                       // slot 7
    virtual int32_t Reserved8() = 0;                                       // slot 8
    virtual int32_t Reserved9() = 0;                                       // slot 9
    virtual int32_t Reserved10() = 0;                                      // slot 10
    virtual int32_t Reserved11() = 0;                                      // slot 11
    virtual int32_t Reserved12() = 0;                                      // slot 12
    virtual int32_t Reserved13() = 0;                                      // slot 13
    virtual int32_t Reserved14() = 0;                                      // slot 14
    virtual int32_t Reserved15() = 0;                                      // slot 15
    virtual int32_t Reserved16() = 0;                                      // slot 16
    virtual bool SetParameter(const char* name, const char* value) = 0;    // slot 17
    virtual int32_t Reserved18() = 0;                                      // slot 18
    virtual int32_t Reserved19() = 0;                                      // slot 19
    // Loads the engine library from the program folder once and returns
    // CreateMastrel(this, name): a new engine object on every call.
    virtual void* QueryModule(const char* name) = 0;                       // slot 20

protected:
    ~IAVManager() = default;
};

// `programFolder` ends with a separator; the second argument is reserved.
DRAVIK_API IAVManager* CreateAVManager(const char* programFolder, int32_t reserved);
