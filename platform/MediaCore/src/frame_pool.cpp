#include "frame_pool.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <sys/mman.h>

#include <cstdint>

namespace MediaCore {

namespace {

const size_t kHugePage = size_t(2) << 20;
// Decoded pictures smaller than HD are left to FFmpeg.
const int64_t kMinPixels = int64_t(1920) * 1080;
const int kAlign = 64;
// Buffers this big are mapped on their own (a 1080p picture's colour planes
// are just under one huge page).
const size_t kMapAtLeast = size_t(1) << 20;

void Unmap(void* length, uint8_t* data)
{
    munmap(data, reinterpret_cast<size_t>(length));
}

// Fresh anonymous memory is zero already, so no pass clears it; only the
// 2 MiB-aligned part is asked for as huge pages, none is wasted rounding up.
AVBufferRef* MapHuge(void*, size_t size)
{
    const size_t length = (size + 4095) & ~size_t(4095);
    void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(raw) + kHugePage - 1) & ~(kHugePage - 1);
    const size_t head = start - reinterpret_cast<uintptr_t>(raw);
    if (head > 0)
        munmap(raw, head);
    if (kHugePage - head > 0)
        munmap(reinterpret_cast<uint8_t*>(start) + length, kHugePage - head);
    uint8_t* data = reinterpret_cast<uint8_t*>(start);
    madvise(data, length, MADV_HUGEPAGE);
    AVBufferRef* buffer = av_buffer_create(data, size, Unmap, reinterpret_cast<void*>(length), 0);
    if (!buffer)
        munmap(data, length);
    return buffer;
}

AVBufferRef* Allocate(void* opaque, size_t size)
{
    return size >= kMapAtLeast ? MapHuge(opaque, size) : av_buffer_alloc(size);
}

} // namespace

FramePool::~FramePool()
{
    Clear();
}

void FramePool::Serve(AVCodecContext* decoder)
{
    if (decoder->codec_type != AVMEDIA_TYPE_VIDEO || !decoder->codec ||
        !(decoder->codec->capabilities & AV_CODEC_CAP_DR1))
        return;
    decoder->opaque = this;
    decoder->get_buffer2 = GetBuffer;
}

void FramePool::Clear()
{
    for (AVBufferPool*& pool : pools_)
        av_buffer_pool_uninit(&pool);
    format_ = -1;
    width_ = height_ = 0;
    size_ = 0;
}

bool FramePool::Fill(AVFrame* frame)
{
    const AVPixelFormat format = static_cast<AVPixelFormat>(frame->format);
    const int size = av_image_get_buffer_size(format, frame->width, frame->height, kAlign);
    if (size < 0)
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!pools_[0] || size_t(size) != size_) {
        Clear();
        // Some slack past the last row, as libavutil's own buffers have.
        pools_[0] = av_buffer_pool_init2(size_t(size) + 1024, nullptr, Allocate, nullptr);
        size_ = size_t(size);
    }
    if (!pools_[0] || !(frame->buf[0] = av_buffer_pool_get(pools_[0])))
        return false;
    frame->extended_data = frame->data;
    return av_image_fill_arrays(frame->data, frame->linesize, frame->buf[0]->data, format, frame->width,
                                frame->height, kAlign) >= 0;
}

// The layout FFmpeg's own decoders' buffers have: the decoder's aligned
// size, line sizes aligned alike for every plane, each plane padded.
bool FramePool::Fit(AVCodecContext* decoder, const AVFrame* frame)
{
    if (frame->format == format_ && frame->width == width_ && frame->height == height_)
        return true;
    Clear();
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(decoder->pix_fmt);
    if (!desc || decoder->pix_fmt != frame->format ||
        (desc->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM)))
        return false;
    int w = frame->width;
    int h = frame->height;
    int align[AV_NUM_DATA_POINTERS] = {};
    avcodec_align_dimensions2(decoder, &w, &h, align);
    int linesize[4] = {};
    bool aligned = false;
    do {
        if (av_image_fill_linesizes(linesize, decoder->pix_fmt, w) < 0)
            return false;
        // Not each line size on its own: some codecs rely on the planes'
        // line sizes keeping their ratio.
        w += w & ~(w - 1);
        aligned = true;
        for (int i = 0; i < 4; ++i)
            aligned = aligned && (align[i] <= 0 || linesize[i] % align[i] == 0);
    } while (!aligned);
    ptrdiff_t strides[4] = {linesize[0], linesize[1], linesize[2], linesize[3]};
    size_t sizes[4] = {};
    if (av_image_fill_plane_sizes(sizes, decoder->pix_fmt, h, strides) < 0)
        return false;
    for (int i = 0; i < 4; ++i) {
        linesize_[i] = linesize[i];
        if (sizes[i] > 0 && !(pools_[i] = av_buffer_pool_init2(sizes[i] + 16 + kAlign - 1, nullptr, Allocate, nullptr))) {
            Clear();
            return false;
        }
    }
    format_ = frame->format;
    width_ = frame->width;
    height_ = frame->height;
    return true;
}

int FramePool::GetBuffer(AVCodecContext* decoder, AVFrame* frame, int flags)
{
    auto* self = static_cast<FramePool*>(decoder->opaque);
    if (int64_t(frame->width) * frame->height < kMinPixels || decoder->hw_frames_ctx)
        return avcodec_default_get_buffer2(decoder, frame, flags);
    std::lock_guard<std::mutex> lock(self->mutex_);
    if (!self->Fit(decoder, frame))
        return avcodec_default_get_buffer2(decoder, frame, flags);
    for (int i = 0; i < AV_NUM_DATA_POINTERS; ++i) {
        frame->data[i] = nullptr;
        frame->linesize[i] = 0;
    }
    for (int i = 0; i < 4 && self->pools_[i]; ++i) {
        frame->buf[i] = av_buffer_pool_get(self->pools_[i]);
        if (!frame->buf[i]) {
            for (int j = 0; j < i; ++j)
                av_buffer_unref(&frame->buf[j]);
            return AVERROR(ENOMEM);
        }
        frame->data[i] = frame->buf[i]->data;
        frame->linesize[i] = self->linesize_[i];
    }
    frame->extended_data = frame->data;
    return 0;
}

} // namespace MediaCore
