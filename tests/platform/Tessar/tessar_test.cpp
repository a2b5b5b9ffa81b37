/*
 * Tests profile objects from CreateProfile: loading shipped and hand-written XML files, saving and
 * reloading, cloning, and the ways loading and saving fail. Every test gets its profiles through
 * NewProfile and compares them field by field with ExpectEqual or direct checks. After a failed
 * call, the tests read the code and message from the pending error object.
 */
#include "ostra.h"
#include "released.h"
#include "tessar.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <string>

using namespace testsupport;

namespace {

using ProfilePtr = Released<IProfile>;

// Wraps each new profile in Released<IProfile> so tests hold it by value.
ProfilePtr NewProfile()
{
    return ProfilePtr(CreateProfile());
}

// Counts entries whose names do not start with a dot, which skips "." and ".." as well as hidden
// files; used to spot files left behind by a failed save.
int FilesIn(const std::string& folder)
{
    int count = 0;
    DIR* dir = opendir(folder.c_str());
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(dir);
    return count;
}

// Compares every setting the tests change, plus the audio sample rate, so a round trip or clone
// that drops any of them fails here.
void ExpectEqual(IProfile* a, IProfile* b)
{
    EXPECT_STREQ(a->GetVideoSettings()->GetFormat(), b->GetVideoSettings()->GetFormat());
    EXPECT_EQ(a->GetPictureSettings()->GetBitrate(), b->GetPictureSettings()->GetBitrate());
    EXPECT_STREQ(a->GetPictureSettings()->GetDisplayAspect(), b->GetPictureSettings()->GetDisplayAspect());
    EXPECT_STREQ(a->GetAudioSettings()->GetFormat(), b->GetAudioSettings()->GetFormat());
    EXPECT_EQ(a->GetAudioSettings()->GetBitrate(), b->GetAudioSettings()->GetBitrate());
    EXPECT_EQ(a->GetAudioSettings()->GetSampleRate(), b->GetAudioSettings()->GetSampleRate());
    EXPECT_EQ(a->GetAudioSettings()->GetChannels(), b->GetAudioSettings()->GetChannels());
    EXPECT_STREQ(a->GetValue("AudioBitrate")->GetText(), b->GetValue("AudioBitrate")->GetText());
    // Value-initialised so both start zeroed before GetEncoderHints fills them.
    TessarEncoderHints ha{}, hb{};
    a->GetEncoderHints(&ha);
    b->GetEncoderHints(&hb);
    EXPECT_EQ(ha.gopLength, hb.gopLength);
    EXPECT_EQ(ha.maxVideoRateKbps, hb.maxVideoRateKbps);
    EXPECT_EQ(ha.closedGop, hb.closedGop);
}

} // namespace

TEST(Tessar, ShippedProfilesAreCompleteDvdSettings)
{
    struct Case { const char* file; const char* format; };
    // Profile.xml and NTSC.xml both expect format "NTSC" and PAL.xml expects "PAL DVD"; every
    // other expected value is the same for all three files.
    for (Case c : {Case{"Profile.xml", "NTSC"}, Case{"NTSC.xml", "NTSC"}, Case{"PAL.xml", "PAL DVD"}}) {
        SCOPED_TRACE(c.file);
        std::string path = ProgramFolder() + "/Profile/" + c.file;
        ProfilePtr p = NewProfile();
        // On failure the pending error message is printed to show why.
        ASSERT_TRUE(p->LoadFromFile(path.c_str())) << GetKalvoException()->GetMessage();
        EXPECT_STREQ(p->GetVideoSettings()->GetFormat(), c.format);
        EXPECT_EQ(p->GetPictureSettings()->GetBitrate(), 4808);
        EXPECT_STREQ(p->GetPictureSettings()->GetDisplayAspect(), "4:3");
        EXPECT_STREQ(p->GetAudioSettings()->GetFormat(), "ac3");
        EXPECT_EQ(p->GetAudioSettings()->GetSampleRate(), 48000);
        EXPECT_EQ(p->GetAudioSettings()->GetChannels(), 2);
        EXPECT_EQ(p->GetAudioSettings()->GetBitrate(), 192000);
        EXPECT_STREQ(p->GetValue("AudioBitrate")->GetText(), "128000,192000,256000");
        // Saving an unchanged profile reproduces the shipped file byte for byte.
        std::string copy = MakeTempDir() + "/copy.xml";
        ASSERT_TRUE(p->SaveToFile(copy.c_str()));
        EXPECT_EQ(ReadFile(copy), ReadFile(path));
    }
}

