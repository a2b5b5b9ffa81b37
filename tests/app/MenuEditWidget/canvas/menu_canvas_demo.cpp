// The canvas on the menus the shipped templates make, with the real media
// manager, importer and managers: thumbnail buttons dragged and resized,
// a heading typed and styled from the font panel, a text added and
// removed, and other button looks and frames applied.
#include "VKMFontDlg.h"
#include "VKMMenuEditScene.h"
#include "VKMMenuEditWidget.h"
#include "VKMMenuPicItem.h"
#include "VKMMenuTextItem.h"
#include "VMenuEditToolBar.h"
#include "colorlisteditor.h"
#include "ckmmediasrcmgr.h"
#include "ckmmenucontentnode.h"
#include "ckmmenuitem.h"
#include "ckmmenumgr.h"
#include "ckmmenustylemgr.h"
#include "ckmmenutext.h"
#include "ckmmenuthumbnailbutton.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"
#include "dravik.h"
#include "dvdpattern.h"
#include "mastrel.h"
#include "media_fixtures.h"
#include "test_environment.h"

#include <QComboBox>
#include <QGraphicsView>
#include <QFile>
#include <QPushButton>
#include <QResource>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTextCursor>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace testsupport;

namespace {

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

struct Releaser {
    template <typename T>
    void operator()(T* object) const { object->Release(); }
};

} // namespace

// Test class run by QTEST_MAIN: initTestCase builds the managers and canvas once, init resets them
// before each case, and every private slot after init is one case. Members are destroyed in
// reverse order of declaration, so canvas_ goes first and media_ is released last, after every
// manager that was handed its pointer.
class MenuCanvasDemo : public QObject {
    Q_OBJECT

    std::unique_ptr<IAVManager, Releaser> media_;
    // Obtained from media_ and declared after it, so it is released before media_ is.
    std::unique_ptr<AVBased::IMastrel, Releaser> engine_;
    // styles_ and menus_ keep a pointer to this object; it is declared before them, so it outlives
    // both.
    CAppSetting settings_;
    std::unique_ptr<CKMProjectData> project_;
    std::unique_ptr<CKMMediaSrcMgr> sources_;
    std::unique_ptr<CKMMenuStyleMgr> styles_;
    std::unique_ptr<CKMMenuMgr> menus_;
    std::unique_ptr<VKMMenuEditWidget> canvas_;

