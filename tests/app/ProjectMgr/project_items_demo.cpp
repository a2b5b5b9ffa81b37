// A list of files becomes a project through the real manager, importer
// thread and media libraries; its titles and a chapter convert to DVD video.
#include "brio.h"
#include "ckmchapteritem.h"
#include "ckmmediasrcmgr.h"
#include "ckmpicgroupitem.h"
#include "ckmpicitem.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"
#include "ckmvideoitem.h"
#include "dravik.h"
#include "media_fixtures.h"
#include "tessar.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QResource>
#include <QSignalSpy>
#include <QtTest>

#include <chrono>
#include <memory>
#include <thread>

using namespace testsupport;

namespace {

std::string Folder()
{
    // The folder is made once, on first call, and every helper and both tests share it for the
    // rest of the run.
    static std::string folder = MakeTempDir("items-demo");
    return folder;
}

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

QString Clip(const std::string& name, const mediafixtures::ClipSpec& spec)
{
    return Q(mediafixtures::MakeClip(Folder() + "/" + name, spec));
}

// A VOB whose first video packet carries PES scrambling bits.
QString ScrambledVob()
{
    std::string plain = Folder() + "/dvd.mpg";
    RunShell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=720x576:rate=25:duration=1 -target pal-dvd " +
             ShellQuote(plain));
    QFile file(Q(plain));
    file.open(QIODevice::ReadOnly);
    QByteArray data = file.readAll();
    file.close();
    // The search finds only the first occurrence of the four-byte marker; if it is absent, `at` is
    // -1 and the file is copied unchanged.
    int at = data.indexOf(QByteArray("\x00\x00\x01\xE0", 4));
    if (at >= 0)
        data[at + 6] = static_cast<char>(data[at + 6] | 0x10);
    QString path = Q(Folder() + "/scrambled.VOB");
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(data);
    return path;
}

QString Probe(const QString& path, const char* entries)
{
    // `entries` is added unquoted, so it can carry several ffprobe flags; the output is one
    // `key=value` line per entry.
    return Q(ShellOutput("ffprobe -v error " + std::string(entries) + " -of default=noprint_wrappers=1 " +
                         ShellQuote(path.toStdString())));
}

double Duration(const QString& path)
{
    QString text = Probe(path, "-show_entries format=duration");
    // Takes the text after the first '=', so "duration=9.000000" gives 9.0; empty or unparsable
    // output gives 0.
    return text.section('=', 1).trimmed().toDouble();
}

// Mean volume in dB of a stretch of a file's sound.
double MeanVolume(const QString& path, double from, double length)
{
    std::string out = ShellOutput("ffmpeg -nostdin -v info -ss " + std::to_string(from) + " -t " +
                                  std::to_string(length) + " -i " + ShellQuote(path.toStdString()) +
                                  " -vn -af volumedetect -f null - 2>&1");
    size_t at = out.find("mean_volume:");
    // "mean_volume:" is 12 characters long, so atof starts just past it and skips the space:
    // "mean_volume: -20.5 dB" gives -20.5. A missing report gives 0.0, which the caller's `full <
    // -3.0` check rejects.
    return at == std::string::npos ? 0.0 : atof(out.c_str() + at + 12);
}

QImage FrameOf(const QString& media, double seconds)
{
    // The still is written next to the media with the time in its name, e.g. "boxed.mpg-1.png" for
    // 1.0 s.
    QString png = media + QString("-%1.png").arg(seconds);
    RunShell("ffmpeg -nostdin -v error -y -ss " + std::to_string(seconds) + " -i " + ShellQuote(media.toStdString()) +
             " -frames:v 1 " + ShellQuote(png.toStdString()));
    return QImage(png);
}

QImage SeixFrame(const QString& seix, int ms)
{
    // Stills go into the shared folder, named by the timeline's base name and the time in
    // milliseconds.
    QString png = Q(Folder()) + "/" + QFileInfo(seix).completeBaseName() + QString("-%1.png").arg(ms);
    RunShell(ShellQuote(ProgramFolder() + "/seix") + " frame " + ShellQuote(seix.toStdString()) + " " +
             std::to_string(ms) + " " + ShellQuote(png.toStdString()) + " >/dev/null");
    return QImage(png);
}

double MeanDifference(const QImage& a, const QImage& b)
{
    // 255 is the largest per-channel difference, so a missing or differently sized image fails any
    // threshold a caller sets.
    if (a.isNull() || b.isNull() || a.size() != b.size())
        return 255.0;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    // Mean absolute difference per channel over all pixels, from 0 (identical) to 255.
    return sum / (3.0 * a.width() * a.height());
}

