/*
 * Checks that KMCopyMovieInfo makes a deep copy. The copy has its own strings and arrays, carries
 * the fields that are read and drops the reserved ones. KMClearMovieInfo frees the copy and sets
 * every byte to zero, and a second clear does nothing. The single-stream copy and clear are
 * exercised on a stream with no texts.
 */
#include "kmmediainfo.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(MediaInfoCopy, CopiesEveryTextAndClearsToNothing)
{
    KMMediaStreamInfo streams[2];
    // Zeroing first leaves unset pointers null and unset words zero, so a reserved word that was
    // copied would show.
    memset(streams, 0, sizeof streams);
    char codec[] = "mpeg2video";
    char language[] = "deu";
    char title[] = "Übersicht";
    streams[0].codecName = codec;
    streams[0].type = 1;
    streams[0].streamId = 3;
    streams[0].language = language;
    memcpy(streams[0].fourcc, "mp2v", 4);
    streams[0].title = title;
    streams[0].width = 720;
    streams[0].height = 480;
    // Two 16-bit halves, 32 and 27, in one word; the copy must keep the whole word.
    streams[0].pixelAspect = (32u << 16) | 27u;
    streams[0].sampleRate = 7;
    // Each reserved word holds its own offset-like number, so any one that was carried over would
    // show in the copy.
    streams[0].reserved52 = 52;
    streams[0].channels = 2;
    streams[0].reserved64 = 64;
    streams[0].reserved68 = 68;
    streams[0].duration = 12.5;
    streams[0].disposition = 1;
    streams[0].reserved84 = 84;
    streams[1].type = 2; // no texts at all

    char name[] = "movie";
    char key[] = "title";
    char value[] = "Ärger";
    char* meta[] = {key, value};
    char chapter[] = "Kapitel 1";
    KMMovieEntry entry{0, 1000, chapter, nullptr, nullptr};
    // Two streams, one key-value pair of metadata, one chapter entry, no text, flags 2 and value
    // 9000.
    KMMovieInfo movie{name, 0, 2, streams, 1, meta, 1, &entry, nullptr, 2, 9000};

    KMMovieInfo copy;
    KMCopyMovieInfo(&copy, &movie);
    // The source may change its records once the copy is made.
    strcpy(codec, "XXXXXXXXXX");
    strcpy(chapter, "XXXXXXXXX");
    ASSERT_EQ(copy.streamCount, 2);
    // The stream array itself is new, not only the strings inside it.
    EXPECT_NE(copy.streams, streams);
    EXPECT_STREQ(copy.streams[0].codecName, "mpeg2video");
    EXPECT_STREQ(copy.streams[0].title, "Übersicht");
    EXPECT_EQ(memcmp(copy.streams[0].fourcc, "mp2v", 4), 0);
    EXPECT_EQ(copy.streams[0].pixelAspect, (32u << 16) | 27u);
    EXPECT_EQ(copy.streams[0].channels, 2);
    EXPECT_EQ(copy.streams[0].reserved64, 64);
    EXPECT_DOUBLE_EQ(copy.streams[0].duration, 12.5);
    EXPECT_EQ(copy.streams[0].disposition, 1);
    // The words nobody reads are not carried over.
    EXPECT_EQ(copy.streams[0].reserved52, 0);
    EXPECT_EQ(copy.streams[0].reserved68, 0);
    EXPECT_EQ(copy.streams[0].reserved84, 0);
    // A missing text stays null and does not become an empty string.
    EXPECT_EQ(copy.streams[1].codecName, nullptr);
    EXPECT_STREQ(copy.meta[1], "Ärger");
    EXPECT_STREQ(copy.entries[0].title, "Kapitel 1");
    EXPECT_EQ(copy.entries[0].language, nullptr);
    EXPECT_EQ(copy.text, nullptr);
    EXPECT_EQ(copy.flags, 2);
    EXPECT_EQ(copy.value, 9000);

    KMClearMovieInfo(&copy);
    KMMovieInfo zero;
    memset(&zero, 0, sizeof zero);
    // After clearing, every byte matches an all-zero record.
    EXPECT_EQ(memcmp(&copy, &zero, sizeof zero), 0);
    KMClearMovieInfo(&copy); // clearing twice is harmless

    KMMediaStreamInfo one;
    KMCopyStreamInfo(&one, &streams[1]);
    KMClearStreamInfo(&one);
    // Clearing a stream copied from one with no texts leaves its type zero.
    EXPECT_EQ(one.type, 0);
}
