// Buffers for pictures made again and again at one size, by a decoder or
// by an edit, reused once let go. Big ones come from memory the kernel may
// back with 2 MiB pages and that no pass clears: a 4K decoder otherwise
// spends a fifth of its time faulting in and zeroing 4 KiB pages.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstddef>
#include <mutex>

namespace MediaCore {

class FramePool {
public:
    FramePool() = default;
    // Pictures still held elsewhere keep their memory until let go.
    ~FramePool();
    FramePool(const FramePool&) = delete;
    FramePool& operator=(const FramePool&) = delete;

    // Gives `frame` (format, width and height set) its planes, in one
    // buffer. False when out of memory.
    bool Fill(AVFrame* frame);

    // Makes `decoder`, not yet opened, take pictures of HD size and more
    // from this pool (smaller ones as FFmpeg gives them), laid out as
    // FFmpeg's own. The pool must outlive the decoder; a pool serves one
    // decoder and is not also filled.
    void Serve(AVCodecContext* decoder);

private:
    static int GetBuffer(AVCodecContext* decoder, AVFrame* frame, int flags);
    // Sets the planes' pools up for the decoder's pictures like `frame`;
    // false when their layout is not known.
    bool Fit(AVCodecContext* decoder, const AVFrame* frame);
    void Clear();

    std::mutex mutex_;
    int format_ = -1;
    int width_ = 0;
    int height_ = 0;
    size_t size_ = 0;  // of Fill's buffers
    int linesize_[4] = {};
    AVBufferPool* pools_[4] = {};
};

} // namespace MediaCore
