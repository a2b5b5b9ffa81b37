/*
 * Opens clips whose folder and file names hold non-Latin letters and characters a shell treats
 * specially. It checks three ways of naming each clip: the name CKMMediaSelection builds from the
 * plain path, the same path with movie and stream ids appended, and a .seix timeline that refers
 * to that path. For each, the AV manager must open one movie and read a first packet. It also
 * checks that a deep copy of the opened movie record lists both of the clip's streams.
 */
#include "ckmtempfilepair.h"
#include "kmmediainfo.h"
#include "kmmediaselection.h"
#include "kmreleaseinterface.h"
#include "media_fixtures.h"
#include "ostra.h"
#include "test_environment.h"

#include <gtest/gtest.h>

namespace {

// Opens a source by name and checks that it plays from its first packet.
void ExpectPlays(IAVManager* manager, const std::string& name)
{
    // Failures print the last message the Kalvo exception object holds.
    IAVSource* source = manager->OpenSource(name.c_str());
    ASSERT_NE(source, nullptr) << name << ": " << GetKalvoException()->GetMessage();
    ASSERT_EQ(source->GetMovieCount(), 1) << name;
    IAVPlaySource* play = source->CreatePlaySource(0, 0, 1);
    ASSERT_NE(play, nullptr) << name << ": " << GetKalvoException()->GetMessage();
    KMPlayPacket packet{};
    // A single successful read shows the source really plays, not just that it opened.
    EXPECT_TRUE(play->Read(&packet, 1, -1)) << name;
    KMReleaseInterface(play);
    KMReleaseInterface(source);
}

} // namespace

TEST(MediaNames, NonLatinFilesOpenUnderTheNamesTheSelectionBuilds)
{
    // The quotes, $ and ; test that names are passed as they are, never through a shell.
    std::string folder = testsupport::MakeTempDir("Фильмы 'a' \"$b\";c");
    mediafixtures::ClipSpec spec;
    spec.seconds = 1.0;
    // The manager is given the program folder, with its trailing slash.
    IAVManager* manager = CreateAVManager((testsupport::ProgramFolder() + "/").c_str(), 0);
    ASSERT_NE(manager, nullptr);
    for (const char* name : {"/Видео ü 映画.mp4", "/δοκιμή #1 & x.mkv"}) {
        std::string path = mediafixtures::MakeClip(folder + name, spec);

        // The plain name, then movie and streams as the video timeline names them.
        CKMMediaSelection selection;
        selection.Parse(path);
        ExpectPlays(manager, selection.ToString());
        selection.movieId = 0;
        selection.SetAudioStreamId(1);
        selection.SetVideoStreamId(0);
        std::string named = selection.ToString();
        // The path goes into the name unescaped, even with its '#' and '&', so the opener must
        // still find the file before the appended ids.
        EXPECT_EQ(named, path + "?movieid=0&astreamid=1&vstreamid=0");
        ExpectPlays(manager, named);

        // The item keeps a deep copy of the movie record it was handed.
        IAVSource* source = manager->OpenSource(named.c_str());
        ASSERT_NE(source, nullptr);
        KMMovieInfo copy;
        // The copy stays readable after the source that owned the record is released.
        KMCopyMovieInfo(&copy, source->GetMovie(0));
        KMReleaseInterface(source);
        ASSERT_EQ(copy.streamCount, 2);
        EXPECT_EQ(copy.streams[0].type, 1);
        // Stream 0 is the video, 320 wide; stream 1 lasts more than half of the clip's one second.
        EXPECT_EQ(copy.streams[0].width, 320);
        EXPECT_GT(copy.streams[1].duration, 0.5);
        KMClearMovieInfo(&copy);

        // A timeline in the item's temporary ".seix" names the clip the same way.
        CKMTempFilePair files;
        IAVSource* importer = manager->CreateImporter("SimpleEditImporter");
        ASSERT_NE(importer, nullptr);
        // The importer offers its timeline through a view named by string.
        auto* timeline = static_cast<ISimpleEditTimeLine*>(importer->QueryInterface("ISimpleEditTimeLine"));
        ASSERT_NE(timeline, nullptr);
        KMClipDescriptor clip{};
        clip.source = named.c_str();
        clip.importer = "FFImporter";
        clip.endMs = -1;
        ASSERT_TRUE(timeline->AddClip(0, &clip)) << GetKalvoException()->GetMessage();
        std::string seix = files.SeixPath().toStdString();
        // The timeline is saved into the pair's .seix file, which the pair removes at the end of
        // each loop.
        ASSERT_TRUE(timeline->Save(seix.c_str())) << GetKalvoException()->GetMessage();
        KMReleaseInterface(importer);
        // The saved timeline opens and plays like a plain clip.
        ExpectPlays(manager, seix);
    }
    KMReleaseInterface(manager);
}
