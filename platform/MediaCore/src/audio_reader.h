// Decodes one audio stream of a file into 48000 Hz signed 16-bit samples
// (the sound format of the whole media core: stereo, or the 5.1 a surround
// disc asks for) and reads them by sample position.
#pragma once

#include "av_util.h"

#include <deque>
#include <string>

struct SwrContext;

namespace MediaCore {

constexpr int kSampleRate = 48000;
constexpr int kChannels = 2;

class AudioReader {
public:
    // streamIndex -2 takes the first audio stream; `channels` is the
    // interleaved count read (FFmpeg's usual layout for it). Throws when
    // the file has no such stream or its codec cannot be decoded.
    AudioReader(const std::string& path, int streamIndex, int channels = kChannels);
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    // Length in 48 kHz sample frames.
    int64_t LengthSamples() const { return lengthSamples_; }
    // Fills `count` sample frames from position `pos` (counted from the
    // file's time origin, as the pictures are); silence where
    // the stream has none.
    void Read(int64_t pos, int count, int16_t* out);

private:
    void Seek(int64_t pos);
    bool DecodeMore();
    void Append(const AVFrame* frame);

    std::string path_;
    int channels_ = kChannels;
    FormatPtr format_;
    CodecPtr decoder_;
    AVStream* stream_ = nullptr;
    SwrContext* swr_ = nullptr;
    PacketPtr packet_;
    int64_t originUs_ = 0;      // the file's time origin, shared with its pictures
    int64_t firstSample_ = 0;   // where the stream's sound starts after the origin
    int64_t lengthSamples_ = 0;
    bool demuxEnded_ = false;
    bool ended_ = false;
    bool needPosition_ = true;
    bool warnedDamage_ = false;
    bool warnedEnd_ = false;
    int64_t decodedEnd_ = 0;         // the furthest sound decoded so far
    int64_t bufferStart_ = 0;        // position of buffer_[0]
    std::deque<int16_t> buffer_;     // interleaved
};

} // namespace MediaCore
