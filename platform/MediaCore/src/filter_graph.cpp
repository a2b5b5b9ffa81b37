/*
 * Wraps a libavfilter graph running from a "buffer" source to a "buffersink" sink, with the
 * caller's filter text linked in between. The constructor builds and configures the whole graph or
 * throws; afterwards pictures go in through Push and filtered pictures come out through Pull, in
 * that order, until a null Push ends the input. Fits tells callers when a picture no longer
 * matches the size and format the source was set up for.
 */
#include "filter_graph.h"

#include "av_util.h"
#include "base_exception.h"
#include "number_text.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
}

#include <cstdio>

namespace MediaCore {

FilterGraph::FilterGraph(const AVFrame* layout, AVRational timeBase, const std::string& chain, bool keepFormat,
                         const std::string& failure, const char* source)
    : width_(layout->width), height_(layout->height), format_(layout->format)
{
    ClassicNumbers numbers;
    graph_ = avfilter_graph_alloc();
    if (!graph_)
        KALVO_THROW(KALVO_ERR_NO_MEMORY, "Err: Out of memory", source);
    // One thread, so the filters run only on the calling thread.
    graph_->nb_threads = 1;
    // An unset aspect (numerator 0) is given to the source as square pixels, 1/1.
    AVRational sar = layout->sample_aspect_ratio.num > 0 ? layout->sample_aspect_ratio : AVRational{1, 1};
    char args[256];
    snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d", width_, height_,
             format_, timeBase.num, timeBase.den, sar.num, sar.den);
    int error = avfilter_graph_create_filter(&source_, avfilter_get_by_name("buffer"), "in", args, nullptr, graph_);
    if (error >= 0)
        error = avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph_);
    // Restricting the sink to the layout's format makes libavfilter convert the chain's output
    // back to it.
    if (error >= 0 && keepFormat) {
        const int formats[] = {format_, AV_PIX_FMT_NONE};
        error = av_opt_set_int_list(sink_, "pix_fmts", formats, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN);
    }
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    if (error >= 0 && (!outputs || !inputs))
        error = AVERROR(ENOMEM);
    // The chain's open input is labelled "in" and fed by the source; its open output is labelled
    // "out" and drains into the sink.
    if (error >= 0) {
        outputs->name = av_strdup("in");
        outputs->filter_ctx = source_;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink_;
        error = avfilter_graph_parse_ptr(graph_, chain.c_str(), &inputs, &outputs, nullptr);
        if (error >= 0)
            error = avfilter_graph_config(graph_, nullptr);
    }
    // Freed on every path, whether parsing succeeded or not.
    avfilter_inout_free(&outputs);
    avfilter_inout_free(&inputs);
    // The destructor does not run when a constructor throws, so the graph is freed here first.
    if (error < 0) {
        avfilter_graph_free(&graph_);
        KALVO_THROW(KALVO_ERR_FAILED, failure + ": " + AvErrorText(error), source);
    }
}

FilterGraph::~FilterGraph()
{
    avfilter_graph_free(&graph_);
}

bool FilterGraph::Fits(const AVFrame* frame) const
{
    return frame->width == width_ && frame->height == height_ && frame->format == format_;
}

int FilterGraph::Push(const AVFrame* frame)
{
    // KEEP_REF leaves the caller's picture alone (copying it when it is not
    // reference-counted).
    return av_buffersrc_add_frame_flags(source_, const_cast<AVFrame*>(frame), frame ? AV_BUFFERSRC_FLAG_KEEP_REF : 0);
}

// The caller owns a returned picture; AVERROR(EAGAIN) means more input is needed, AVERROR_EOF that
// the flushed input is spent.
AVFrame* FilterGraph::Pull(int* error)
{
    AVFrame* frame = av_frame_alloc();
    int result = frame ? av_buffersink_get_frame(sink_, frame) : AVERROR(ENOMEM);
    if (result < 0)
        av_frame_free(&frame);
    if (error)
        *error = result;
    return frame;
}

// The chain can change the time base, so read it from the sink rather than assuming the input's.
AVRational FilterGraph::OutputTimeBase() const
{
    return av_buffersink_get_time_base(sink_);
}

} // namespace MediaCore
