// The menu play-source adaptors over real media: what they open, which
// stream they choose, and how they keep a clip inside its bounds.
#include "CKMMenuBGPlayItem.h"
#include "CKMMenuThumbnailPlayItem.h"
#include "ckmtimelinebuilder.h"
#include "dialogs_support.h"
#include "ostra.h"

#include <QTest>

using namespace dialogtests;

class MenuPlayItemsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(Media()); }

    void emptyPathOpensNothingAndReportsNothing()
    {
        CKMMenuBGFrame frame;
        CKMMenuBGPlayItem item(frame);
        item.SetAVManager(Media());
        // The error is cleared first, so a code of 0 afterwards shows that opening an empty path
        // reported nothing.
        GetKalvoException()->ClearError();
        QVERIFY(!item.OpenSource());
        QCOMPARE(item.GetMediaKind(), 0);
        QCOMPARE(GetKalvoException()->GetCode(), 0);
        QVERIFY(!item.OpenPlaySource());
    }

    void pictureOpensAsPictureAndVideoAsVideo()
    {
        CKMMenuBGFrame frame;
        frame.SetSourcePath(YellowPicture());
        frame.SetImagePath(YellowPicture());
        CKMMenuBGPlayItem picture(frame);
        picture.SetAVManager(Media());
        QVERIFY(picture.OpenSource());
        QCOMPARE(picture.GetMediaKind(), 2);
        // The yellow picture fixture is 1000x500; the background dialog test relies on these
        // numbers for its black bars.
        QCOMPARE(picture.GetWidth(), 1000u);
        QCOMPARE(picture.GetHeight(), 500u);
        QCOMPARE(picture.GetThumbnailPath(), YellowPicture());
        // A picture offers no play-source interface.
        QVERIFY(picture.QueryInterface(KM_PLAYSOURCE_INTERFACE) == nullptr);
        // A still has no room for a start: never a negative time.
        picture.SetMaxLength(30.0);
        picture.SetClipStart(5.0);
        QVERIFY(picture.GetClipStart() >= 0.0);
        picture.SetClipEnd(0.2);
        QVERIFY(picture.GetClipStart() >= 0.0);

        frame.SetSourcePath(ColourClip());
        CKMMenuBGPlayItem video(frame);
        video.SetAVManager(Media());
        QVERIFY(video.OpenPlaySource());
        QCOMPARE(video.GetMediaKind(), 1);
        QCOMPARE(video.GetWidth(), 1920u);
        // The 1920-wide clip is displayed 800 rows high, the same 1920x800 shape the dialog's pad
        // check uses.
        QCOMPARE(video.GetDisplayHeight(), 800u);
        QVERIFY(qAbs(video.GetDuration()->GetSeconds() - 6.0) < 0.1);
        IAVPlaySource* first = video.GetPlaySource();
        QVERIFY(first);
        // Opening the play source a second time still succeeds and still leaves a play source.
        QVERIFY(video.OpenPlaySource());
        QVERIFY(video.GetPlaySource());
    }

    void clipStaysBetweenOneSecondAndTheMaximumInsideTheMedia()
    {
        CKMMenuBGFrame frame;
        frame.SetSourcePath(PlainClip("ten.mkv", 10));
        CKMMenuBGPlayItem item(frame);
        item.SetAVManager(Media());
        // Before opening the length is 0, so the maximum becomes 0 and
        // opening never raises it.
        item.SetMaxLength(30.0);
        QVERIFY(item.OpenSource());
        // A maximum set before opening is clamped to the length, which is 0 at that point. Once
        // opened, the same 30 s becomes min(30, 10) = 10 s.
        QCOMPARE(item.GetMaxLength().GetSeconds(), 0.0);
        item.SetMaxLength(30.0);
        QVERIFY(qAbs(item.GetMaxLength().GetSeconds() - 10.0) < 0.1);

        // The end of 25 s is clamped to the 10 s length.
        item.SetClipEnd(25.0);
        QVERIFY(qAbs(item.GetClipEnd().GetSeconds() - 10.0) < 0.1);
        // A start of 9.5 s is pulled back to 9 s so that the clip keeps its 1 s minimum before the
        // 10 s end; a start of −3 s becomes 0.
        item.SetClipStart(9.5);
        QVERIFY(qAbs(item.GetClipStart().GetSeconds() - 9.0) < 0.1);
        QVERIFY(qAbs(item.GetClipLength().GetSeconds() - 1.0) < 1e-3);
        item.SetClipStart(-3.0);
        QCOMPARE(item.GetClipStart().GetSeconds(), 0.0);
        QVERIFY(qAbs(item.GetClipLength().GetSeconds() - (item.GetClipEnd() - item.GetClipStart()).GetSeconds()) <
                1e-6);

        // A 5 s maximum: moving the end pulls the start along.
        item.SetMaxLength(5.0);
        QVERIFY(qAbs(item.GetClipEnd().GetSeconds() - 5.0) < 1e-3);
        item.SetClipEnd(9.0);
        QVERIFY(qAbs(item.GetClipStart().GetSeconds() - 4.0) < 1e-3);
        // The start onto the end gives exactly the minimum.
        item.SetClipStart(9.0);
        QVERIFY(qAbs(item.GetClipLength().GetSeconds() - 1.0) < 1e-3);
    }

    void unplayableFilesAreReportedNotThrown_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("code");
        const QString text = Folder() + "/not a video.mp4";
        QFile file(text);
        if (file.open(QIODevice::WriteOnly))
            file.write("this is only text\n");
        // A code of 0 in this table means only that some nonzero code must be reported; the
        // audio-only file must report this exact code.
        QTest::newRow("text named .mp4") << text << 0;
        const QString audio = TwoToneMusic();
        QTest::newRow("audio only") << audio << 10021017;
        QTest::newRow("missing") << Folder() + "/gone.mp4" << 0;
    }

    void unplayableFilesAreReportedNotThrown()
    {
        QFETCH(QString, path);
        QFETCH(int, code);
        CKMMenuBGFrame frame;
        frame.SetSourcePath(path);
        CKMMenuBGPlayItem item(frame);
        item.SetAVManager(Media());
        GetKalvoException()->ClearError();
        QVERIFY(!item.OpenSource());
        QCOMPARE(item.GetMediaKind(), 0);
        QVERIFY(GetKalvoException()->GetCode() != 0);
        if (code)
            QCOMPARE(GetKalvoException()->GetCode(), code);
        QVERIFY(!item.OpenPlaySource());
        QVERIFY(!item.GetPlaySource());
    }

    void thumbnailAdaptorWorksOnACopyOfItsVideo()
    {
        CKMMenuThumbnail thumbnail;
        thumbnail.SetSourceKind(3);
        // A 120 s clip, 160x120, gives the 30 s maximum room to move.
        thumbnail.SetVideoPath(PlainClip("two minutes.mkv", 120, 160, 120));
        thumbnail.SetPicturePath(YellowPicture());
        thumbnail.SetAllRects(QRect(10, 20, 200, 150));
        CKMMenuThumbnailPlayItem* item = new CKMMenuThumbnailPlayItem(thumbnail);
        item->SetAVManager(Media());
        item->SetMaxLength(30.0);
        QVERIFY(item->OpenSource());
        QCOMPARE(item->GetMediaKind(), 1);
        QCOMPARE(item->GetThumbnailPath(), item->GetPicturePath());
        QCOMPARE(item->GetRect(), QRect(10, 20, 200, 150));
        item->SetMaxLength(30.0);
        item->SetClipStart(0.0);
        // An end of 90 s with a 30 s maximum pulls the start to 60 s. Setting the start back to 0
        // then brings the end down to 30 s.
        item->SetClipEnd(90.0);
        QVERIFY(qAbs(item->GetClipStart().GetSeconds() - 60.0) < 1e-3);
        item->SetClipStart(0.0);
        QVERIFY(qAbs(item->GetClipEnd().GetSeconds() - 30.0) < 1e-3);
        item->SetClipEnd(20.0);
        // The trim is not visible on the thumbnail the item was built from, whose clip end stays
        // 0; the item works on its own copy.
        QCOMPARE(thumbnail.GetClipEnd().GetSeconds(), 0.0);
        // The working copy takes the trimmed clip back.
        CKMMenuThumbnail copy;
        copy.CopySettingsFrom(item);
        QVERIFY(qAbs(copy.GetClipEnd().GetSeconds() - 20.0) < 1e-3);
        QCOMPARE(copy.GetVideoPath(), thumbnail.GetVideoPath());
        // Deleting through the element ends the adaptor too.
        CKMMenuThumbnail* asElement = item;
        // The item converts to CKMMenuThumbnail*, and the test deletes it through that pointer to
        // check that this ends the whole adaptor.
        delete asElement;
    }

    // A title's own timeline, composed at the disc's frame size, is shown at
    // the disc's shape: the Title Thumbnail dialog's default preview and its
    // saved frame of a wide disc's title are 16:9, not the frame's 5:4.
    void aComposedTitleIsShownAtTheDiscsShape_data()
    {
        QTest::addColumn<double>("shape");
        QTest::addColumn<int>("frameRows");
        QTest::addColumn<uint>("shownRows");
        // The shown rows are the 720-column width divided by the shape: 720/(16/9) = 405 and
        // 720/(4/3) = 540. With no shape given, the frame's own 576 rows are kept.
        QTest::newRow("16:9 PAL") << 16.0 / 9.0 << 576 << 405u;
        QTest::newRow("4:3 NTSC") << 4.0 / 3.0 << 480 << 540u;
        QTest::newRow("shape not given") << 0.0 << 576 << 576u;
    }

    void aComposedTitleIsShownAtTheDiscsShape()
    {
        QFETCH(double, shape);
        QFETCH(int, frameRows);
        QFETCH(uint, shownRows);
        const QString seix = Folder() + "/composed " + QString::number(frameRows) + ".seix";
        {
            CKMTimelineBuilder builder(Media(), seix);
            QVERIFY(builder.Timeline());
            // The colour clip is added as the timeline's only clip, and the output is then set to
            // 720 columns by frameRows.
            QVERIFY(builder.Timeline()->AddImageClip(0, ColourClip().toUtf8().constData(), "FFImporter", 0, -1, 0, 0));
            builder.Timeline()->SetOutputSize(720, frameRows, 0);
            QVERIFY(builder.Save());
        }
        CKMMenuThumbnail thumbnail;
        thumbnail.SetSourceKind(1);
        thumbnail.SetVideoPath(seix);
        CKMMenuThumbnailPlayItem item(thumbnail);
        item.SetAVManager(Media());
        item.SetComposedTitleShape(shape);
        QVERIFY(item.OpenSource());
        QCOMPARE(item.GetMediaKind(), 3);
        // The stored frame height stays at the frame's rows; only the display height follows the
        // shape.
        QCOMPARE(item.GetHeight(), uint32_t(frameRows));
        QCOMPARE(item.GetDisplayWidth(), 720u);
        QCOMPARE(item.GetDisplayHeight(), shownRows);
    }
};

QTEST_MAIN(MenuPlayItemsTest)
#include "menu_play_items_test.moc"
