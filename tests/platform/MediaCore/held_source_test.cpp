// A source held for an output and then cut short or rewritten in place: the
// renderer that encodes titles and draws menus fails, naming the file,
// instead of holding a title's last picture, playing silence, or leaving a
// picture off a menu.
#include "base_exception.h"
#include "held_files.h"
#include "media_fixtures.h"
#include "seix_file.h"
#include "test_environment.h"
#include "timeline_renderer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

using namespace MediaCore;
using namespace mediafixtures;

namespace {

// Shrinks the file in place to `share` of its size, truncated to whole bytes. For example, a
// 1,000,000-byte clip with share 0.3 is left as its first 300,000 bytes.
void CutTo(const std::string& path, double share)
{
    std::filesystem::resize_file(path, static_cast<uintmax_t>(std::filesystem::file_size(path) * share));
}

// Moves the modification time 5 seconds later and leaves the content alone, so only the time stamp
// differs from when the file was held.
void Touch(const std::string& path)
{
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
}

// Builds a segment that plays `source` up to `endMs` milliseconds, with every other field at its
// default.
SeixSegment Segment(const std::string& source, int endMs)
{
    SeixSegment s;
    s.clip.source = source;
    s.clip.endMs = endMs;
    return s;
}

// A menu page: a black background with `picture` drawn on it.
SeixTimeline Menu(const std::string& folder, const std::string& picture)
{
    // The background is a 320 x 240 opaque black picture written into `folder`. Media format words
    // 1 and 2 are set to 720 and 576, and the tested picture is drawn over it at 100 x 100 on
    // layer 2.
    SeixTimeline menu;
    menu.type = 1;
    SeixSegment s = Segment(MakePicture(folder + "/menu.png", 320, 240, 0xFF000000), 1000);
    s.hasMediaFormat = true;
    s.mediaFormat[1] = 720;
    s.mediaFormat[2] = 576;
    SeixElement overlay;
    overlay.kind = SeixElement::kOverlay;
    overlay.overlay.source = picture;
    overlay.overlay.layer = 2;
    overlay.overlay.width = 100;
    overlay.overlay.height = 100;
    s.elements = {overlay};
    menu.segments.push_back(s);
    return menu;
}

// Every picture and the sound of a 3-second title.
void PlayTitle(TimelineRenderer& r)
{
    // Room for 4800 stereo sample pairs. Each call asks for 1920, which is 40 ms at 48 kHz. `us *
    // 48 / 1000` turns microseconds into sample frames, so 40000 us gives 1920. The 75 steps run
    // from 0 to 2.96 s.
    std::vector<int16_t> sound(4800 * 2);
    for (int64_t us = 0; us < 3000000; us += 40000) {
        r.VideoAt(us);
        r.AudioAt(us * 48 / 1000, 1920, sound.data());
    }
}

} // namespace

