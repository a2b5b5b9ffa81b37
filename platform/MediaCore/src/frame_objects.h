// The frame objects behind Lumo's interfaces, shared by every library that
// hands frames out (play sources, converters, fillers).
#pragma once

#include "lumo.h"
#include "picture.h"

#include <atomic>

namespace MediaCore {

// A reference-counted picture; starts with one reference (the producer's).
class CAVFrame final : public IAVFrame {
public:
    CAVFrame(Picture picture, uint32_t timestampMs) : picture_(std::move(picture)), timestamp_(timestampMs) {}

    int32_t GetPixelFormat() override;
    void GetSize(uint32_t* width, uint32_t* height) override;
    void Release() override;
    void AddRef() override { refs_.fetch_add(1); }
    bool IsTopDown() override { return true; }
    int32_t Reserved5() override { return 0; }
    int32_t Reserved6() override { return 0; }
    uint32_t GetTimestamp() override { return timestamp_; }
    uint8_t* GetPlane(int32_t plane, int32_t* rowBytes, int32_t* stride, int32_t* rows) override;
    const AVFrame* GetAVFrame() override { return picture_.get(); }

private:
    ~CAVFrame() = default;
    Picture picture_;
    uint32_t timestamp_;
    std::atomic<int> refs_{1};
};

// The picture behind any IAVFrame (ours, or a caller's through GetPlane).
Picture PictureOf(IAVFrame* frame);

class CAudioFrame final : public IAudioFrame {
public:
    int64_t GetTimestamp() override { return time_; }
    uint8_t* GetData() override { return data_; }
    uint32_t GetSize() override { return size_; }
    int32_t GetSampleRate() override { return rate_; }
    int32_t GetChannels() override { return channels_; }
    int32_t GetSampleFormat() override { return format_; }

    void Set(uint8_t* data, uint32_t size, int64_t time) { data_ = data, size_ = size, time_ = time; }
    void SetFormat(int32_t rate, int32_t channels, int32_t format) { rate_ = rate, channels_ = channels, format_ = format; }

private:
    uint8_t* data_ = nullptr;
    uint32_t size_ = 0;
    int64_t time_ = 0;
    int32_t rate_ = 44100;
    int32_t channels_ = 2;
    int32_t format_ = 3;
};

} // namespace MediaCore
