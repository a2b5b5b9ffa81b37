/*
 * Builds an ffmpeg filter graph of four RGB colour sources stacked side by side with a white
 * square drawn on them, converts it once to the spec's matrix and range, and encodes it with
 * libx264; a file already at the path is reused whatever the spec.
 */
#include "bars_clip.h"

#include "test_environment.h"

#include <gtest/gtest.h>

#include <sstream>

namespace mediafixtures {

std::string MakeBarsClip(const std::string& path, const BarsClip& spec)
{
    if (testsupport::PathExists(path))
        return path;
    // For 1280 x 720 each bar is 320 wide and the square is 90 on a side, drawn 45 in from the top
    // and left.
    const int bar = spec.width / 4, side = spec.height / 8;
    std::ostringstream graph;
    const char* colours[] = {"0xFF00FF", "0x0000FF", "0xFFFF00", "0x00FF00"};
    // The bars are made in RGB and converted once, by the named matrix.
    for (int i = 0; i < 4; ++i)
        graph << "color=c=" << colours[i] << ":s=" << bar << "x" << spec.height << ":r=25:d=" << spec.seconds
              << ",format=rgb24[b" << i << "];";
    graph << "[b0][b1][b2][b3]hstack=4,drawbox=x=" << side / 2 << ":y=" << side / 2 << ":w=" << side << ":h=" << side
          << ":color=white:t=fill,scale=out_color_matrix=" << spec.matrix
          << ":out_range=" << (spec.fullRange ? "pc" : "tv") << ",format=" << (spec.fullRange ? "yuvj420p" : "yuv420p");
    const std::string range = spec.fullRange ? "pc" : "tv";
    // Any matrix other than bt709 gets bt470bg primaries and the gamma28 transfer in the tags.
    const std::string primaries = spec.matrix == "bt709" ? "bt709" : "bt470bg";
    const std::string transfer = spec.matrix == "bt709" ? "bt709" : "gamma28";
    std::ostringstream cmd;
    cmd << "ffmpeg -nostdin -v error -y -filter_complex " << testsupport::ShellQuote(graph.str());
    if (spec.tagged)
        cmd << " -colorspace " << spec.matrix << " -color_primaries " << primaries << " -color_trc " << transfer
            << " -color_range " << range;
    cmd << " -c:v libx264 -crf 8 -g 12 " << testsupport::ShellQuote(path);
    if (testsupport::RunShell(cmd.str()) != 0)
        ADD_FAILURE() << "fixture failed: " << cmd.str();
    return path;
}

} // namespace mediafixtures