int Brightness(const QImage& image, int y)
{
    int sum = 0;
    for (int x = 0; x < image.width(); ++x)
        sum += qGray(image.pixel(x, y));
    // Average gray level of row `y`; the image must have a nonzero width and at least `y + 1`
    // rows.
    return sum / image.width();
}

// A deleter that lets unique_ptr hold objects from the Create* factories, calling Release() on
// them instead of delete.
struct Releaser {
    template <typename T>
    void operator()(T* object) const { object->Release(); }
};

} // namespace

class ProjectItemsDemo : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void importConvertAndAuthor();
    void cancelKeepsOnlyReportedItems();

private:
    // Imports the files into the title and waits for the end of the import.
    void Import(CKMMediaSrcMgr& manager, const QStringList& files, int title);
    std::unique_ptr<CKMMediaSrcMgr> NewManager(CKMProjectData* project);
    QString Convert(const QString& seix, const QString& name);
    int LeftOverItemFiles();

    // These are created in initTestCase and released in cleanupTestCase; every manager and
    // converter in the tests borrows them.
    std::unique_ptr<IAVManager, Releaser> media_;
    std::unique_ptr<IProfile, Releaser> pal_;
    // Set in initTestCase and read by LeftOverItemFiles.
    QString itemFolder_;
};

void ProjectItemsDemo::initTestCase()
{
    // Other paths beginning ":/", such as the background pictures given to each manager, resolve
    // only after this registration.
    QVERIFY(QResource::registerResource(Q(ProgramFolder() + "/skin.rcc")));
    media_.reset(CreateAVManager((ProgramFolder() + "/").c_str(), 0));
    QVERIFY(media_);
    pal_.reset(CreateProfile());
    QVERIFY(pal_->LoadFromFile((ProgramFolder() + "/Profile/PAL.xml").c_str()));
    // The folder the items keep their temporary files in.
    auto probe = std::make_unique<CKMChapterItem>();
    // A throwaway chapter item yields the folder its thumbnail path lives in; the cancel test
    // counts the files left there.
    itemFolder_ = QFileInfo(probe->GetThumbnailPath()).absolutePath();
}

void ProjectItemsDemo::cleanupTestCase()
{
    // The profile is released before the AV manager it was used with.
    pal_.reset();
    media_.reset();
}

int ProjectItemsDemo::LeftOverItemFiles()
{
    // Counts plain files only, not subfolders.
    return QDir(itemFolder_).entryList(QDir::Files).size();
}

std::unique_ptr<CKMMediaSrcMgr> ProjectItemsDemo::NewManager(CKMProjectData* project)
{
    auto manager = std::make_unique<CKMMediaSrcMgr>();
    manager->SetProjectData(project);
    manager->SetAVManager(media_.get());
    manager->SetBlackBG4x3Path(":/blackbg4x3.png");
    manager->SetBlackBG16x9Path(":/blackbg16x9.png");
    // Each test gets a manager wired to its own project and to the shared AV manager.
    return manager;
}

