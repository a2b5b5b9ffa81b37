// CSimpleEditTimeLine: the editing view of a "SimpleEditImporter"; every
// call changes the importer's timeline model, and Save writes it as ".seix".
#pragma once

#include "dravik.h"
#include "timeline_state.h"

#include <memory>

namespace Dravik {

// An editing interface over a shared TimelineState, holding no state of its own beyond that
// pointer.
class CSimpleEditTimeLine final : public ISimpleEditTimeLine {
public:
    // Edits made here are seen by every play source built from the same state.
    explicit CSimpleEditTimeLine(std::shared_ptr<TimelineState> state) : state_(std::move(state)) {}

    // Each ReservedN slot returns 0 and changes nothing.
    int32_t Reserved0() override { return 0; }
    bool Save(const char* path) override;
    void SetType(int32_t type) override;
    int32_t Reserved3() override { return 0; }
    void SetOutputSize(int32_t width, int32_t height, int32_t reserved) override;
    int32_t Reserved5() override { return 0; }
    void SetFrameRate(double fps) override;
    int32_t Reserved7() override { return 0; }
    int32_t Reserved8() override { return 0; }
    // Replaces the one audio file of the timeline rather than adding a second.
    bool AddAudioFile(const char* path, const char* importer, int32_t loop) override;
    int32_t Reserved10() override { return 0; }
    bool AddImageClip(int32_t track, const char* source, const char* importer, int32_t startMs, int32_t endMs,
                      int32_t reserved1, int32_t reserved2) override;
    bool AddClip(int32_t track, const KMClipDescriptor* clip) override;
    int32_t Reserved13() override { return 0; }
    int32_t Reserved14() override { return 0; }
    int32_t Reserved15() override { return 0; }
    int32_t Reserved16() override { return 0; }
    int32_t Reserved17() override { return 0; }
    void Reset() override;
    void SetVolume(int32_t track, double volume) override;
    int32_t Reserved20() override { return 0; }
    void SetDeinterlace(int32_t track, bool on) override;
    int32_t Reserved22() override { return 0; }
    // Returns the new element's handle, or -1 for an unknown track.
    int32_t CreateElement(int32_t track) override;
    bool AddEffect(int32_t track, int32_t element, const char* name, const char** names,
                   const char** values) override;
    int32_t Reserved25() override { return 0; }
    int32_t Reserved26() override { return 0; }
    bool AddOverlay(int32_t track, int32_t element, const char* source, const char* markup,
                    const KMOverlayRecord* overlay) override;
    int32_t Reserved28() override { return 0; }
    int32_t Reserved29() override { return 0; }
    int32_t Reserved30() override { return 0; }
    int32_t Reserved31() override { return 0; }
    void SetAudioFades(int32_t track, int32_t fadeInMs, int32_t fadeOutMs) override;
    int32_t Reserved33() override { return 0; }
    int32_t Reserved34() override { return 0; }
    void SetMediaFormat(int32_t track, KMMediaFormatRecord* format) override;
    void SetChangeCallback(AVBased::IOnItemChangedCallBack* callback) override;
    int32_t Reserved37() override { return 0; }
    void SetAudioRange(int32_t track, int32_t startMs, int32_t endMs) override;
    // One segment per track, so this is the track count.
    int32_t GetSegmentCount() override;
    // Builds a renderer on each call; -1 when that fails.
    int64_t GetLengthMs() override;

private:
    MediaCore::SeixSegment& Segment(int32_t track);
    MediaCore::SeixElement& Element(int32_t track, int32_t handle);
    // Appends a segment for track -1 or one past the end; otherwise replaces only the clip of an
    // existing track.
    bool PutClip(int32_t track, const MediaCore::SeixClip& clip);

    // Shared with the importer and its play sources; every edit goes through it.
    std::shared_ptr<TimelineState> state_;
};

} // namespace Dravik
