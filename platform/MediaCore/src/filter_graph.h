// A libavfilter graph that takes pictures of one size and pixel format
// through a filter chain; the readers and the one-picture deinterlacer share
// it so a chain gives the same pictures everywhere.
#pragma once

#include <cstdint>

extern "C" {
#include <libavfilter/avfilter.h>
}

#include <string>

namespace MediaCore {

class FilterGraph {
public:
    // A graph for pictures laid out like `layout`, through `chain` (the
    // libavfilter text). With `keepFormat` the pictures come out in the
    // layout's pixel format. Throws 10021008 with `failure` and FFmpeg's
    // reason when the chain cannot be built.
    FilterGraph(const AVFrame* layout, AVRational timeBase, const std::string& chain, bool keepFormat,
                const std::string& failure, const char* source);
    ~FilterGraph();
    FilterGraph(const FilterGraph&) = delete;
    FilterGraph& operator=(const FilterGraph&) = delete;

    // Whether a picture has the size and format the graph was built for.
    bool Fits(const AVFrame* frame) const;
    // Feeds a picture (the caller keeps its own); null ends the input.
    // FFmpeg's error number, negative on failure.
    int Push(const AVFrame* frame);
    // The next filtered picture, or null (and the reason in `error`) when
    // none is ready.
    AVFrame* Pull(int* error = nullptr);
    AVRational OutputTimeBase() const;

private:
    AVFilterGraph* graph_ = nullptr;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
    int width_ = 0, height_ = 0, format_ = -1;
};

} // namespace MediaCore