void ProjectItemsDemo::Import(CKMMediaSrcMgr& manager, const QStringList& files, int title)
{
    // The spy is connected before the import starts, so a finish signal emitted during the call
    // itself is still caught.
    QSignalSpy done(&manager, &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
    manager.slot_ImportMediaFiles(files, title);
    // Waits up to 300 s. A failed QVERIFY here returns only from Import, so the caller goes on and
    // fails on its own checks.
    QVERIFY(done.wait(300000));
}

QString ProjectItemsDemo::Convert(const QString& seix, const QString& name)
{
    QString out = Q(Folder()) + "/" + name + ".mpg";
    std::unique_ptr<IAVConverter, Releaser> converter(CreateAVConverter(media_.get()));
    converter->SetRunMode(1);
    converter->SetCpuCores(2);
    // A nonzero result, or a failed Start, gives an empty path, which callers test with isEmpty().
    if (converter->AddTask(seix.toUtf8().constData(), out.toUtf8().constData(), pal_.get(), 0, 0) != 0)
        return QString();
    if (!converter->Start())
        return QString();
    // Polls every 50 ms up to 6000 times, about 300 s at most. The task state is checked afterward
    // whether or not the converter is still busy.
    for (int i = 0; i < 6000 && converter->IsBusy(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return converter->GetTaskInfo(0)->state == kTaskFinished ? out : QString();
}

void ProjectItemsDemo::importConvertAndAuthor()
{
    mediafixtures::ClipSpec wide;
    wide.width = 720;
    wide.height = 576;
    // 720x576 with 64:45 pixels displays as 1024x576, which is 16:9.
    wide.sar = "64:45";
    wide.seconds = 6;
    // The name holds a space and a '$'; the GetName check below expects it back without the
    // extension.
    QString palClip = Clip("pal wide $x.mkv", wide);
    mediafixtures::ClipSpec hd;
    hd.width = 1280;
    hd.height = 720;
    hd.seconds = 3;
    QString hdClip = Clip("clip 'B' ß.mkv", hd);
    QString corrupt = Q(Folder() + "/broken.mp4");
    // 50000 'x' bytes under a .mp4 name, so the file is not real media.
    WriteFile(corrupt.toStdString(), std::string(50000, 'x'));
    QString wav = Q(Folder() + "/voice.wav");
    RunShell("ffmpeg -nostdin -v error -y -f lavfi -i sine=duration=1 " + ShellQuote(wav.toStdString()));
    QString vob = ScrambledVob();
    // A folder passed in as if it were a media file.
    QString folder = Q(MakeTempDir("a folder"));
    QString tone = Q(Folder() + "/tone.flac");
    RunShell("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:sample_rate=48000:duration=20 -ac 2 " +
             ShellQuote(tone.toStdString()));
    QStringList pictures;
    // All three are scaled to 576 rows: 4000x3000 becomes 768 wide, 1000x2000 becomes 288, and
    // 1100x1000 becomes 633 (truncated from 633.6).
    int sizes[3][2] = {{4000, 3000}, {1000, 2000}, {1100, 1000}};
    for (int i = 0; i < 3; ++i)
        pictures << Q(mediafixtures::MakePicture(Folder() + "/pic" + std::to_string(i + 1) + " снимок.png",
                                                 sizes[i][0], sizes[i][1], 0xFF2060A0u, 0xFFE0C020u));

    auto project = std::make_unique<CKMProjectData>();
    project->SetAVManager(media_.get());
    auto manager = NewManager(project.get());
    manager->slot_createTitle();
    manager->slot_createTitle();
    QCOMPARE(project->GetTitleCount(), 2);

    // 1. Videos and bad files into Title1, pictures into Title2.
    QSignalSpy failed(manager.get(), &CKMMediaSrcMgr::signal_OnSingleFileImportFailed);
    QSignalSpy before(manager.get(), &CKMMediaSrcMgr::signal_BeforeImportSingleFile);
    QSignalSpy done(manager.get(), &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
    QStringList videos{hdClip, palClip, corrupt, wav, vob, folder};
    Import(*manager, videos, 0);
    // Each of the six entries is announced once, whether it imports or fails.
    QCOMPARE(before.count(), videos.size());
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.at(0).at(0).toBool(), false);
    QMap<QString, QPair<int, QString>> reports;
    for (const QList<QVariant>& f : failed)
        reports[f.at(0).toString()] = qMakePair(f.at(2).toInt(), f.at(1).toString());
    // Four of the six fail, leaving only the two clips in Title1.
    QCOMPARE(reports.size(), 4);
    QCOMPARE(reports[vob].first, 2);
    QCOMPARE(reports[vob].second, QString("Scrambled VOB Import forbid"));
    QCOMPARE(reports[folder], qMakePair(0, "Source:" + folder + "\na folder"));
    for (const QString& path : {corrupt, wav}) {
        QCOMPARE(reports[path].first, 0);
        QVERIFY2(reports[path].second.startsWith("Source:" + path + "\nException Code:"),
                 qPrintable(reports[path].second));
    }
    QVERIFY(reports[wav].second.contains("No Video StreamInfo"));

    CKMTitleItem* title1 = project->GetTitleAt(0);
    QCOMPARE(title1->GetSourceCount(), 2);
    for (int i = 0; i < 2; ++i) {
        QImage snapshot(title1->GetSource(i)->GetThumbnailPath());
        // Both clips are 16:9, and 480 × 16/9 = 853.3, giving 853x480.
        QCOMPARE(snapshot.size(), QSize(853, 480));
    }
    // Index 1 is the PAL clip because the sources keep the order of the list, with hdClip first.
    auto* palVideo = dynamic_cast<CKMVideoItem*>(title1->GetSource(1));
    QVERIFY(palVideo);
    QCOMPARE(palVideo->GetName(), QString("pal wide $x"));
    QCOMPARE(palVideo->GetDisplayWidth(), 720u);
    // 720 × 9/16 = 405, the 16:9 display shape at 720 pixels wide.
    QCOMPARE(palVideo->GetDisplayHeight(), 405u);

    Import(*manager, pictures, 1);
    CKMTitleItem* title2 = project->GetTitleAt(1);
    // The three pictures form a single picture group, named after the first picture without its
    // extension.
    QCOMPARE(title2->GetSourceCount(), 1);
    CKMPicGroupItem* show = title2->GetLastPicGroup();
    QVERIFY(show);
    QCOMPARE(show->GetName(), QString("pic1 снимок"));
    QCOMPARE(show->GetChildCount(), 3);
    QSize expected[3] = {QSize(768, 576), QSize(288, 576), QSize(633, 576)};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(QSize(show->GetPicture(i)->GetWidth(), show->GetPicture(i)->GetHeight()), expected[i]);
        QCOMPARE(QImage(show->GetPicture(i)->GetThumbnailPath()).size(), expected[i]);
    }

    // 2. Music on the slideshow; chapters every 2 s on the video title.
    CKMMusicPlayItem* music = show->GetMusic();
    QVERIFY(music->SetFile(tone));
    music->SetVolume(0.5);
    music->SetFadeIn(true);
    music->SetFadeOut(true);
    show->SetBGMusicOn(true);
    // The 20 s tone ends at 12 s, the slideshow's length, which the converted file's duration also
    // confirms.
    QCOMPARE(music->GetEndTime()->GetSeconds(), 12.0);
    QVERIFY(title2->BuildTimeline());
    title1->SetChapterInterval(2.0);
    title1->SetChapterMode(1);
    title1->RegenerateChapters();
    // The title runs 6 + 3 = 9 s; a 2 s interval places chapters at 0, 2, 4, 6 and 8 s, so
    // Chapter3 starts at 4 s.
    QCOMPARE(title1->GetChapterCount(), 5);
    QCOMPARE(title1->GetChapterAt(2)->GetName(), QString("Chapter3"));
    QCOMPARE(title1->GetChapterAt(2)->GetStartTime().GetSeconds(), 4.0);
    // The thumbnail is 720 wide at 4:3, hence 540 rows.
    QCOMPARE(QImage(title1->GetChapterAt(2)->GetThumbnailPath()).size(), QSize(720, 540));

    // 3. Both titles and chapter 3 become DVD MPEG-2.
    QString videoTitle = Convert(title1->GetTimelinePath(), "title1");
    QString slideshow = Convert(title2->GetTimelinePath(), "title2");
    QString chapter3 = Convert(title1->GetChapterAt(2)->GetTimelinePath(), "chapter3");
    QVERIFY(!videoTitle.isEmpty() && !slideshow.isEmpty() && !chapter3.isEmpty());
    struct Expect {
        QString path;
        double seconds;
    } outputs[] = {{videoTitle, 9.0}, {slideshow, 12.0}, {chapter3, 2.0}};
    for (const Expect& e : outputs) {
        QString v = Q(mediafixtures::ProbeStream(e.path.toStdString(), "v"));
        QVERIFY2(v.contains("codec_name=mpeg2video") && v.contains("width=720") && v.contains("height=576") &&
                     v.contains("r_frame_rate=25/1"),
                 qPrintable(v));
        QVERIFY(Q(mediafixtures::ProbeStream(e.path.toStdString(), "a")).contains("sample_rate=48000"));
        QVERIFY2(std::abs(Duration(e.path) - e.seconds) < 0.3, qPrintable(e.path + " " + QString::number(Duration(e.path))));
    }
    std::string dvd = MakeTempDir("dvd");
    // The chapter marks at 0, 2 and 4 s fall inside the 9 s title.
    WriteFile(dvd + "/dvd.xml", "<dvdauthor dest=\"" + dvd + "/out\"><vmgm/><titleset><titles>"
                                "<video format=\"pal\"/><pgc><vob file=\"" + videoTitle.toStdString() +
                                "\" chapters=\"0,2,4\"/></pgc><pgc><vob file=\"" + slideshow.toStdString() +
                                "\"/></pgc></titles></titleset></dvdauthor>");
    std::string authored = ShellOutput("VIDEO_FORMAT=PAL dvdauthor -x " + ShellQuote(dvd + "/dvd.xml") +
                                       " 2>&1; echo EXIT=$?");
    QVERIFY2(authored.find("EXIT=0") != std::string::npos, authored.c_str());

    QImage chapterStart = SeixFrame(title1->GetChapterAt(2)->GetTimelinePath(), 0);
    QImage titleAtFour = SeixFrame(title1->GetTimelinePath(), 4000);
    QVERIFY(!chapterStart.isNull());
    // The first frame of chapter 3's own timeline must match the whole title at 4000 ms, within a
    // mean difference of 2 per channel.
    QVERIFY(MeanDifference(chapterStart, titleAtFour) < 2.0);

    double fadingIn = MeanVolume(slideshow, 0.0, 0.5);
    double full = MeanVolume(slideshow, 5.0, 1.0);
    // The bounds reject both silence and the 0.0 that MeanVolume returns when no report is found.
    QVERIFY2(full < -3.0 && full > -40.0, qPrintable(QString::number(full)));
    // The first half second must be more than 6 dB quieter than 5–6 s, which shows the fade-in
    // took effect.
    QVERIFY2(fadingIn < full - 6.0, qPrintable(QString("%1 %2").arg(fadingIn).arg(full)));

    // A 4:3 composed title letterboxes the 16:9 clip.
    CKMTitleItem* boxed = project->AddTitle(-1);
    boxed->SetMode(1);
    // A copy of the 16:9 HD clip item is added at the end, so Title1 keeps its own source.
    boxed->InsertSource(static_cast<IKMSourceItem*>(new CKMVideoItem(*dynamic_cast<CKMVideoItem*>(title1->GetSource(0)))),
                        -1);
    QString boxedOut = Convert(boxed->GetTimelinePath(), "boxed");
    QVERIFY(!boxedOut.isEmpty());
    QImage frame = FrameOf(boxedOut, 1.0);
    QCOMPARE(frame.size(), QSize(720, 576));
    // At 4:3, a 16:9 picture covers 3/4 of 576 rows, i.e. 432 rows, leaving 72-row bars. Rows 20
    // and 556 therefore lie inside the bars, and row 288 lies in the picture.
    QVERIFY(Brightness(frame, 20) < 20);
    QVERIFY(Brightness(frame, 556) < 20);
    QVERIFY(Brightness(frame, 288) > 40);

    // The manager holds a pointer to the project, so it is destroyed first.
    manager.reset();
    project.reset();
}

void ProjectItemsDemo::cancelKeepsOnlyReportedItems()
{
    mediafixtures::ClipSpec small;
    small.seconds = 1;
    // Only c00 is encoded; the other 29 files are copies of it.
    std::string first = mediafixtures::MakeClip(Folder() + "/c00.mkv", small);
    QStringList files;
    for (int i = 0; i < 30; ++i) {
        // Zero-padded to two digits, e.g. "c07.mkv"; index 0 is the encoded clip itself, so it is
        // not copied.
        QString path = Q(Folder()) + QString("/c%1.mkv").arg(i, 2, 10, QChar('0'));
        if (i)
            QFile::copy(Q(first), path);
        files << path;
    }
    auto project = std::make_unique<CKMProjectData>();
    project->SetAVManager(media_.get());
    auto manager = NewManager(project.get());
    manager->slot_createTitle();
    QSignalSpy finished(manager.get(), &CKMMediaSrcMgr::signal_OnSingleFileImportFinished);
    QSignalSpy cancelled(manager.get(), &CKMMediaSrcMgr::signal_OnImportCancelled);
    QSignalSpy done(manager.get(), &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
    // The spy was connected first, so when this lambda runs, `finished` already counts the current
    // signal; the cancel is requested right after the second file finishes.
    connect(manager.get(), &CKMMediaSrcMgr::signal_OnSingleFileImportFinished, manager.get(), [&] {
        if (finished.count() == 2)
            manager->slot_CancelImport();
    });
    manager->slot_ImportMediaFiles(files, 0);
    QVERIFY(cancelled.wait(300000));
    // Gives any late signals 200 ms to arrive before the counts are checked.
    QTest::qWait(200);
    QCOMPARE(cancelled.count(), 1);
    QCOMPARE(done.count(), 0);
    QVERIFY(finished.count() >= 2 && finished.count() < 30);
    // Only items reported as finished may remain in the title.
    QCOMPARE(project->GetTitleAt(0)->GetSourceCount(), finished.count());
    manager.reset();
    project.reset();
    // Destroying the items must remove every temporary file they made in the item folder.
    QCOMPARE(LeftOverItemFiles(), 0);
}

QTEST_MAIN(ProjectItemsDemo)
#include "project_items_demo.moc"
