/*
 * Checks the temporary files an item owns. A pair makes a .seix and a .png file in the program's
 * temporary folder and removes both when it ends. A copy makes fresh files of its own. Replace
 * hands an outside file to a single file holder. A folder that cannot be used raises a
 * CBaseException naming it.
 */
#include "base_exception.h"
#include "ckmtempfilepair.h"
#include "test_environment.h"
#include "utility.h"

#include <QFile>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(ItemTempFiles, APairLivesAndEndsWithItsItem)
{
    std::string folder = GetAppTempDir();
    ASSERT_FALSE(folder.empty());
    QString seix, png;
    {
        CKMTempFilePair pair;
        seix = pair.SeixPath();
        png = pair.PngPath();
        EXPECT_TRUE(seix.startsWith(QString::fromStdString(folder) + "/"));
        EXPECT_TRUE(seix.endsWith(".seix"));
        EXPECT_TRUE(png.endsWith(".png"));
        EXPECT_TRUE(QFile::exists(seix));
        EXPECT_TRUE(QFile::exists(png));

        // A copy has files of its own; ending it leaves the original's.
        {
            CKMTempFilePair copy(pair);
            EXPECT_NE(copy.SeixPath(), seix);
            EXPECT_NE(copy.PngPath(), png);
            EXPECT_TRUE(QFile::exists(copy.PngPath()));
        }
        EXPECT_TRUE(QFile::exists(seix));
        EXPECT_TRUE(QFile::exists(png));

        // A timeline build deletes the file first; a missing file is no error.
        QFile::remove(seix);
    }
    // The pair's end removes the png and passes quietly over the seix that was already gone.
    EXPECT_FALSE(QFile::exists(seix));
    EXPECT_FALSE(QFile::exists(png));
}

TEST(ItemTempFiles, ReplacedThumbnailIsOwned)
{
    CKMItemTempFile png(".png");
    QString first = png.Path();
    std::string chosen = testsupport::MakeTempDir("thumb") + "/chosen.png";
    testsupport::WriteFile(chosen, "x");
    // The holder deletes its previous file at once and takes the chosen file as its own.
    png.Replace(QString::fromStdString(chosen));
    EXPECT_FALSE(QFile::exists(first));
    // An empty path deletes the held file and leaves the holder with no path.
    png.Replace(QString());
    EXPECT_FALSE(testsupport::PathExists(chosen));
    EXPECT_TRUE(png.Path().isEmpty());
}

TEST(ItemTempFiles, AFolderItCannotUseIsAClearError)
{
    // The program's folder is taken over by another file: no item files.
    std::string runtime = testsupport::MakeTempDir("runtime-taken");
    std::string saved = getenv("XDG_RUNTIME_DIR");
    // The program's folder is placed under XDG_RUNTIME_DIR, so pointing it at a fresh directory
    // puts that folder where the test controls it.
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    std::string programFolder = runtime + "/projectdata_test";
    // A symbolic link now sits where the program's folder would be.
    ASSERT_EQ(symlink(testsupport::MakeTempDir("elsewhere").c_str(), programFolder.c_str()), 0);
    try {
        CKMItemTempFile file(".seix");
        // Reached only if construction did not throw.
        ADD_FAILURE() << "made " << file.Path().toStdString();
    } catch (CBaseException& e) {
        EXPECT_EQ(e.code(), KALVO_ERR_FAILED);
        // The message must name the folder, so the user can see which path failed.
        EXPECT_NE(e.message().find(programFolder), std::string::npos) << e.message();
    }
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}