TEST(Tessar, SaveAndLoadRoundTripEveryKey)
{
    ProfilePtr p = NewProfile();
    p->GetVideoSettings()->SetFormat("PAL DVD");
    p->GetPictureSettings()->SetBitrate(4744);
    p->GetPictureSettings()->SetDisplayAspect("16:9");
    p->GetAudioSettings()->SetFormat("mp2");
    p->GetAudioSettings()->SetBitrate(256000);
    p->GetAudioSettings()->SetChannels(1);
    p->GetValue("AudioBitrate")->SetText("96000,224000,384000");
    // Aggregate initialisation fills the hint fields in their declaration order.
    TessarEncoderHints hints{15, 9800, 0};
    p->SetEncoderHints(&hints);

    // A name with blanks and non-Latin letters is stored as given.
    std::string path = MakeTempDir() + "/prüf profil.xml";
    ASSERT_TRUE(p->SaveToFile(path.c_str()));
    ProfilePtr back = NewProfile();
    ASSERT_TRUE(back->LoadFromFile(path.c_str())) << GetKalvoException()->GetMessage();
    ExpectEqual(p.get(), back.get());
}

TEST(Tessar, CloneIsIndependent)
{
    ProfilePtr p = NewProfile();
    // Taken from the original before cloning and checked at the end, to show that the clone's
    // SetText does not reach the original's value object.
    IProfileValue* value = p->GetValue("AudioBitrate");
    ProfilePtr copy(p->Clone());
    ASSERT_TRUE(copy);
    ExpectEqual(p.get(), copy.get());
    copy->GetPictureSettings()->SetDisplayAspect("16:9");
    copy->GetValue("AudioBitrate")->SetText("1,2,3");
    EXPECT_STREQ(p->GetPictureSettings()->GetDisplayAspect(), "4:3");
    EXPECT_STREQ(value->GetText(), "128000,192000,256000");
}

TEST(Tessar, MissingKeysTakeDefaultsAndUnknownOnesAreIgnored)
{
    std::string path = MakeTempDir() + "/short.xml";
    // "DVD-PAL" has at least four characters and names PAL, so it passes the format rules that the
    // bad-file cases check; the unknown <Later> element must be skipped.
    WriteFile(path, "<Profile><Video format=\"DVD-PAL\"/><Later x=\"1\"/></Profile>");
    ProfilePtr p = NewProfile();
    // Channels set to 6 before the load come back as 2, so a key missing from the file takes its
    // default instead of keeping the earlier value.
    p->GetAudioSettings()->SetChannels(6);
    ASSERT_TRUE(p->LoadFromFile(path.c_str())) << GetKalvoException()->GetMessage();
    EXPECT_STREQ(p->GetVideoSettings()->GetFormat(), "DVD-PAL");
    EXPECT_EQ(p->GetAudioSettings()->GetChannels(), 2);
    EXPECT_STREQ(p->GetValue("AudioBitrate")->GetText(), "128000,192000,256000");
}

