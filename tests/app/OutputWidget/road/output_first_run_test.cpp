// The output road as a new user meets it, in the real main window: a new
// account (empty home and settings) gets its first disc from the offered
// folder; every file the project needs and lost is named before any work;
// file names holding "?" reach the disc with their own sound and picture.
#include "OutputRoad.h"

#include "ckmchapteritem.h"
#include "ckmmenubgframe.h"
#include "ckmmenubgmusic.h"
#include "ckmmenucontentnode.h"
#include "ckmmenuitem.h"
#include "ckmmenumgr.h"
#include "ckmmenuthumbnail.h"
#include "ckmmenuthumbnailbutton.h"
#include "ckmmusicplayitem.h"
#include "ckmpicgroupitem.h"
#include "ckmtitleitem.h"
#include "ckmvideoitem.h"
#include "VKMBGFrameSettingDlg.h"
#include "test_environment.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QImage>
#include <QPushButton>

using namespace road;

namespace {
// Runs ffmpeg with -y so outputs that already exist are overwritten; when Run fails, its reason is
// logged and false is returned.
bool Ffmpeg(const QStringList& args)
{
    QString why;
    if (Run("ffmpeg", QStringList{"-v", "error", "-y"} + args, &why))
        return true;
    qWarning() << why;
    return false;
}

// A tone (or silence, frequency 0) of `seconds` as MP3.
bool MakeSound(const QString& path, int frequency, int seconds = 6)
{
    const QString d = QString::number(seconds);
    // For example, frequency 1000 and 6 seconds give "sine=frequency=1000:duration=6"; frequency 0
    // gives 48 kHz stereo silence of the same length.
    const QString source = frequency > 0 ? "sine=frequency=" + QString::number(frequency) + ":duration=" + d
                                         : "anullsrc=r=48000:cl=stereo:d=" + d;
    return Ffmpeg({"-f", "lavfi", "-i", source, "-c:a", "libmp3lame", "-f", "mp3", path});
}

// A clip with a silent sound track.
bool MakeSilentClip(const QString& path, const QString& video)
{
    // The silent source never ends, so -shortest ends the file when the video ends; that video
    // string has to carry its own duration.
    return Ffmpeg({"-f", "lavfi", "-i", video, "-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo", "-c:v", "mpeg4",
                   "-q:v", "5", "-c:a", "aac", "-shortest", path});
}

// The loudest sample of a file's sound, in dB (-91 for silence).
double MaxVolume(const QString& file)
{
    QProcess p;
    // volumedetect reports max_volume on standard error at info level, which is why -v info is
    // used and only stderr is read.
    p.start("ffmpeg", {"-v", "info", "-probesize", "50M", "-analyzeduration", "100M", "-i", file, "-vn", "-af",
                       "volumedetect", "-f", "null", "-"});
    p.waitForFinished(300000);
    const QString log = QString::fromUtf8(p.readAllStandardError());
    const QRegularExpressionMatch m = QRegularExpression("max_volume: (-?[0-9.]+) dB").match(log);
    // -1000 when no level is found, for example with no sound stream or a failed run; that is
    // below silence's -91, so the checks against -50 fail as well.
    return m.hasMatch() ? m.captured(1).toDouble() : -1000;
}

// The picture of a VOB at `seconds`, as the player shows it (720 wide).
QImage FrameAt(const QString& vob, double seconds, const QString& png)
{
    // -ss before -i seeks in the input, and the one frame decoded there is written as a PNG; an
    // empty QImage means ffmpeg failed.
    if (!Ffmpeg({"-probesize", "50M", "-analyzeduration", "100M", "-ss", QString::number(seconds), "-i", vob,
                 "-frames:v", "1", png}))
        return QImage();
    return QImage(png);
}

// A picture of one colour.
bool MakePicture(const QString& path, int width, int height, QRgb colour)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(colour);
    return picture.save(path, "PNG");
}