// Each row makes its source in a fresh temporary folder and holds it. It then either opens the
// renderer first or not, changes the file, and plays the whole title. The message and code of any
// CBaseException are kept for the checks after the try block.
TEST(HeldSource, ASourceChangedWhileAnOutputReadsItFailsNamingIt)
{
    struct Row {
        const char* name;
        // Made before the source is held; the renderer opens its sources
        // before `change` when `openFirst`.
        std::function<std::string(const std::string& folder)> source;
        std::function<SeixTimeline(const std::string& folder, const std::string& source)> timeline;
        bool openFirst;
        std::function<void(const std::string&)> change;
        const char* failure; // what the error says happened, or none
    };
    const auto clip = [](const std::string& folder) {
        ClipSpec spec;
        spec.seconds = 3.0;
        return MakeClip(folder + "/summer trip.mp4", spec);
    };
    const auto sound = [](const std::string& folder) {
        ClipSpec spec;
        spec.seconds = 3.0;
        spec.extra = "-vn";
        return MakeClip(folder + "/summer song.m4a", spec);
    };
    const auto photo = [](const std::string& folder) {
        return MakePicture(folder + "/summer photo.png", 64, 64, 0xFFFF0000, 0xFF00FF00);
    };
    const auto title = [](const std::string&, const std::string& source) {
        SeixTimeline t;
        t.segments.push_back(Segment(source, 3000));
        return t;
    };
    const auto music = [](const std::string& folder, const std::string& source) {
        SeixTimeline t;
        t.audioFile = SeixAudioFile{source, std::string("FFImporter"), 0};
        t.segments.push_back(Segment(MakePicture(folder + "/still.png", 320, 240, 0xFF000000), 3000));
        t.segments.back().clip.importer = std::string("ImageImporter");
        return t;
    };
    // Keeps 30% of the file, enough to cut the 3-second sources short.
    const auto cut = [](const std::string& p) { CutTo(p, 0.3); };
    const Row rows[] = {
        {"clip cut in place while its title is encoded", clip, title, true, cut, "was cut short"},
        {"clip cut in place before its title is encoded", clip, title, false, cut, "was cut short"},
        {"clip rewritten in place by a longer one", clip, title, true,
         [](const std::string& p) {
             ClipSpec longer;
             longer.seconds = 5.0;
             // A 5-second clip made beside the source is copied over it, so the path stays the
             // same while the length and content change.
             const std::string other = MakeClip(std::filesystem::path(p).parent_path().string() + "/other.mp4", longer);
             std::filesystem::copy_file(other, p, std::filesystem::copy_options::overwrite_existing);
         },
         "was changed"},
        {"clip touched only", clip, title, false, Touch, "was changed"},
        {"clip renamed: read as it was checked", clip, title, true,
         [](const std::string& p) { std::filesystem::rename(p, p + ".moved"); }, nullptr},
        {"music cut in place while it plays", sound, music, true, cut, "was cut short"},
        {"picture on a menu cut in place", photo, Menu, false, cut, "was cut short"},
        {"picture on a menu touched only", photo, Menu, false, Touch, "was changed"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string folder = testsupport::MakeTempDir("held source");
        const std::string source = row.source(folder);
        KalvoBased::CHeldFiles held;
        // An empty result from Hold is what the test requires before any change is made.
        ASSERT_TRUE(held.Hold({source}).empty());
        std::string message;
        int32_t code = 0;
        try {
            std::unique_ptr<TimelineRenderer> r;
            if (row.openFirst) {
                r = std::make_unique<TimelineRenderer>(row.timeline(folder, source), NestingChain{});
                // Drawing the first picture here makes the renderer open its sources before
                // `change` runs.
                r->VideoAt(0);
            }
            row.change(source);
            // Rows without `openFirst` build the renderer only after the file was changed.
            if (!r)
                r = std::make_unique<TimelineRenderer>(row.timeline(folder, source), NestingChain{});
            PlayTitle(*r);
        } catch (const CBaseException& e) {
            message = e.message();
            code = e.code();
        }
        // A row with no failure text must run through without any exception, leaving `message`
        // empty.
        if (!row.failure) {
            EXPECT_EQ("", message);
            continue;
        }
        EXPECT_EQ(KALVO_ERR_BAD_FILE, code) << message;
        // The reason must quote the source's full path in single quotes, followed by the row's
        // failure text.
        EXPECT_NE(message.find("The file '" + source + "' " + row.failure + " while the disc was being made"),
                  std::string::npos)
            << message;
    }
}

// A picture the output holds that cannot be drawn on its menu fails the
// output with its reason, rather than leaving the menu without it.
TEST(HeldSource, AHeldPictureThatCannotBeDrawnOnAMenuFailsIt)
{
    // The file carries a picture's name but holds plain text, and holding it still succeeds. If
    // nothing throws, `message` stays empty and the `find` check below fails.
    const std::string folder = testsupport::MakeTempDir("held picture");
    const std::string picture = folder + "/summer photo.png";
    testsupport::WriteFile(picture, "no picture at all");
    KalvoBased::CHeldFiles held;
    ASSERT_TRUE(held.Hold({picture}).empty());
    std::string message;
    try {
        TimelineRenderer r(Menu(folder, picture), NestingChain{});
        r.VideoAt(0);
    } catch (const CBaseException& e) {
        message = e.message();
    }
    EXPECT_NE(message.find(picture), std::string::npos) << message;
}