TEST(Tessar, BadFilesFailAndLeaveTheProfileAsItWas)
{
    struct Case { const char* content; int32_t code; const char* words; };
    // Each case pairs file content with the expected error code and a fragment of the message.
    // Bare "PAL" fails for having fewer than four characters, while "SECAM" fails for naming
    // neither NTSC nor PAL.
    const Case cases[] = {
        {"<Profile><Video format=\"PAL\"></Profile>", KALVO_ERR_BAD_FILE, "Bad profile file"},
        {"<Settings/>", KALVO_ERR_BAD_FILE, "<Profile>"},
        {"<Profile><Audio sampleRate=\"44100\"/></Profile>", KALVO_ERR_FAILED, "War: DVD audio needs 48000 Hz"},
        {"<Profile><Audio channels=\"6\" format=\"mp2\"/></Profile>", KALVO_ERR_BAD_FILE, "mp2"},
        {"<Profile><Picture aspect=\"2.35:1\"/></Profile>", KALVO_ERR_BAD_FILE, "aspect"},
        {"<Profile><Picture bitrateKbps=\"48o8\"/></Profile>", KALVO_ERR_BAD_FILE, "not a number"},
        {"<Profile><Video format=\"SECAM\"/></Profile>", KALVO_ERR_BAD_FILE, "naming NTSC or PAL"},
        {"<Profile><Video format=\"PAL\"/></Profile>", KALVO_ERR_BAD_FILE, "4 or more characters"},
        {"<Profile><Encoder gopLength=\"30\"/></Profile>", KALVO_ERR_BAD_FILE, "GOP"},
        {"<Profile><Encoder closedGop=\"2\"/></Profile>", KALVO_ERR_BAD_FILE, "closedGop 2 is neither 0 nor 1"},
        {"<Profile><Value name=\"a\">&#0;</Value></Profile>", KALVO_ERR_BAD_FILE, "line 1: an '&'"},
        {"<Profile><Value name=\"a\">\xff</Value></Profile>", KALVO_ERR_BAD_FILE, "line 1: bytes that are not UTF-8"},
    };
    std::string folder = MakeTempDir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        std::string path = folder + "/bad.xml";
        WriteFile(path, c.content);
        ProfilePtr p = NewProfile();
        // The marker bitrate 1234 must survive each failed load, which shows the profile is left
        // untouched.
        p->GetPictureSettings()->SetBitrate(1234);
        // Cleared so the code checked next comes from this load alone.
        GetKalvoException()->Clear();
        EXPECT_FALSE(p->LoadFromFile(path.c_str()));
        EXPECT_EQ(GetKalvoException()->GetCode(), c.code);
        EXPECT_NE(std::string(GetKalvoException()->GetMessage()).find(c.words), std::string::npos)
            << GetKalvoException()->GetMessage();
        EXPECT_EQ(p->GetPictureSettings()->GetBitrate(), 1234);
    }

    ProfilePtr p = NewProfile();
    EXPECT_FALSE(p->LoadFromFile((folder + "/none.xml").c_str()));
    EXPECT_EQ(GetKalvoException()->GetCode(), KALVO_ERR_NOT_FOUND);
    EXPECT_FALSE(p->LoadFromFile(nullptr));
    EXPECT_EQ(GetKalvoException()->GetCode(), KALVO_ERR_BAD_POINTER);
    // An unknown value name returns null and also sets KALVO_ERR_NOT_FOUND.
    EXPECT_EQ(p->GetValue("NoSuchValue"), nullptr);
    EXPECT_EQ(GetKalvoException()->GetCode(), KALVO_ERR_NOT_FOUND);
}