    QGraphicsView* View() const { return canvas_->GetView(); }
    // Mouse events go to the viewport, so each scene point is turned into viewport pixels first.
    QPoint At(const QPointF& scenePoint) const { return View()->mapFromScene(scenePoint); }
    void Click(const QPointF& p) { QTest::mouseClick(View()->viewport(), Qt::LeftButton, Qt::NoModifier, At(p)); }
    // Presses at from, sends steps moves evenly along the line, then releases at to. With steps 4
    // from (100,100) to (140,120) the moves land at (110,105), (120,110), (130,115) and (140,120).
    void Drag(const QPointF& from, const QPointF& to, int steps = 4)
    {
        QWidget* vp = View()->viewport();
        QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, At(from));
        for (int i = 1; i <= steps; ++i) {
            const QPoint p = At(from + (to - from) * (double(i) / steps));
            // The buttons argument holds LeftButton, so the item receiving the move sees the
            // button still down during the drag.
            QMouseEvent move(QEvent::MouseMove, p, vp->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(vp, &move);
        }
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, At(to));
    }
    QColor Grabbed(const QPointF& scenePoint)
    {
        // Renders the whole widget, then maps the scene point into viewport coordinates and from
        // there into widget coordinates to read one pixel of what the user sees.
        return QColor(canvas_->grab().toImage().pixel(View()->mapTo(canvas_.get(), At(scenePoint))));
    }
    void Import(const QStringList& files, int title)
    {
        // The spy exists before the import starts, so a finish signal sent during the call itself
        // is still caught.
        QSignalSpy done(sources_.get(), &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
        sources_->slot_ImportMediaFiles(files, title);
        // Waits up to 300000 ms; a failed QVERIFY here records the failure but returns only from
        // this helper.
        QVERIFY(done.wait(300000));
    }
    // With DVDSTUDIO_SCREENSHOTS set, the canvas is saved there as the user sees it.
    void Shot(const QString& name)
    {
        const QString folder = qEnvironmentVariable("DVDSTUDIO_SCREENSHOTS");
        if (!folder.isEmpty())
            canvas_->grab().save(folder + "/" + name + ".png");
    }
    CKMMenuItem* ChapterPage()
    {
        // The first content node of the first title page; the result is null when that node is
        // missing or has no pages.
        CKMMenuContentNode* node = menus_->GetTitlePageAt(0)->GetContentNodeAt(0);
        return node && !node->Pages().empty() ? node->Pages().front() : nullptr;
    }

private slots:
    void initTestCase()
    {
        // Order matters: the engine and its pattern interface come from media_ and must exist
        // before styles_ loads templates, and menus_ needs styles_ and the settings before
        // InitFromSettings.
        media_.reset(CreateAVManager((ProgramFolder() + "/").c_str(), 0));
        QVERIFY(media_);
        engine_.reset(static_cast<AVBased::IMastrel*>(media_->QueryModule("IVantor")));
        QVERIFY(engine_);
        auto* pattern = static_cast<AVBased::IDVDPattern*>(engine_->GetInterface("DiscPatternTemplate"));
        QVERIFY(pattern);
        settings_.dvdDisplayRatio = 0;
        settings_.enableInstructionMenu = false;
        project_ = std::make_unique<CKMProjectData>();
        project_->SetAVManager(media_.get());
        sources_ = std::make_unique<CKMMediaSrcMgr>();
        sources_->SetProjectData(project_.get());
        sources_->SetAVManager(media_.get());
        styles_ = std::make_unique<CKMMenuStyleMgr>();
        styles_->SetPatternInterface(pattern);
        styles_->SetSettings(&settings_);
        styles_->LoadStyles(Q(ProgramFolder() + "/StandardTemplates"));
        menus_ = std::make_unique<CKMMenuMgr>();
        menus_->SetMenuStyleMgr(styles_.get());
        menus_->SetProjectData(project_.get());
        menus_->SetAVManager(media_.get());
        menus_->SetSettings(&settings_);
        // QOverload<> picks the signal's overload without arguments.
        connect(styles_.get(), QOverload<>::of(&CKMMenuStyleMgr::signal_MenuStyleChanged), menus_.get(),
                &CKMMenuMgr::slot_MenuStyleChanged);
        // These links are made before any title is created, so menus_ hears of both titles and
        // their imported content.
        connect(sources_.get(), &CKMMediaSrcMgr::signal_TitleAdded, menus_.get(), &CKMMenuMgr::slot_TitleAdded);
        connect(sources_.get(), &CKMMediaSrcMgr::signal_TitleContentChanged, menus_.get(),
                &CKMMenuMgr::slot_TitleContentChanged);
        connect(sources_.get(), &CKMMediaSrcMgr::signal_TitleChapterChanged, menus_.get(),
                &CKMMenuMgr::slot_TitleChapterChanged);
        // Runs only when a current style exists, and re-selects that same style.
        if (SinglePatternID* current = styles_->GetCurrentStyle())
            styles_->SelectStyle(*current);
        menus_->InitFromSettings();
        QVERIFY(!menus_->IsMenuDisabled());

        // Two ten-second clips; the second uses the smptebars pattern, so the two titles show
        // different pictures.
        const std::string clips = MakeTempDir("canvas demo clips");
        mediafixtures::ClipSpec spec;
        spec.seconds = 10;
        mediafixtures::MakeClip(clips + "/one.mkv", spec);
        spec.pattern = "smptebars";
        mediafixtures::MakeClip(clips + "/two.mkv", spec);
        // Both titles are created before importing, so title indexes 0 and 1 exist for Import.
        sources_->slot_createTitle();
        sources_->slot_createTitle();
        Import({Q(clips + "/one.mkv")}, 0);
        Import({Q(clips + "/two.mkv")}, 1);
        // Eight chapters: the first chapter page has a "next" button.
        CKMTitleItem* first = project_->GetTitleAt(0);
        first->SetChapterCount(8);
        first->SetChapterMode(2);
        first->RegenerateChapters();
        // The chapter change is passed to menus_ by hand because these title calls go straight to
        // the title item rather than through sources_.
        menus_->slot_TitleChapterChanged(first->GetName());

        // Screenshots show the canvas in the program's own skin.
        if (!qEnvironmentVariable("DVDSTUDIO_SCREENSHOTS").isEmpty() &&
            QResource::registerResource(Q(ProgramFolder() + "/skin.rcc"))) {
            QFile css(":/skin.css");
            if (css.open(QIODevice::ReadOnly))
                qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
        }
        // The canvas as the main window wires it to the menu manager.
        canvas_ = std::make_unique<VKMMenuEditWidget>();
        // Only these signals are connected; the canvas reaches the menu manager through them, and
        // new texts come back through signal_MenuTextAdded.
        connect(canvas_.get(), &VKMMenuEditWidget::signal_AddText, menus_.get(), &CKMMenuMgr::slot_AddText);
        connect(canvas_.get(), &VKMMenuEditWidget::signal_RemoveText, menus_.get(), &CKMMenuMgr::slot_RemoveText);
        connect(canvas_.get(), &VKMMenuEditWidget::signal_changeSwitchButtonBG, menus_.get(),
                &CKMMenuMgr::slot_changeSwitchButtonBG);
        connect(canvas_.get(), &VKMMenuEditWidget::signal_changeThumbnailButtonBG, menus_.get(),
                &CKMMenuMgr::slot_changeThumbnailButtonBG);
        connect(menus_.get(), &CKMMenuMgr::signal_MenuTextAdded, canvas_.get(), &VKMMenuEditWidget::slot_MenuTextAdded);
        // 720 x 540 matches the scene rect the first case expects.
        canvas_->resize(720, 540);
        canvas_->show();
        QVERIFY(QTest::qWaitForWindowExposed(canvas_.get()));
    }

    void init()
    {
        // Each case starts from the first template's fresh menus.
        canvas_->slot_SetMenuData(nullptr);
        // The canvas is emptied before the switch, so it shows no page while the switch rebuilds
        // the menus.
        QVERIFY(styles_->SwitchStyle(styles_->GetStyleList().front()));
    }

    // For every template: dragging the button's middle by (40, 20) moves it exactly, and dragging
    // the bottom-right handle by (40, 5) widens it by 40 while the height follows the template's
    // aspect. With a 160 x 120 template and a start width of 160, the new width is 200 and the
    // height round(200 × 120 / 160) = 150, give or take 1.
    void thumbnailButtonsMoveAndGrowAtTheTemplateAspect()
    {
        for (const SinglePatternID& style : styles_->GetStyleList()) {
            const QString name = QString::fromUtf8(style.name);
            // Each style starts from an empty canvas, as init does for each case.
            canvas_->slot_SetMenuData(nullptr);
            QVERIFY2(styles_->SwitchStyle(style), qPrintable(name));
            CKMMenuItem* page = menus_->GetTitlePageAt(0);
            QVERIFY(page);
            canvas_->slot_SetMenuData(page);
            QCOMPARE(canvas_->GetScene()->sceneRect(), QRectF(0, 0, 720, 540));
            auto* button = static_cast<CKMMenuThumbnailButton*>(page->GetContentNodeAt(0)->GetButton());
            VKMMenuPicItem* item = canvas_->FindPicItem(button);
            QVERIFY(item && item->isVisible());
            const QRect start = button->GetRect();
            const QRect templ = button->GetDefaultRect();

            Drag(QPointF(start.center()), QPointF(start.center()) + QPointF(40, 20));
            QCOMPARE(button->GetRect(), start.translated(40, 20));
            QCOMPARE(item->scenePos().toPoint(), start.topLeft() + QPoint(40, 20));

            // The handle's centre is mapped from item coordinates to the scene, because Drag takes
            // scene points.
            const QPointF corner = item->mapToScene(item->GetHandleRect(VKMMenuPicItem::DragBottomRight).center());
            Drag(corner, corner + QPointF(40, 5));
            QCOMPARE(button->GetRect().topLeft(), start.topLeft() + QPoint(40, 20));
            QCOMPARE(button->GetRect().width(), start.width() + 40);
            QVERIFY2(std::abs(button->GetRect().height() - qRound((start.width() + 40) * double(templ.height()) /
                                                                   templ.width())) <= 1,
                     qPrintable(name));

            // One step to a quarter of the template less a pixel: refused.
            const QRect grown = button->GetRect();
            const QPointF topLeft = item->mapToScene(item->GetHandleRect(VKMMenuPicItem::DragTopLeft).center());
            // Moves the top-left inward far enough to leave a width of a quarter of the template
            // less one pixel. With a grown width of 200 and a template width of 160: inward = 200
            // − 40 + 1 = 161, which leaves 39 against an allowed 40. The vertical step keeps the
            // template aspect.
            const double inward = grown.width() - templ.width() * 0.25 + 1;
            // A single step, so no intermediate move lands on an allowed size.
            Drag(topLeft, topLeft + QPointF(inward, inward * templ.height() / templ.width()), 1);
            QCOMPARE(button->GetRect(), grown);
            // Characters outside letters, digits and hyphens are stripped from the guid so it can
            // serve as a file name.
            Shot("menu-canvas-title-" + QString::fromUtf8(style.guid).remove(QRegularExpression("[^A-Za-z0-9-]")));
        }
    }

    void theHeadingIsTypedAndStyledAndATextComesAndGoes()
    {
        CKMMenuItem* main = menus_->GetMainMenu();
        canvas_->slot_SetMenuData(main);
        CKMMenuText* heading = nullptr;
        // Takes the first text element of the main menu as the heading.
        for (CKMMenuVisibleElem* e : main->GetElements(KM_ELEM_TEXT))
            if (!heading)
                heading = static_cast<CKMMenuText*>(e);
        QVERIFY(heading);
        VKMMenuTextItem* item = canvas_->FindTextItem(heading);
        QVERIFY(item);
        // The window and view take focus so the key events below reach the text item.
        canvas_->activateWindow();
        View()->setFocus();
        // A click inside the inner rect opens the font panel; the QTRY below waits until the whole
        // heading text is selected.
        Click(item->mapToScene(item->GetInnerRect().center()));
        VKMFontDlg* panel = canvas_->GetFontPanel();
        QVERIFY(panel->isVisible());
        // The panel must lie fully inside the canvas and must not cover the text box, which is
        // shrunk by 2 pixels on each side for the check.
        QVERIFY(canvas_->rect().contains(panel->geometry()));
        const QRect textBox = View()->mapFromScene(item->sceneBoundingRect()).boundingRect();
        QVERIFY(!panel->geometry().intersects(textBox.adjusted(2, 2, -2, -2)));
        QTRY_COMPARE(item->textCursor().selectedText(), heading->GetText());
        // Each character is sent as text with Key_unknown and replaces the selection. The string
        // mixes non-ASCII letters with &, < and >, and both the model and the item must return it
        // unchanged as plain text.
        for (const QChar ch : QString::fromUtf8("Über & <Menü>")) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(View()->viewport(), &press);
        }
        // The button is clicked only when unchecked, because clicking a checked button would turn
        // bold off.
        if (!panel->btnBold->isChecked())
            QTest::mouseClick(panel->btnBold, Qt::LeftButton);
        // findText and findData return −1 when the entry is missing, which clears the combo, and
        // the compares below then fail.
        panel->cbxSize->setCurrentIndex(panel->cbxSize->findText("36"));
        panel->cbxColor->setCurrentIndex(panel->cbxColor->findData(QColor(Qt::red)));
        QCOMPARE(heading->GetText(), QString::fromUtf8("Über & <Menü>"));
        QVERIFY(heading->IsBold());
        QCOMPARE(heading->GetFontSize(), 36);
        QCOMPARE(heading->GetColor(), QColor(Qt::red));
        QCOMPARE(item->toPlainText(), QString::fromUtf8("Über & <Menü>"));
        Shot("menu-canvas-font-panel");

        // Add text from the tool bar, then Delete on its band.
        const size_t texts = main->GetElements(KM_ELEM_TEXT).size();
        // Waits for the tool bar to enable the button, since it may not be enabled at once.
        QTRY_VERIFY(canvas_->GetToolBar()->btnAddText->isEnabled());
        QTest::mouseClick(canvas_->GetToolBar()->btnAddText, Qt::LeftButton);
        QCOMPARE(main->GetElements(KM_ELEM_TEXT).size(), texts + 1);
        auto* added = static_cast<CKMMenuText*>(main->GetElements(KM_ELEM_TEXT).back());
        VKMMenuTextItem* addedItem = canvas_->FindTextItem(added);
        QVERIFY(addedItem && addedItem->isSelected());
        // Clicks one pixel inside the item's top-left corner, on its band rather than its inner
        // text area, then sends Delete so the element itself is removed.
        Click(addedItem->mapToScene(addedItem->boundingRect().topLeft() + QPointF(1, 1)));
        QTest::keyClick(View()->viewport(), Qt::Key_Delete);
        QCOMPARE(main->GetElements(KM_ELEM_TEXT).size(), texts);
        // The item may leave the scene later than the model, so this check waits.
        QTRY_VERIFY(!canvas_->FindTextItem(added));
    }

    void otherLooksAndFramesShowAtOnce()
    {
        CKMMenuItem* chapters = ChapterPage();
        QVERIFY(chapters);
        canvas_->slot_SetMenuData(chapters);
        CKMMenuButton* next = nullptr;
        // Keeps the last button on the page whose function is next page.
        for (CKMMenuVisibleElem* e : chapters->GetElements(KM_ELEM_BUTTON))
            if (static_cast<CKMMenuButton*>(e)->GetButtonFunction() == e_BtnNextPage)
                next = static_cast<CKMMenuButton*>(e);
        QVERIFY(next);
        // The spy records what the canvas offers for each selected button; the last emission's
        // arguments give the button class and function.
        QSignalSpy offer(canvas_.get(), &VKMMenuEditWidget::signal_EnableBtnStyle);
        Click(QPointF(next->GetRect().center()));
        QCOMPARE(offer.last().at(0).value<e_ButtonClass>(), e_BtnClassPlain);
        QCOMPARE(offer.last().at(1).value<e_ButtonFunction>(), e_BtnNextPage);

        // The looks of that function: Amber and Slate.
        CKMSwithBtnStyleList_t looks;
        // Called directly with an out-list; exactly two looks are expected for the next-page
        // function.
        styles_->slot_querySwitchBtnStyleList(looks, e_BtnNextPage);
        QCOMPARE(looks.size(), size_t(2));
        QVERIFY(looks[0].name.contains("Amber") && looks[1].name.contains("Slate"));
        const QString before = next->GetStateStyle()->GetText();
        // Picks whichever look the button is not wearing, so the change is visible.
        const CKMSwitchBtnStyle& other = looks[0].name == before ? looks[1] : looks[0];
        canvas_->slot_changeSwitchBtnStyle(other.record);
        QCOMPARE(next->GetStateStyle()->GetText(), other.name);
        // The look's name is used as an image path, scaled to the button's size; its centre pixel
        // is compared with the canvas at the button's top-left plus that centre, with red and blue
        // each within 24. QTRY waits for the repaint.
        const QImage look = QImage(other.name).scaled(next->GetRect().size());
        const QPoint centre(look.width() / 2, look.height() / 2);
        QColor expected(look.pixel(centre));
        QTRY_VERIFY(qAbs(Grabbed(QPointF(next->GetRect().topLeft() + centre)).red() - expected.red()) < 24);
        QVERIFY(qAbs(Grabbed(QPointF(next->GetRect().topLeft() + centre)).blue() - expected.blue()) < 24);

        // A thumbnail button: the frames; the new one's window shape masks
        // the title's still.
        auto* button = static_cast<CKMMenuThumbnailButton*>(chapters->GetContentNodeAt(0)->GetButton());
        // The selection is cleared first, so the click selects only the thumbnail button.
        canvas_->GetScene()->clearSelection();
        Click(QPointF(button->GetRect().center()));
        QCOMPARE(offer.last().at(0).value<e_ButtonClass>(), e_BtnClassThumbnail);
        CKMThumbnailBtnStyleList_t frames;
        styles_->slot_queryThumbnailBtnStyleList(frames);
        QVERIFY(frames.size() >= 2);
        const QString current = button->GetStateStyle()->GetText();
        // Again chooses a frame other than the current one, so the change shows.
        const CKMThumbnailBtnStyle& frame = frames[0].name == current ? frames[1] : frames[0];
        canvas_->slot_changeThumbnailBtnStyle(frame.record);
        VKMMenuPicItem* item = canvas_->FindPicItem(button);
        QCOMPARE(item->GetImagePath(), frame.name);
        QCOMPARE(item->GetFramePath(), frame.picture);
        const QImage shape = QImage(frame.picture);
        const QImage masked = item->GetMaskedThumbnail().toImage();
        QVERIFY(!shape.isNull() && !masked.isNull());
        // Samples the centre and points near two opposite corners. For a shape 200 wide, 0.002
        // gives int(0.002 × 199) = 0, the very corner. The masked still must be non-transparent
        // exactly where the frame's shape has alpha above 127.
        for (const QPointF& f : {QPointF(0.5, 0.5), QPointF(0.002, 0.002), QPointF(0.998, 0.998)}) {
            const QPoint inShape(int(f.x() * (shape.width() - 1)), int(f.y() * (shape.height() - 1)));
            const QPoint inStill(int(f.x() * (masked.width() - 1)), int(f.y() * (masked.height() - 1)));
            QCOMPARE(qAlpha(masked.pixel(inStill)) > 0, qAlpha(shape.pixel(inShape)) > 127);
        }
        // On the canvas the middle of the window shows the still: a block
        // of the grabbed canvas against the still scaled into the area.
        const QRectF area = item->GetThumbnailArea().translated(item->scenePos());
        const QImage scaledStill = masked.scaled(area.size().toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage shot = canvas_->grab().toImage();
        const QPoint origin = View()->mapTo(canvas_.get(), At(area.topLeft()));
        int difference = 0;
        // A 7 x 7 block, 49 pixels, around the area's centre; the summed RGB differences are
        // averaged per pixel and must stay under 45.
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                const QPoint e(scaledStill.width() / 2 + dx, scaledStill.height() / 2 + dy);
                const QColor want(scaledStill.pixel(e)), got(shot.pixel(origin + e));
                difference += qAbs(want.red() - got.red()) + qAbs(want.green() - got.green()) +
                              qAbs(want.blue() - got.blue());
            }
        Shot("menu-canvas-new-frame");
        QVERIFY2(difference / 49 < 45, qPrintable(QString::number(difference / 49)));
    }
};

QTEST_MAIN(MenuCanvasDemo)
#include "menu_canvas_demo.moc"
