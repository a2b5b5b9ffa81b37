/*
 * Builds a folder of sample media for the creator tests once per process and writes project files
 * that use it. The media are three short clips from ffmpeg, a gradient background and three
 * button-layer pictures from convert, and five seix files that point at them. Media() builds the
 * folder on its first call and keeps it in a function-local static, so later callers share the
 * same paths. WriteProject fills a CDiscProject from those sources, sets its base information and
 * saves it as project.xml. Any failed external command or save ends the process with abort instead
 * of returning an error.
 */
#include "creator_fixtures.h"

#include "cdiscproject.h"
#include "test_environment.h"

#include <cstdlib>

using testsupport::RunShell;
using testsupport::ShellQuote;
using testsupport::WriteFile;

namespace creatortest {

namespace {

void Clip(const std::string& path, const char* pattern, int seconds)
{
    // Generates a 320x240, 25 fps test pattern with a 500 Hz tone, cut to the given seconds and
    // encoded as H.264 with AAC; the output path is shell-quoted.
    std::string command = "ffmpeg -nostdin -y -loglevel error -f lavfi -i " + std::string(pattern) +
                          "=size=320x240:rate=25 -f lavfi -i sine=frequency=500:sample_rate=44100 -t " +
                          std::to_string(seconds) + " -pix_fmt yuv420p -c:v libx264 -preset ultrafast -c:a aac " +
                          ShellQuote(path);
    if (RunShell(command) != 0)
        abort();
}

void Seix(const std::string& path, const std::string& clip, const char* importer, int endMs)
{
    // Writes a seix with one segment holding a single clip; the video clips here pass -1 as the
    // end and the still pictures pass 2000.
    WriteFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<seix version=\"1\" type=\"0\">\n"
                    "  <segment><clip via=\"11\" src=\"" + clip + "\" importer=\"" + importer +
                        "\" start=\"0\" end=\"" + std::to_string(endMs) + "\" /></segment>\n</seix>\n");
}

JobMedia Make()
{
    JobMedia media;
    // The folder name contains a space, so every path put into a shell command goes through
    // ShellQuote or single quotes.
    media.folder = testsupport::MakeTempDir("job media");
    const std::string& f = media.folder;
    Clip(f + "/title1.mp4", "testsrc2", 3);
    Clip(f + "/title2.mp4", "smptebars", 2);
    Clip(f + "/motion.mp4", "mandelbrot", 2);
    // Only the path is set here; the convert chain below creates the file.
    media.background = f + "/background.png";
    // The button layers: nothing in the normal state, one colour for the
    // highlighted and another for the selected buttons.
    std::string draw = "-fill '#e0c040' -draw 'rectangle 40,360 190,400' -draw 'rectangle 200,360 350,400' "
                       "-draw 'rectangle 360,360 510,400' -draw 'rectangle 440,360 590,400' "
                       "-draw 'rectangle 520,360 670,400'";
    // All four pictures are 720x576 and chained with &&, so the first failure stops the chain. The
    // select layer is the highlight rectangles recoloured from #e0c040 to #40c0e0.
    if (RunShell("cd " + ShellQuote(f) + " && convert -size 720x576 gradient:'#203050-#102030' background.png && "
                 "convert -size 720x576 xc:none normal.png && "
                 "convert -size 720x576 xc:none " + draw + " highlight.png && "
                 "convert -size 720x576 xc:none " + draw + " -fill '#40c0e0' -opaque '#e0c040' select.png") != 0)
        abort();
    samples::SampleSources& s = media.sources;
    s.title1 = f + "/title1.seix";
    s.title2 = f + "/title2.seix";
    s.mainMenu = f + "/main.seix";
    s.mainMotion = f + "/main-motion.seix";
    s.chapterMenu = f + "/chapters.seix";
    s.picture = f + "/highlight.png";
    Seix(s.title1, f + "/title1.mp4", "FFImporter", -1);
    Seix(s.title2, f + "/title2.mp4", "FFImporter", -1);
    Seix(s.mainMenu, media.background, "ImageImporter", 2000);
    Seix(s.mainMotion, f + "/motion.mp4", "FFImporter", -1);
    Seix(s.chapterMenu, media.background, "ImageImporter", 2000);
    return media;
}

} // namespace

const JobMedia& Media()
{
    // Built on the first call and kept until the process exits.
    static JobMedia media = Make();
    return media;
}

std::string WriteProject(const std::string& folder, uint32_t menuMode, uint32_t createMode, const char* profile)
{
    // Uses the shared sample sources, so the first call also builds the media.
    return WriteProject(folder, menuMode, createMode, profile, Media().sources);
}

std::string WriteProject(const std::string& folder, uint32_t menuMode, uint32_t createMode, const char* profile,
                         const samples::SampleSources& sources, const std::string& drive)
{
    AVBased::CDiscProject project;
    AVBased::ISetDiscProject* root = project.GetProjectSetter();
    std::string output = folder + "/out";
    samples::FillSample(root, menuMode, output, sources);
    std::string profilePath = testsupport::ProgramFolder() + "/Profile/" + profile;
    // The same menuMode given to FillSample is stored here too; the output goes to folder/out and
    // the profile is read from the Profile folder beside the program.
    root->GetBaseInfoSetter()->SetBaseInfo(menuMode, createMode, 0, 0, 2, 2, 4, output.c_str(),
                                           profilePath.c_str(), "JOB", drive.c_str());
    std::string file = folder + "/project.xml";
    // A project that cannot be saved aborts; otherwise the path of the saved file is returned.
    if (!project.Save(file.c_str()))
        abort();
    return file;
}

} // namespace creatortest
