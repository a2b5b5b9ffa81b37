// CNembra_FfmpegReader: MP3 and ASF (WMA, WMV) files decoded through
// FFmpeg into CD audio. Only the "mp3" and "asf" demuxers are accepted, and
// only on the file's content: FFmpeg's general probe would take the MPEG
// program streams inside a DVD image or a video file for audio.
#pragma once

#include "audio/cnembra_readonlyfilestream.h"

#include <cstdint>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct SwrContext;

class CNembra_FfmpegReader {
public:
    CNembra_FfmpegReader() = default;
    ~CNembra_FfmpegReader() { Close(); }
    CNembra_FfmpegReader(const CNembra_FfmpegReader&) = delete;
    CNembra_FfmpegReader& operator=(const CNembra_FfmpegReader&) = delete;

    // 0, or a status (FFmpeg's negative codes passed through). *notAccepted
    // is set when the file is not MP3 or ASF at all.
    uint32_t Open(const char* fileName, bool* notAccepted);
    // Decodes into the buffer until it is full or the stream ends.
    uint32_t Read(uint8_t* buffer, uint32_t size, uint32_t* got);
    // Starts again from the first sample (the file is opened anew, so that
    // the second pass decodes exactly what the first did).
    uint32_t SeekToBegin();
    // Decodes the whole file to count its bytes, then starts again.
    uint32_t UncompressedSize(uint64_t* size);
    void Close();

private:
    uint32_t OpenDecoder();
    // Converts the decoded frame (or, with null, what the resampler still
    // holds) into pending_.
    uint32_t Convert(const AVFrame* frame);
    // Produces more PCM into pending_; false at the end of the stream.
    bool Produce(uint32_t* status);

    std::string fileName_;
    CNembra_ReadOnlyFileStream stream_;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* decoder_ = nullptr;
    SwrContext* resampler_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int streamIndex_ = -1;
    bool demuxerDone_ = false;
    bool decoderDone_ = false;
    bool resamplerDone_ = false;
    // PCM decoded but not yet handed out: the rest of the last frame.
    std::vector<uint8_t> pending_;
    size_t pendingUsed_ = 0;
};