// The share of a picture's pixels near `colour`.
double ColourShare(const QImage& picture, QColor colour)
{
    if (picture.isNull())
        return 0;
    qint64 near = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            // A pixel counts when every channel is within 60 of colour; for example (200,40,30) is
            // near red (255,0,0), since 55, 40 and 30 are all under 60.
            near += qAbs(qRed(p) - colour.red()) < 60 && qAbs(qGreen(p) - colour.green()) < 60 &&
                    qAbs(qBlue(p) - colour.blue()) < 60;
        }
    // A share between 0 and 1; a null picture gives 0.
    return double(near) / (double(picture.width()) * picture.height());
}

// The largest share of `colour` in any picture of the menus, one a second.
double MostInMenus(const QString& videoTs, QColor colour, const QString& scratch)
{
    double most = 0;
    // VIDEO_TS.VOB holds the main menus and each VTS_nn_0.VOB holds a title set's menus.
    const QStringList menus = QDir(videoTs).entryList({"VIDEO_TS.VOB", "VTS_*_0.VOB"}, QDir::Files);
    for (const QString& vob : menus) {
        // The scratch folder is emptied for each VOB, so frames from one menu file are never
        // counted for the next.
        QDir(scratch).removeRecursively();
        QDir().mkpath(scratch);
        // fps=1 writes one picture per second; a VOB that ffmpeg cannot read adds nothing.
        if (!Ffmpeg({"-probesize", "50M", "-analyzeduration", "100M", "-i", videoTs + "/" + vob, "-vf", "fps=1",
                     scratch + "/%03d.png"}))
            continue;
        for (const QString& png : QDir(scratch).entryList({"*.png"}))
            most = std::max(most, ColourShare(QImage(scratch + "/" + png), colour));
    }
    return most;
}

// The first folder inside `out` (the disc folder an output made).
QString MadeFolder(const QString& out)
{
    const QFileInfoList made = QDir(out).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    // An empty string when the output made no folder.
    return made.isEmpty() ? QString() : made.first().filePath();
}

QStringList EntriesOf(const QString& folder)
{
    // Hidden entries are not listed, so an empty result means no visible file or folder.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
}
} // namespace

// The slots run in declared order on one Program started with "dvd-rw-used", and later slots use
// the titles earlier slots left: the missing-file rows add a slideshow as title 1 only when there
// are fewer than two titles.
class OutputFirstRunTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void firstStartOnANewAccountMakesTheOfferedFolder();
    void missingFilesAreNamedBeforeAnyWork_data();
    void missingFilesAreNamedBeforeAnyWork();
    void questionMarkNamesReachTheDisc();
    void replacedSourceIsReadAgainBeforeWork();

private:
    // Null when the title's first source is not a video, for example a slideshow.
    CKMVideoItem* Video(int title) const
    {
        return dynamic_cast<CKMVideoItem*>(program_.main->projectData()->GetTitleAt(title)->GetSource(0));
    }
    // Null when the title's first source is not a slideshow.
    CKMPicGroupItem* Slideshow(int title) const
    {
        return dynamic_cast<CKMPicGroupItem*>(program_.main->projectData()->GetTitleAt(title)->GetSource(0));
    }
    bool ImportInto(const QStringList& files, int title);
    bool StartShowsNoProgress();

    Program program_;
    QTemporaryDir media_;
};