TEST(Tessar, WhatIsSavedLoadsBackAndWhatCannotBeIsNotSaved)
{
    std::string folder = MakeTempDir();
    // Texts the writer once passed on changed: a reference-like text, control
    // characters, markup.
    const std::string awkward = "&#x41; &#0; a\x01" "b\tc <&>\"'";
    ProfilePtr p = NewProfile();
    // PAL.xml is loaded first so that only the format differs from a profile that already passes.
    ASSERT_TRUE(p->LoadFromFile((ProgramFolder() + "/Profile/PAL.xml").c_str()));
    p->GetVideoSettings()->SetFormat(("PAL " + awkward).c_str());
    ASSERT_TRUE(p->SaveToFile((folder + "/awkward.xml").c_str())) << GetKalvoException()->GetMessage();
    ProfilePtr back = NewProfile();
    ASSERT_TRUE(back->LoadFromFile((folder + "/awkward.xml").c_str())) << GetKalvoException()->GetMessage();
    EXPECT_EQ(std::string(back->GetVideoSettings()->GetFormat()), "PAL " + awkward);

    // Named texts whose spaces an element's text would lose, read from a file
    // that spells them as references, then saved and read twice.
    struct Spaced { const char* name; const char* written; const char* text; } const spacedValues[] = {
        {"Tail", "ends in a space&#32;", "ends in a space "},
        {"Lead", "&#32;leading", " leading"},
        {"Inside", "two&#32;&#32;inside", "two  inside"},
    };
    // Each insert goes in front of the shipped AudioBitrate element, so the three new values end
    // up in the order Tail, Lead, Inside, ahead of it.
    std::string spaced = ReadFile(ProgramFolder() + "/Profile/PAL.xml");
    const std::string shipped = "<Value name=\"AudioBitrate\">";
    ASSERT_NE(spaced.find(shipped), std::string::npos);
    for (const Spaced& v : spacedValues)
        spaced.insert(spaced.find(shipped), "<Value name=\"" + std::string(v.name) + "\">" + v.written + "</Value>");
    std::ofstream(folder + "/spaced.xml") << spaced;
    ProfilePtr first = NewProfile();
    ASSERT_TRUE(first->LoadFromFile((folder + "/spaced.xml").c_str())) << GetKalvoException()->GetMessage();
    // Pass 0 checks the hand-written file. Passes 1 and 2 save over the same file and reload it,
    // so the spaces must survive the writer's own output twice.
    for (int save = 0; save <= 2; ++save) {
        SCOPED_TRACE(save);
        if (save > 0) {
            ASSERT_TRUE(first->SaveToFile((folder + "/spaced.xml").c_str())) << GetKalvoException()->GetMessage();
            // Reloaded into a fresh profile so nothing is carried over from the object that was
            // saved.
            first = NewProfile();
            ASSERT_TRUE(first->LoadFromFile((folder + "/spaced.xml").c_str())) << GetKalvoException()->GetMessage();
        }
        for (const Spaced& v : spacedValues)
            EXPECT_STREQ(first->GetValue(v.name)->GetText(), v.text) << v.name;
        EXPECT_STREQ(first->GetValue("AudioBitrate")->GetText(), "128000,192000,256000");
    }

    // A profile the reader would refuse is not written: the output would
    // read this copy and fail stages later.
    struct Case { const char* name; void (*spoil)(IProfile*); const char* words; } const cases[] = {
        {"invalid UTF-8", [](IProfile* q) { q->GetVideoSettings()->SetFormat("PAL \xc3\x28"); }, "cannot be written"},
        {"rate above the maximum", [](IProfile* q) { q->GetPictureSettings()->SetBitrate(9700); }, "maximum video rate"},
        {"surround in mp2", [](IProfile* q) {
             q->GetAudioSettings()->SetFormat("mp2");
             q->GetAudioSettings()->SetChannels(6);
         }, "mp2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfilePtr q = NewProfile();
        ASSERT_TRUE(q->LoadFromFile((ProgramFolder() + "/Profile/PAL.xml").c_str()));
        c.spoil(q.get());
        const std::string path = folder + "/" + c.name + ".xml";
        EXPECT_FALSE(q->SaveToFile(path.c_str()));
        EXPECT_NE(std::string(GetKalvoException()->GetMessage()).find(c.words), std::string::npos)
            << GetKalvoException()->GetMessage();
        // The refused save must leave no file behind, so opening the path fails.
        EXPECT_FALSE(std::ifstream(path).good());
    }
}

TEST(Tessar, FailedSaveKeepsTheOldFileAndLeavesNoTemporary)
{
    std::string folder = MakeTempDir();
    std::string path = folder + "/profile.xml";
    ProfilePtr p = NewProfile();
    ASSERT_TRUE(p->SaveToFile(path.c_str()));
    std::string before = ReadFile(path);

    // A target that is a folder cannot be replaced by a file.
    std::string blocked = folder + "/sub";
    // Creating sub/x makes the target path a non-empty folder.
    ASSERT_EQ(RunShell("mkdir -p '" + blocked + "/x'"), 0);
    EXPECT_FALSE(p->SaveToFile(blocked.c_str()));
    EXPECT_EQ(GetKalvoException()->GetCode(), KALVO_ERR_WRITE);
    // A missing parent folder also makes the save fail.
    EXPECT_FALSE(p->SaveToFile((folder + "/missing/profile.xml").c_str()));
    // The count expects only profile.xml and sub; a temporary file left by either failed save
    // would raise it.
    EXPECT_EQ(FilesIn(folder), 2);
    // The earlier file must still hold exactly what the first save wrote.
    EXPECT_EQ(ReadFile(path), before);
}