bool OutputFirstRunTest::ImportInto(const QStringList& files, int title)
{
    CKMMediaSrcMgr* sources = program_.main->mediaSrcMgr();
    // The spy is made before the import starts, so a quick end is not missed.
    QSignalSpy ended(sources, &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
    if (title >= program_.main->projectData()->GetTitleCount())
        sources->slot_createTitle(false);
    sources->slot_ImportMediaFiles(files, title);
    // Waits up to 300 s for the end signal and for the Source page to stop importing.
    return QTest::qWaitFor([&] { return ended.count() > 0 && !program_.main->sourcePage()->isImporting(); }, 300000);
}

void OutputFirstRunTest::initTestCase()
{
    // A home of its own, never made: the account is new.
    QVERIFY(!testsupport::ProcessFolder().empty());
    // An empty home is the precondition for a new account; a used home would already hold the
    // offered folder.
    QVERIFY(EntriesOf(QDir::homePath()).isEmpty());
    QVERIFY(program_.Start({"dvd-rw-used"}));
    QVERIFY(media_.isValid());
}

void OutputFirstRunTest::firstStartOnANewAccountMakesTheOfferedFolder()
{
    const QString first = media_.filePath("first.mkv");
    QVERIFY(MakeClip(first, 3, "testsrc2=size=320x240:rate=25"));
    QVERIFY(program_.ImportTitles({first}));
    QVERIFY(program_.OpenBurnPage());
    const QString offered = program_.pageChild<QLineEdit>("edtOutputPath")->text();
    // The offered folder lies under the home's Videos folder and does not exist yet; the output
    // has to make it.
    QVERIFY2(offered.startsWith(QDir::homePath() + "/Videos/"), qPrintable(offered));
    QVERIFY(!QFileInfo::exists(offered));

    // The menu page changes the ratio: the burn page says so when shown again.
    auto* ratio = program_.pageChild<QLabel>("lblRatioInfo");
    // The ratio is switched to whichever it was not, so the label changes in either case.
    const bool wide = program_.main->menuMgr()->GetDVDRatio() == DVD_RATIO_16_9;
    QVERIFY(program_.ChooseTemplate(0));
    program_.main->menuMgr()->slot_ChangeDVDRatio(wide ? DVD_RATIO_4_3 : DVD_RATIO_16_9);
    QVERIFY(program_.OpenBurnPage());
    QCOMPARE(ratio->text(), QString("DVD Screen Ratio:  ") + (wide ? "4:3" : "16:9"));

    // Start as the page comes: the folder is made and the disc burnt.
    auto* disc = program_.pageChild<QCheckBox>("cbxDisc");
    // Clicked only when unchecked, so the box always ends checked.
    if (!disc->isChecked())
        QTest::mouseClick(disc, Qt::LeftButton);
    QVERIFY(program_.ChooseBurner(0));
    program_.captions.clear();
    // The box whose caption is KMBurnStateText(3) gets the scripted answer and is expected in the
    // captions before the completion box.
    program_.answers[KMBurnStateText(3)] = {1};
    QVERIFY(program_.StartOutput());
    QCOMPARE(program_.captions, (QStringList{KMBurnStateText(3), "Output task complete"}));
    QVERIFY(QFileInfo(offered).isDir());
    // The medium is read only after the ejects have finished.
    QVERIFY(QTest::qWaitFor([] { return KMEjectsRunning() == 0; }, 60000));
    QCOMPARE(DvdTitles(program_.Medium(0)).count("Title:"), 1);
}

// Each row points one entry of the project at a file, deletes the file and
// presses Start: the message names the file, and nothing starts.
void OutputFirstRunTest::missingFilesAreNamedBeforeAnyWork_data()
{
    QTest::addColumn<QString>("kind");
    // Eight kinds of file the project can point at, one row each.
    for (const char* kind : {"replacement sound", "picture watermark", "slideshow photo", "slideshow music",
                             "menu background video", "menu music", "custom thumbnail", "title source"})
        QTest::newRow(kind) << QString(kind);
}

void OutputFirstRunTest::missingFilesAreNamedBeforeAnyWork()
{
    QFETCH(QString, kind);
    CKMProjectData* project = program_.main->projectData();
    CKMMenuMgr* menus = program_.main->menuMgr();
    // Title 0 a clip, title 1 a slideshow of two photos (made once).
    if (project->GetTitleCount() < 2) {
        const QString a = media_.filePath("a.png"), b = media_.filePath("b.png");
        QVERIFY(MakePicture(a, 320, 240, 0xFFFF0000u));
        QVERIFY(MakePicture(b, 320, 240, 0xFF0000FFu));
        QVERIFY(ImportInto({a, b}, 1));
        QVERIFY(Slideshow(1));
    }
    QVERIFY(Video(0));
    // Names differ by kind, so the file made here is the only one with this name.
    const QString file = media_.filePath("gone " + kind);
    std::function<void()> undo = [] {};
    if (kind == "replacement sound" || kind == "slideshow music" || kind == "menu music") {
        QVERIFY(MakeSound(file + ".mp3", 440));
    } else if (kind == "menu background video" || kind == "title source") {
        QVERIFY(MakeClip(file + ".mkv", 3, "smptebars=size=320x240:rate=25"));
    } else {
        QVERIFY(MakePicture((file + ".png"), 64, 64, 0xFF00FF00u));
    }
    // The extension is taken from whichever file was just made: .mp3 for sounds, .mkv for clips,
    // .png for pictures.
    const QString path = file + (QFileInfo::exists(file + ".mp3") ? ".mp3" : QFileInfo::exists(file + ".mkv") ? ".mkv"
                                                                                                                 : ".png");
    CKMMenuItem* main = menus->GetMainMenu();
    QVERIFY(main);
    if (kind == "replacement sound") {
        Video(0)->SetAudioFilePath(path);
        Video(0)->SetAudioFileOn(true);
        // Each undo switches the entry off again, so a later row's message can name its own
        // missing file alone.
        undo = [this] { Video(0)->SetAudioFileOn(false); };
    } else if (kind == "picture watermark") {
        Video(0)->SetPicWatermarkPath(path);
        Video(0)->SetPicWatermarkOn(true);
        undo = [this] { Video(0)->SetPicWatermarkOn(false); };
    } else if (kind == "slideshow photo") {
        QVERIFY(ImportInto({path}, 1));
        undo = [this] {
            CKMPicGroupItem* show = Slideshow(1);
            // Removes the last picture, which is the photo this row imported.
            show->RemovePictureAt(show->GetChildCount() - 1);
        };
    } else if (kind == "slideshow music") {
        QVERIFY(Slideshow(1)->GetMusic()->SetFile(path));
        Slideshow(1)->SetBGMusicOn(true);
        undo = [this] { Slideshow(1)->SetBGMusicOn(false); };
    } else if (kind == "menu background video") {
        const QString before = main->GetBGFrame()->GetRawSourcePath();
        const int beforeKind = main->GetBGFrame()->GetKind();
        main->GetBGFrame()->SetKind(1);
        main->GetBGFrame()->SetSourcePath(path);
        // Captured by value because undo runs after the branch's locals are gone.
        undo = [main, before, beforeKind] {
            main->GetBGFrame()->SetKind(beforeKind);
            main->GetBGFrame()->SetSourcePath(before);
        };
    } else if (kind == "menu music") {
        const QString before = main->GetBGMusic()->GetFilePath();
        main->GetBGMusic()->SetFilePath(path);
        undo = [main, before] { main->GetBGMusic()->SetFilePath(before); };
    } else if (kind == "custom thumbnail") {
        CKMMenuItem* page = menus->GetTitlePages().at(0);
        auto* button = dynamic_cast<CKMMenuThumbnailButton*>(page->GetContentNodeAt(0)->GetButton());
        QVERIFY(button);
        CKMMenuThumbnail* thumbnail = button->GetThumbnail();
        const int beforeKind = thumbnail->GetSourceKind();
        const QString before = thumbnail->GetVideoPath();
        thumbnail->SetSourceKind(5);
        thumbnail->SetPicturePath(path);
        thumbnail->SetVideoPath(path);
        undo = [thumbnail, beforeKind, before] {
            thumbnail->SetSourceKind(beforeKind);
            thumbnail->SetVideoPath(before);
        };
    } else if (kind == "title source") {
        // The last row; its added title stays, and undo stays empty.
        QVERIFY(ImportInto({path}, project->GetTitleCount()));
    }
    // Deleted only after the project points at it, so the project holds a path to a file that is
    // gone.
    QVERIFY(QFile::remove(path));

    // Folder and disc targets on the used DVD-RW: nothing is encoded, the
    // disc is not erased.
    const QString out = program_.dir.path() + "/missing " + kind;
    QVERIFY(QDir().mkpath(out));
    QVERIFY(program_.SetOutput(out, true, false, true));
    QVERIFY(program_.ChooseBurner(0));
    // The medium's time is kept so the check further down can show Start did not write to it.
    const QDateTime mediumTime = QFileInfo(program_.Medium(0)).lastModified();
    QVERIFY(StartShowsNoProgress());
    QCOMPARE(program_.captions.size(), 1);
    const QString message = program_.captions.first();
    QVERIFY2(message.startsWith("These files of the project are missing:"), qPrintable(message));
    QVERIFY2(message.split('\n').contains(path), qPrintable(message));
    // The media folder's path appears once, so no other project file is named.
    QCOMPARE(message.count(media_.path()), 1); // that file alone
    QVERIFY(EntriesOf(out).isEmpty());
    QCOMPARE(QFileInfo(program_.Medium(0)).lastModified(), mediumTime);
    undo();
}

bool OutputFirstRunTest::StartShowsNoProgress()
{
    program_.captions.clear();
    bool progressShown = false;
    DialogScript script;
    // Checked on every watcher turn while Start runs; one visible moment is enough to count as
    // shown.
    script.Watch([&] { progressShown |= program_.progress() && program_.progress()->isVisible(); });
    const bool ended = program_.StartOutput();
    script.ClearWatchers();
    // True only when Start returned and the progress dialog was never seen.
    return ended && !progressShown;
}

// Music of a slideshow, replacement sound, a picture watermark, menu music,
// a title's clip, a menu background video and a custom thumbnail clip named
// with "?", each beside a file of the name before the "?" that would be
// played in its place: the disc has their sound and picture.
void OutputFirstRunTest::questionMarkNamesReachTheDisc()
{
    CKMProjectData* project = program_.main->projectData();
    // A grey clip without sound, and a slideshow.
    const QString grey = media_.filePath("grey.mkv");
    QVERIFY(MakeSilentClip(grey, "color=c=gray:size=320x240:rate=25:duration=4"));
    // After clearing, at most one title may remain, and title 0 is filled by the import below.
    program_.main->sourcePage()->GetSourceDataWidget()->findChild<QToolButton*>("btnClearTitles")->click();
    QVERIFY(project->GetTitleCount() <= 1);
    QVERIFY(ImportInto({grey}, 0));
    const QString photo = media_.filePath("photo.png");
    QVERIFY(MakePicture(photo, 320, 240, 0xFF808080u));
    // A photo imported as title 1 makes that title a slideshow.
    QVERIFY(ImportInto({photo}, 1));
    QVERIFY(Video(0) && Slideshow(1));

    // Made inside the media folder and removed when it goes out of scope at the end of this test.
    QTemporaryDir odd(media_.path() + "/odd-XXXXXX");
    QVERIFY(odd.isValid());
    // The loud file gets the "?" name and the quiet one the neighbour name; the path comes back
    // only when both were made, otherwise empty.
    auto pair = [&](const QString& name, const QString& neighbour, std::function<bool(const QString&)> loud,
                    std::function<bool(const QString&)> quiet) {
        const QString path = odd.filePath(name);
        return loud(path) && quiet(odd.filePath(neighbour)) ? path : QString();
    };
    auto tone = [](const QString& p) { return MakeSound(p, 1000); };
    auto silence = [](const QString& p) { return MakeSound(p, 0); };
    const QString song = pair("song?.mp3", "song", tone, silence);
    const QString voice = pair("voice?.mp3", "voice", tone, silence);
    // Its neighbour is "tune", the text before the "?", so everything after the "?" must stay part
    // of the name.
    const QString tune = pair("tune?x=1.mp3", "tune", tone, silence);
    const QString mark = pair("mark?.png", "mark",
                              [](const QString& p) {
                                  return MakePicture(p, 64, 64, 0xFFFF0000u);
                              },
                              [](const QString& p) {
                                  return MakePicture(p, 64, 64, 0xFF0000FFu);
                              });
    QVERIFY(!song.isEmpty() && !voice.isEmpty() && !tune.isEmpty() && !mark.isEmpty());
    auto clipPair = [&](const QString& name, const QString& neighbour, const QString& colour, const QString& decoy) {
        // The decoy is first written as made.mkv and then renamed, so the neighbour ends up with
        // the bare name before the "?".
        const QString path = odd.filePath(name), made = odd.filePath("made.mkv");
        return MakeClip(path, 3, "color=c=" + colour + ":size=320x240:rate=25") &&
                       MakeClip(made, 3, "color=c=" + decoy + ":size=320x240:rate=25") &&
                       QFile::rename(made, odd.filePath(neighbour))
                   ? path
                   : QString();
    };
    const QString clip = clipPair("clip?.mkv", "clip", "red", "blue");
    const QString background = clipPair("bg?.mkv", "bg", "lime", "magenta");
    const QString moving = clipPair("thumb?.mkv", "thumb", "yellow", "cyan");
    QVERIFY(!clip.isEmpty() && !background.isEmpty() && !moving.isEmpty());
    QVERIFY(ImportInto({clip}, 2));
    QVERIFY(Video(2));
    // The imported title keeps the full name with its "?".
    QCOMPARE(Video(2)->GetFilePath(), clip);

    QVERIFY(Slideshow(1)->GetMusic()->SetFile(song));
    Slideshow(1)->SetBGMusicOn(true);
    Video(0)->SetAudioFilePath(voice);
    Video(0)->SetAudioFileOn(true);
    Video(0)->SetPicWatermarkPath(mark);
    Video(0)->SetPicWatermarkX(0);
    Video(0)->SetPicWatermarkY(0);
    // At 0,0 with 160×120 on the 320×240 clip the watermark covers its top left quarter, so the
    // sample at an eighth of the frame's width and height lies inside it.
    Video(0)->SetPicWatermarkWidth(160);
    Video(0)->SetPicWatermarkHeight(120);
    Video(0)->SetPicWatermarkOn(true);
    CKMMenuMgr* menus = program_.main->menuMgr();
    QVERIFY(menus->GetMainMenu());
    menus->GetMainMenu()->GetBGMusic()->SetFilePath(tune);
    menus->GetMainMenu()->GetBGMusic()->SetEnabled(true);
    // The background video as the user picks it in its dialog: the
    // dialog's still is the clip's own first frame.
    CKMMenuBGFrame* background0 = menus->GetMainMenu()->GetBGFrame();
    const int kind0 = background0->GetKind();
    const QString source0 = background0->GetRawSourcePath();
    {
        VKMBGFrameSettingDlg dialog;
        dialog.SetAVManager(program_.main->mediaManager());
        // The dialog asks for the disc ratio through this signal; the answer comes from the menu
        // manager.
        connect(&dialog, &VKMBGFrameSettingDlg::signal_queryDVDFrameRatio, this,
                [menus](bool& wide) { wide = menus->GetDVDRatio() == DVD_RATIO_16_9; });
        dialog.SetBGFrame(background0);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto click = [&dialog](const char* name) {
            auto* b = dialog.findChild<QAbstractButton*>(name);
            QVERIFY2(b && b->isEnabled(), name);
            QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(4, b->height() / 2));
        };
        click("rbtnVideo");
        // The browse dialog is answered with the "?" clip; the list is cleared again so later
        // dialogs get no file.
        program_.responder->files = QStringList{background};
        click("btnBrowseVideo");
        program_.responder->files.clear();
        QPushButton* ok = dialog.findChild<QDialogButtonBox*>("btnBox")->button(QDialogButtonBox::Ok);
        // Waits up to 5 s for OK to be enabled after the browse.
        QVERIFY(QTest::qWaitFor([ok] { return ok->isEnabled(); }, 5000));
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const QImage still(dialog.GetBGFrame()->GetImagePath());
        // ffmpeg's lime equals Qt::green; a still taken from the magenta decoy would fail both
        // checks.
        QVERIFY2(ColourShare(still, Qt::green) > 0.3 && ColourShare(still, Qt::magenta) < 0.01,
                 qPrintable(QString::number(ColourShare(still, Qt::green))));
        // The settings are copied into the menu's own background before the dialog is destroyed at
        // the end of this block.
        background0->SetBGInfo(dialog.GetBGFrame());
    }
    QVERIFY(!menus->GetTitlePages().empty());
    auto* button = dynamic_cast<CKMMenuThumbnailButton*>(menus->GetTitlePages().at(0)->GetContentNodeAt(0)->GetButton());
    QVERIFY(button);
    CKMMenuThumbnail* thumbnail = button->GetThumbnail();
    const int thumbnailKind0 = thumbnail->GetSourceKind();
    const QString thumbnailVideo0 = thumbnail->GetVideoPath();
    thumbnail->SetSourceKind(5);
    thumbnail->SetPicturePath(moving);
    thumbnail->SetVideoPath(moving);

    const QString out = program_.dir.path() + "/odd names";
    QVERIFY(QDir().mkpath(out));
    QVERIFY(program_.SetOutput(out, false, false, true));
    program_.captions.clear();
    QVERIFY(program_.StartOutput());
    QCOMPARE(program_.captions, QStringList{"Output task complete"});
    QString folder;
    for (const QFileInfo& e : QDir(out).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        folder = e.filePath();
    QVERIFY(!folder.isEmpty());
    const QString vts = folder + "/VIDEO_TS/";
    // The tones, not the silent neighbours (about -91 dB).
    const double sound = MaxVolume(vts + "VTS_01_1.VOB"), music = MaxVolume(vts + "VTS_02_1.VOB"),
                 menu = MaxVolume(vts + "VIDEO_TS.VOB");
    const QByteArray volumes = QString("%1 %2 %3").arg(sound).arg(music).arg(menu).toUtf8();
    QVERIFY2(sound > -50, "replacement sound: " + volumes);
    QVERIFY2(music > -50, "slideshow music: " + volumes);
    QVERIFY2(menu > -50, "menu music: " + volumes);
    // The red watermark over the grey picture's top left quarter.
    const QImage frame = FrameAt(vts + "VTS_01_1.VOB", 2.0, media_.filePath("frame.png"));
    QVERIFY(!frame.isNull());
    const QRgb at = frame.pixel(frame.width() / 8, frame.height() / 8);
    QVERIFY2(qRed(at) > 150 && qBlue(at) < 100, qPrintable(QColor(at).name()));
    // The red clip of title 3, the green background and the yellow
    // thumbnail; none of the decoys.
    const QImage title = FrameAt(vts + "VTS_03_1.VOB", 1.5, media_.filePath("title3.png"));
    QVERIFY2(ColourShare(title, Qt::red) > 0.5, qPrintable(QString::number(ColourShare(title, Qt::red))));
    const QString scratch = media_.filePath("menu frames");
    const double green = MostInMenus(vts, Qt::green, scratch), magenta = MostInMenus(vts, Qt::magenta, scratch),
                 yellow = MostInMenus(vts, Qt::yellow, scratch), cyan = MostInMenus(vts, Qt::cyan, scratch);
    const QByteArray shares = QString("green %1 magenta %2 yellow %3 cyan %4")
                                  .arg(green)
                                  .arg(magenta)
                                  .arg(yellow)
                                  .arg(cyan)
                                  .toUtf8();
    QVERIFY2(green > 0.3 && magenta < 0.005, shares);
    // The thumbnail fills only a small part of a menu page, so its threshold is far lower than the
    // background's.
    QVERIFY2(yellow > 0.005 && cyan < 0.005, shares);
    // The menus as they were: these files go with the folder.
    background0->SetKind(kind0);
    background0->SetSourcePath(source0);
    menus->GetMainMenu()->GetBGMusic()->SetEnabled(false);
    thumbnail->SetSourceKind(thumbnailKind0);
    thumbnail->SetVideoPath(thumbnailVideo0);
}

// A title's clip replaced by another of the same name (longer, larger,
// another colour) after import: the output reads it again, and the disc,
// the source list and the chapter pictures show the new one.
void OutputFirstRunTest::replacedSourceIsReadAgainBeforeWork()
{
    CKMProjectData* project = program_.main->projectData();
    program_.main->sourcePage()->GetSourceDataWidget()->findChild<QToolButton*>("btnClearTitles")->click();
    const QString swap = media_.filePath("swap.mkv");
    QVERIFY(MakeClip(swap, 3, "color=c=red:size=320x240:rate=25"));
    QVERIFY(ImportInto({swap}, 0));
    QVERIFY(Video(0));
    const QString made = media_.filePath("other.mkv");
    QVERIFY(MakeClip(made, 6, "color=c=blue:size=640x360:rate=25"));
    // Removed and then renamed, so the project's path now holds the longer, larger, blue clip.
    QVERIFY(QFile::remove(swap) && QFile::rename(made, swap));

    const QString out = program_.dir.path() + "/replaced";
    QVERIFY(QDir().mkpath(out));
    QVERIFY(program_.SetOutput(out, false, false, true));
    program_.captions.clear();
    QVERIFY(program_.StartOutput());
    // The user is told the file changed (its length and picture) before the work.
    QCOMPARE(program_.captions,
             QStringList({"These files of the project changed since they were read; they were read again:",
                          "Output task complete"}));
    const QString folder = MadeFolder(out);
    QVERIFY(!folder.isEmpty());
    const QString titles = DvdTitles(folder);
    const QRegularExpressionMatch length = QRegularExpression("Length: 00:00:(\\d+\\.\\d+)").match(titles);
    // The title's length must be the new clip's 6 s within 0.3 s, not the old 3 s.
    QVERIFY2(length.hasMatch() && qAbs(length.captured(1).toDouble() - 6.0) < 0.3, qPrintable(titles));
    // 4.5 s is past the old clip's end, so only the new clip can give this frame.
    const QImage late = FrameAt(folder + "/VIDEO_TS/VTS_01_1.VOB", 4.5, media_.filePath("late.png"));
    QVERIFY2(ColourShare(late, Qt::blue) > 0.5, qPrintable(QString::number(ColourShare(late, Qt::blue))));
    // The source list's picture, at the new shape, and the chapter's.
    const QImage listed(Video(0)->GetThumbnailPath());
    // The new 640×360 clip is 16:9; at a height of 480 that gives 480 × 16 / 9 ≈ 853 wide.
    QCOMPARE(listed.size(), QSize(853, 480));
    QVERIFY(ColourShare(listed, Qt::blue) > 0.9);
    // The chapter picture is only read after the pictures are finished, up to 60 s.
    QVERIFY(QTest::qWaitFor([this] { return !program_.main->mediaSrcMgr()->IsMakingChapterPictures(); }, 60000));
    QVERIFY(project->GetTitleAt(0)->GetChapterCount() > 0);
    QVERIFY(ColourShare(QImage(project->GetTitleAt(0)->GetChapterAt(0)->GetThumbnailPath()), Qt::blue) > 0.9);

    // Replaced once more, then previewed: the preview reads it again too.
    QVERIFY(MakeClip(made, 8, "color=c=lime:size=320x240:rate=25"));
    QVERIFY(QFile::remove(swap) && QFile::rename(made, swap));
    auto* preview = program_.main->findChild<QAbstractButton*>("btnPreviewPage");
    QVERIFY(preview);
    QTest::mouseClick(preview, Qt::LeftButton);
    // The preview has read the file again when the duration becomes the third clip's 8 s.
    QVERIFY(QTest::qWaitFor([this] { return qAbs(Video(0)->GetDuration()->GetSeconds() - 8.0) < 0.3; }, 60000));
    QVERIFY(ColourShare(QImage(Video(0)->GetThumbnailPath()), Qt::green) > 0.9);
    // Goes back to the burn page, where the output tests work.
    program_.main->findChild<QAbstractButton*>("btnBurnPage")->click();
}

QTEST_MAIN(OutputFirstRunTest)
#include "output_first_run_test.moc"
