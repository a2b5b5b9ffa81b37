// The real main window on the Menu step, offscreen: two titles imported
// from generated clips, the shipped templates chosen in the gallery, the
// question box answered through the dialog seam, the structure tree's
// modes and the playback preference reaching the output manager.
#include "KMMainWindow.h"
#include "QtSingleApplication.h"
#include "RecordingResponder.h"
#include "VKMChapterSettingDlg.h"
#include "VKMFontDlg.h"
#include "VKMLabelButton.h"
#include "VKMMenuBGItem.h"
#include "VKMMenuEditScene.h"
#include "VKMMenuEditPageWidget.h"
#include "VKMMenuEditWidget.h"
#include "VKMMenuStructWidget.h"
#include "VKMMenuStyleItem.h"
#include "VKMMenuStyleWidget.h"
#include "VKMPlayBackSettingDlg.h"
#include "VKMSourceDataWidget.h"
#include "VKMSourcePageWidget.h"
#include "VRichMessageBox.h"
#include "VMenuEditToolBar.h"
#include "VSkinStyle.h"
#include "XwMainWindow.h"
#include "cappsetting.h"
#include "ckmchapteritem.h"
#include "ckmmediasrcmgr.h"
#include "ckmmenucontentnode.h"
#include "ckmmenuitem.h"
#include "ckmmenuvisibleelem.h"
#include "ckmmenumgr.h"
#include "ckmmenustylemgr.h"
#include "ckmoutputmgr.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGraphicsView>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QResource>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {
// Answers the question box: Yes or No, optionally ticking "Do not show
// this message again.".
int AnswerQuestion(QDialog* dialog, bool yes, bool tick)
{
    // Only the question box is answered; for any other dialog this returns -1.
    auto* box = qobject_cast<VRichMessageBox*>(dialog);
    if (!box)
        return -1;
    // The tick is set before the answer so the box sees it when it closes.
    box->optionBox()->setChecked(tick);
    box->button(yes ? QDialogButtonBox::Yes : QDialogButtonBox::No)->click();
    return yes ? QDialog::Accepted : QDialog::Rejected;
}

// The box of what is drawn on the "No Menu" picture (its sign and label),
// found as the pixels that stand out from the picture's vertical gradient,
// with the explanation `text` left out.
QRect NoMenuArt(QGraphicsScene* scene, QGraphicsItem* text)
{
    // The scene is rendered without the explanation text, which is shown again afterwards, so only
    // the sign and the label differ from the gradient.
    const QRectF area = scene->sceneRect();
    QImage picture(area.size().toSize(), QImage::Format_RGB32);
    picture.fill(Qt::black);
    text->hide();
    {
        // The painter lives in its own block so painting has ended before the pixels are read.
        QPainter painter(&picture);
        scene->render(&painter, QRectF(picture.rect()), area);
    }
    text->show();
    QRect art;
    for (int y = 0; y < picture.height(); ++y) {
        // Column 2 of each row serves as that row's gradient colour.
        const QRgb ground = picture.pixel(2, y);
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            // A pixel counts as art when its three channel differences sum to over 60: against a
            // ground of (40, 40, 80), (80, 60, 80) sums to 60 and is left out. The result is the
            // bounding box of all such pixels.
            if (qAbs(qRed(p) - qRed(ground)) + qAbs(qGreen(p) - qGreen(ground)) + qAbs(qBlue(p) - qBlue(ground)) > 60)
                art |= QRect(x, y, 1, 1);
        }
    }
    return art;
}

void SaveScreenshot(QWidget* window, const QString& name)
{
    // Screenshots are taken only when this directory is set; otherwise nothing is saved.
    const QString folder = qEnvironmentVariable("DVDSTUDIO_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    // The wait lets the window repaint before it is grabbed.
    QTest::qWait(300);
    window->grab().save(folder + "/" + name + ".png");
}

void LoadSkin()
{
    // The skin's resource file comes from the application directory; when its style sheet cannot
    // be opened, the default sheet stays.
    QResource::registerResource(CAppSetting::getAppDir() + "skin.rcc");
    qApp->setStyle(new VSkinStyle);
    QFile css(":/skin.css");
    if (css.open(QIODevice::ReadOnly))
        qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
}

// A 6 s test-pattern clip with a tone.
bool MakeClip(const QString& path, const QString& pattern)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The video source is the given ffmpeg pattern at 320x240, 25 fps for 6 s, with a 440 Hz sine
    // as sound; -shortest ends the file with the shorter stream.
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", pattern + "=size=320x240:rate=25:duration=6",
                            "-f", "lavfi", "-i", "sine=frequency=440:duration=6", "-c:v", "mpeg4", "-q:v", "5",
                            "-c:a", "aac", "-shortest", path});
    // Success needs the process to finish within 120 s and exit with code 0.
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0;
}

QTreeWidgetItem* FindEntry(QTreeWidget* tree, int type, const QString& text = QString())
{
    // Returns the first entry of the type in iteration order, matching column-0 text when a text
    // is given; nullptr when none matches.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->type() == type && (text.isEmpty() || (*it)->text(0) == text))
            return *it;
    return nullptr;
}

// A point of the scene that only the background covers, where the
// background picture (scaled to the scene) is flat enough that the view's
// scaling cannot change its colour; (-1, -1) when there is none.
QPoint FreeBackgroundPoint(VKMMenuEditWidget* canvas, const QImage& background)
{
    QGraphicsScene* scene = canvas->GetScene();
    const QRectF page = scene->sceneRect();
    auto close = [](QRgb a, QRgb b, int tolerance) {
        return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
               qAbs(qBlue(a) - qBlue(b)) <= tolerance;
    };
    // Candidates lie on a 12-pixel grid with a 24-pixel margin, tried row by row from the top.
    for (int y = 24; y < page.height() - 24; y += 12)
        for (int x = 24; x < page.width() - 24; x += 12) {
            bool free = true;
            // The 12x12 box around the point may hold only the background item or items that are
            // hidden.
            for (QGraphicsItem* item : scene->items(QRectF(x - 6, y - 6, 12, 12)))
                free = free && (item == canvas->GetBGItem() || !item->isVisible());
            if (!free)
                continue;
            const QRgb centre = background.pixel(x, y);
            bool flat = true;
            // The 9x9 pixels around the point must all lie within 3 per channel of its centre.
            for (int dy = -4; dy <= 4 && flat; ++dy)
                for (int dx = -4; dx <= 4 && flat; ++dx)
                    flat = close(background.pixel(x + dx, y + dy), centre, 3);
            if (flat)
                return QPoint(x, y);
        }
    return QPoint(-1, -1);
}

// The canvas shows the page: its size, an item for every element, and the
// page's background picture where nothing covers it.
void CheckCanvasShowsPage(VKMMenuEditWidget* canvas, CKMMenuItem* page, int height)
{
    // The canvas is 720 wide and as high as the ratio's page: 540 at 4:3 and 404 at 16:9 in the
    // calls below.
    QCOMPARE(canvas->GetCurrentMenu(), page);
    QCOMPARE(canvas->GetScene()->sceneRect(), QRectF(0, 0, 720, height));
    // Every element needs at least one scene item; a failure names its element type.
    for (CKMMenuVisibleElem* element : page->GetElements(KM_ELEM_ALL))
        QVERIFY2(!canvas->ItemsOfElement(element).isEmpty(), qPrintable(QString::number(element->GetElemType())));
    QImage background(page->GetBGFrame()->GetImagePath());
    QVERIFY2(!background.isNull(), qPrintable(page->GetBGFrame()->GetImagePath()));
    // The background file is stretched to the page, aspect ratio ignored, so it lines up with the
    // scene pixel for pixel.
    background = background.convertToFormat(QImage::Format_RGB32)
                     .scaled(720, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QPoint free = FreeBackgroundPoint(canvas, background);
    QVERIFY(free.x() >= 0);
    QGraphicsView* view = canvas->GetView();
    const QImage shot = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The free scene point is mapped into the view's viewport, since the view may scale the scene.
    const QPoint at = view->mapFromScene(QPointF(free));
    const QRgb seen = shot.pixel(at);
    const QRgb expected = background.pixel(free);
    // A difference of up to 6 per channel is allowed for the view's scaling.
    QVERIFY2(qAbs(qRed(seen) - qRed(expected)) <= 6 && qAbs(qGreen(seen) - qGreen(expected)) <= 6 &&
                 qAbs(qBlue(seen) - qBlue(expected)) <= 6,
             qPrintable(QString("at %1,%2: %3 against %4")
                            .arg(free.x())
                            .arg(free.y())
                            .arg(QColor(seen).name(), QColor(expected).name())));
}

// Clicks the ratio button and answers the question.
void ClickRatio(VKMMenuEditWidget* canvas, bool yes)
{
    // The responder records each dialog opened while it exists and answers the question box.
    RecordingResponder responder;
    responder.onDialog = [yes](QDialog* d) { return AnswerQuestion(d, yes, false); };
    QTest::mouseClick(canvas->GetToolBar()->btnSwitchRatio, Qt::LeftButton);
    // Exactly one question box must have opened for the click.
    QCOMPARE(responder.dialogs, QStringList{"VRichMessageBox"});
}

QPoint CellCentre(QTableWidget* table, int column)
{
    // The gallery is read as one row with a column per template, the last of them "No Menu".
    table->scrollToItem(table->item(0, column));
    return table->visualItemRect(table->item(0, column)).center();
}
} // namespace

// Qt Test runs the private slots in the order they are declared, and they share one main window,
// so later slots rely on what earlier ones leave behind: the template back at the first column,
// chapters on the first title, three-level mode on.
class MenuPageDemoTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void galleryReadsTheShippedTemplates();
    void eachTemplateClickedAndConfirmed();
    void noMenuEmptiesTheTree();
    void doNotShowAgainIsKeptInTheSettingsFile();
    void threeLevelModeListsChapterPages();
    void chapterSelectionMovesToItsTitleInTwoLevelMode();
    void remarkMenuSwitchFollowsTheSelection();
    void structureChangeReselectsItsTitlePage();
    void createChaptersAsksForTheSelectedTitle();
    void playbackPreferenceReachesTheOutputManager();
    void focusElsewhereHidesTheFontPanel();
    void titleFilledAfterItWasMadeGetsItsNode();

private:
    void ChooseTemplate(int column, bool yes);
    VKMMenuStyleWidget* Gallery() const { return main_->menuEditPage()->GetMenuStyleWidget(); }
    VKMMenuStructWidget* Tree() const { return main_->menuEditPage()->GetMenuStructWidget(); }

    // Created in initTestCase and deleted in cleanupTestCase; main_ belongs to it.
    XwMainWindow* window_ = nullptr;
    KMMainWindow* main_ = nullptr;
    // Holds the generated clips for the whole run.
    QTemporaryDir media_;
};

void MenuPageDemoTest::initTestCase()
{
    LoadSkin();
    window_ = new XwMainWindow(nullptr);
    main_ = window_->mainWidget();
    QVERIFY2(main_->isReady(), qPrintable(main_->startupError()));
    window_->showMainWindow();
    window_->resize(1100, 760);
    QVERIFY(QTest::qWaitForWindowExposed(window_));

    // Two titles, each from its own generated clip.
    QVERIFY(media_.isValid());
    const QString first = media_.filePath("first.mkv");
    const QString second = media_.filePath("second.mkv");
    QVERIFY(MakeClip(first, "testsrc2"));
    QVERIFY(MakeClip(second, "smptebars"));
    CKMMediaSrcMgr* sources = main_->mediaSrcMgr();
    QSignalSpy done(sources, &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
    sources->slot_ImportMediaFiles(QStringList{first}, 0);
    // The spy counts emissions, so the second import waits for a count of 2.
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 180000);
    sources->slot_createTitle(false);
    sources->slot_ImportMediaFiles(QStringList{second}, 1);
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 2, 180000);
    QCOMPARE(main_->projectData()->GetTitleCount(), 2);
    // Title pages may follow the import later, so they are awaited for up to 30 s.
    QTRY_COMPARE_WITH_TIMEOUT(int(main_->menuMgr()->GetTitlePages().size()) > 0, true, 30000);

    // Page button 1 is the Menu step.
    QVERIFY(main_->pageButton(1)->isEnabled());
    QTest::mouseClick(main_->pageButton(1), Qt::LeftButton);
    QCOMPARE(main_->pages()->currentWidget(), main_->menuEditPage());
    QVERIFY(QTest::qWaitForWindowExposed(Gallery()));
}

void MenuPageDemoTest::cleanupTestCase() { delete window_; }

// Clicks a gallery column and answers the question that must appear, Yes or No.
void MenuPageDemoTest::ChooseTemplate(int column, bool yes)
{
    RecordingResponder responder;
    responder.onDialog = [yes](QDialog* d) { return AnswerQuestion(d, yes, false); };
    QTest::mouseClick(Gallery()->viewport(), Qt::LeftButton, {}, CellCentre(Gallery(), column));
    QCOMPARE(responder.dialogs, QStringList{"VRichMessageBox"});
}

void MenuPageDemoTest::galleryReadsTheShippedTemplates()
{
    // From start-up the output manager has the menu level the tree shows
    // (it was given the output manager before the menu manager).
    QCOMPARE(main_->outputMgr()->GetMenuMode(), main_->menuMgr()->IsChapterPageEnabled() ? 2 : 1);
    VKMMenuStyleWidget* gallery = Gallery();
    QStringList names;
    for (int c = 0; c < gallery->columnCount(); ++c)
        names << gallery->item(0, c)->text();
    QVERIFY2(names.contains(QString::fromUtf8("Crème Brûlée")), qPrintable(names.join(", ")));
    QVERIFY(names.contains("Harbour Blue"));
    QVERIFY(names.contains("Aurora Motion"));
    // "No Menu" must be the last column; the loop in eachTemplateClickedAndConfirmed leaves it out
    // by this place.
    QCOMPARE(names.last(), QString("No Menu"));
    // The current template is the selected entry.
    const SinglePatternID* current = main_->menuStyleMgr()->GetCurrentStyle();
    QVERIFY(current);
    auto* selected = static_cast<VKMMenuStyleItem*>(gallery->item(0, gallery->currentColumn()));
    // The guids are compared as byte strings up to their first zero byte.
    QCOMPARE(QByteArray(selected->GetPatternID().guid), QByteArray(current->guid));
}

void MenuPageDemoTest::eachTemplateClickedAndConfirmed()
{
    VKMMenuStyleWidget* gallery = Gallery();
    // All columns but the last, which is "No Menu".
    const int templates = gallery->columnCount() - 1;
    QVERIFY(templates >= 3);
    for (int c = 0; c < templates; ++c) {
        auto* entry = static_cast<VKMMenuStyleItem*>(gallery->item(0, c));
        const QByteArray guid(entry->GetPatternID().guid);
        const QString name = entry->text();
        // Answered No: the template stays.
        const QByteArray before(main_->menuStyleMgr()->GetCurrentStyle()->guid);
        // Answering No must leave the current template as it was.
        ChooseTemplate(c, false);
        QCOMPARE(QByteArray(main_->menuStyleMgr()->GetCurrentStyle()->guid), before);
        ChooseTemplate(c, true);
        QCOMPARE(QByteArray(main_->menuStyleMgr()->GetCurrentStyle()->guid), guid);
        QVERIFY(!main_->menuMgr()->IsMenuDisabled());
        QCOMPARE(gallery->currentColumn(), c);
        // The tree is rebuilt with the main menu selected, and the canvas
        // is given that page.
        QTreeWidget* tree = Tree()->tree();
        QCOMPARE(tree->selectedItems().size(), 1);
        QCOMPARE(tree->selectedItems().first()->type(), int(VKMMenuStructWidget::MainMenu));
        QCOMPARE(tree->selectedItems().first()->text(0), QString("Main Menu"));
        QCOMPARE(Tree()->GetSelectedPage(), main_->menuMgr()->GetMainMenu());
        // The tree holds one top-level entry per title page plus two more.
        QCOMPARE(int(main_->menuMgr()->GetTitlePages().size()), tree->topLevelItemCount() - 2);
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            QVERIFY((*it)->childCount() == 0 || (*it)->isExpanded());
        VKMMenuEditWidget* canvas = main_->menuEditPage()->GetMenuEditWidget();
        // New settings start at 16:9; the tour starts each template at 4:3.
        if (main_->menuMgr()->GetDVDRatio() == DVD_RATIO_16_9)
            ClickRatio(canvas, true);
        QCOMPARE(main_->menuMgr()->GetDVDRatio(), DVD_RATIO_4_3);
        CheckCanvasShowsPage(canvas, main_->menuMgr()->GetMainMenu(), 540);
        // A failed check inside a helper returns only from the helper, so the loop stops here
        // instead of going on.
        if (QTest::currentTestFailed())
            return;
        // The ratio: No changes nothing, Yes gives the 16:9 page, and back.
        ClickRatio(canvas, false);
        QCOMPARE(main_->menuMgr()->GetDVDRatio(), DVD_RATIO_4_3);
        QCOMPARE(canvas->GetScene()->sceneRect().height(), 540.0);
        QVERIFY(!canvas->GetToolBar()->btnSwitchRatio->isChecked());
        ClickRatio(canvas, true);
        QCOMPARE(main_->menuMgr()->GetDVDRatio(), DVD_RATIO_16_9);
        QCOMPARE(tree->selectedItems().first()->type(), int(VKMMenuStructWidget::MainMenu));
        CheckCanvasShowsPage(canvas, main_->menuMgr()->GetMainMenu(), 404);
        if (QTest::currentTestFailed())
            return;
        // The gallery entry's icon must have the size of the current style's second thumbnail.
        QCOMPARE(gallery->item(0, c)->data(Qt::DecorationRole).value<QPixmap>().size(),
                 QPixmap(QString::fromUtf8(main_->menuStyleMgr()->GetCurrentStyle()->thumbnail2)).size());
        SaveScreenshot(window_, "menu-editor-wide-" + QString::number(c));
        ClickRatio(canvas, true);
        QCOMPARE(main_->menuMgr()->GetDVDRatio(), DVD_RATIO_4_3);
        CheckCanvasShowsPage(canvas, main_->menuMgr()->GetMainMenu(), 540);
        if (QTest::currentTestFailed())
            return;
        // "Crème Brûlée" gives "creme-brulee".
        QString file;
        // Decomposing splits each accented letter into a base letter and a mark; the mark is not a
        // letter or digit and lies above 127, so it is dropped. Spaces become hyphens and anything
        // else is dropped, so "Crème Brûlée" becomes "creme-brulee".
        for (QChar ch : name.normalized(QString::NormalizationForm_D).toLower())
            if (ch.isLetterOrNumber() && ch.unicode() < 128)
                file += ch;
            else if (ch.isSpace())
                file += '-';
        SaveScreenshot(window_, "menu-editor-" + file);
    }
}

void MenuPageDemoTest::noMenuEmptiesTheTree()
{
    VKMMenuStyleWidget* gallery = Gallery();
    const int noMenu = gallery->columnCount() - 1;
    // The last column is "No Menu".
    ChooseTemplate(noMenu, true);
    QVERIFY(main_->menuMgr()->IsMenuDisabled());
    QCOMPARE(Tree()->tree()->topLevelItemCount(), 0);
    QVERIFY(!Tree()->findChild<QToolButton*>("btnCreateChapter")->isEnabled());
    QCOMPARE(Tree()->GetSelectedPage(), nullptr);
    // Menu mode 0 goes with menus disabled.
    QCOMPARE(main_->outputMgr()->GetMenuMode(), 0);
    QCOMPARE(gallery->currentColumn(), noMenu);
    // The "No Menu" view, and a tool bar that offers nothing.
    VKMMenuEditWidget* canvas = main_->menuEditPage()->GetMenuEditWidget();
    bool noMenuText = false;
    for (QGraphicsItem* item : canvas->GetScene()->items())
        noMenuText = noMenuText || item->data(VKMMenuEditWidget::kNoMenuTextKey).isValid();
    QVERIFY(noMenuText);
    // At both ratios the explanation lies clear of the picture's sign and
    // its "No Menu" label, inside the picture.
    const DVDFrameRatio ratio = canvas->GetDVDRatio();
    for (DVDFrameRatio r : {DVD_RATIO_4_3, DVD_RATIO_16_9}) {
        // The canvas is switched directly and rebuilt, with no ratio question; the text item is
        // looked up again after each rebuild.
        canvas->SetDVDRatio(r);
        canvas->RefreshScene();
        QGraphicsItem* text = nullptr;
        for (QGraphicsItem* item : canvas->GetScene()->items())
            if (item->data(VKMMenuEditWidget::kNoMenuTextKey).isValid())
                text = item;
        QVERIFY(text);
        const QRect art = NoMenuArt(canvas->GetScene(), text);
        // The art must be over 40 pixels each way to count as the sign and label.
        QVERIFY2(art.height() > 40 && art.width() > 40, qPrintable(QString::number(art.height())));
        const QRectF words = text->sceneBoundingRect();
        QVERIFY2(!words.intersects(art), qPrintable(QString("text %1,%2 %3x%4 over the sign %5,%6 %7x%8")
                                                         .arg(words.x()).arg(words.y()).arg(words.width())
                                                         .arg(words.height()).arg(art.x()).arg(art.y())
                                                         .arg(art.width()).arg(art.height())));
        QVERIFY(canvas->GetScene()->sceneRect().contains(words));
        SaveScreenshot(window_, r == DVD_RATIO_4_3 ? "menu-editor-no-menu-4x3" : "menu-editor-no-menu-16x9");
    }
    // The earlier ratio is restored, and with it the scene the rest of the run expects.
    canvas->SetDVDRatio(ratio);
    canvas->RefreshScene();
    QCOMPARE(canvas->GetCurrentMenu(), nullptr);
    VMenuEditToolBar* tools = canvas->GetToolBar();
    // The tool bar may update later, so up to 5 s is allowed for all four buttons to turn off.
    QTRY_VERIFY_WITH_TIMEOUT(!tools->btnAddText->isEnabled() && !tools->btnCustomizeBG->isEnabled() &&
                                 !tools->btnCustomizeBGMusic->isEnabled() &&
                                 !tools->btnCustomizeThumbnail->isEnabled(),
                             5000);
    SaveScreenshot(window_, "menu-editor-no-menu");
    // Back to the first template for the tests that follow.
    ChooseTemplate(0, true);
    QVERIFY(!main_->menuMgr()->IsMenuDisabled());
    QVERIFY(Tree()->tree()->topLevelItemCount() > 0);
    QVERIFY(main_->outputMgr()->GetMenuMode() > 0);
}

void MenuPageDemoTest::doNotShowAgainIsKeptInTheSettingsFile()
{
    // A child run of this binary ticks the box, confirms and quits cleanly;
    // the settings file must then hold "do not ask" and the answer.
    QProcess child;
    // The child's output goes straight to this process's console.
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // The child is this same binary; main sends it to ChildRemember when it sees this argument.
    child.start(QCoreApplication::applicationFilePath(), {"--child-remember"});
    QVERIFY(child.waitForFinished(180000));
    // The child must end normally with code 0; its codes 3, 4 and 5 mark the step where it
    // stopped.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QSettings ini(CAppSetting::instance()->settingsPath(), QSettings::IniFormat);
    QCOMPARE(ini.value("showChangeMenuStyle").toBool(), false);
    QCOMPARE(ini.value("confirmChangeMenuStyle").toBool(), true);
}

void MenuPageDemoTest::threeLevelModeListsChapterPages()
{
    CKMTitleItem* title = main_->projectData()->GetTitleAt(0);
    QVERIFY(title);
    // Three chapters on the first title give it chapter pages.
    std::vector<CKMChapterItem> chapters(3);
    CKMChapterItemList_t list;
    for (int i = 0; i < 3; ++i) {
        chapters[i].SetStartTime(CBaseTime(2.0 * i));
        chapters[i].SetName(QString("Chapter%1").arg(i + 1));
        list.push_back(&chapters[i]);
    }
    main_->mediaSrcMgr()->slot_setTitleChapters(title, list);
    auto* enable = Tree()->findChild<QToolButton*>("btnEnableChapter");
    auto* disable = Tree()->findChild<QToolButton*>("btnDisableChapter");
    // Two-level mode: menu mode 1, and chapter page entries still exist in the tree but are
    // hidden.
    QTest::mouseClick(disable, Qt::LeftButton);
    QCOMPARE(main_->outputMgr()->GetMenuMode(), 1);
    QVERIFY(!main_->menuMgr()->IsChapterPageEnabled());
    QTreeWidget* tree = Tree()->tree();
    // The entry may appear after the chapters change, hence the retrying check.
    QTRY_VERIFY(FindEntry(tree, VKMMenuStructWidget::ChapterPage));
    QVERIFY(FindEntry(tree, VKMMenuStructWidget::ChapterPage)->isHidden());
    // Back in three-level mode every chapter page entry must be shown.
    QTest::mouseClick(enable, Qt::LeftButton);
    QVERIFY(main_->menuMgr()->IsChapterPageEnabled());
    QCOMPARE(main_->outputMgr()->GetMenuMode(), 2);
    int shown = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->type() == VKMMenuStructWidget::ChapterPage) {
            QVERIFY(!(*it)->isHidden());
            ++shown;
        }
    QVERIFY(shown > 0);
    // A chapter page entry selects that page with its first chapter button.
    QTreeWidgetItem* chapterPage = FindEntry(tree, VKMMenuStructWidget::ChapterPage);
    tree->scrollToItem(chapterPage);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(chapterPage).center());
    QVERIFY(Tree()->GetSelectedPage());
    QCOMPARE(Tree()->GetSelectedPage()->GetPageType(), int(KM_PAGE_CHAPTER));
    QCOMPARE(Tree()->GetSelectedPage()->GetTitleName(), chapterPage->text(0));
    // The selected node is the chapter page's first content node.
    QCOMPARE(Tree()->GetSelectedNode(), Tree()->GetSelectedPage()->GetContentNodeAt(0));
    SaveScreenshot(window_, "menu-editor-three-levels");
}

void MenuPageDemoTest::chapterSelectionMovesToItsTitleInTwoLevelMode()
{
    QTreeWidget* tree = Tree()->tree();
    QTreeWidgetItem* chapterNode = FindEntry(tree, VKMMenuStructWidget::ChapterNode);
    QVERIFY(chapterNode);
    // Two levels up from a chapter node is the title node it belongs to.
    QTreeWidgetItem* titleNode = chapterNode->parent()->parent();
    tree->scrollToItem(chapterNode);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(chapterNode).center());
    QCOMPARE(Tree()->GetSelectedPage()->GetPageType(), int(KM_PAGE_CHAPTER));
    QCOMPARE(Tree()->GetSelectedNode()->GetName(), chapterNode->text(0));
    // The spy starts after the chapter node is selected, so it counts only what the mode switch
    // causes.
    QSignalSpy pages(Tree(), &VKMMenuStructWidget::signal_MenuSelectionChanged);
    QTest::mouseClick(Tree()->findChild<QToolButton*>("btnDisableChapter"), Qt::LeftButton);
    // In two-level mode the selection moves to the title node with one selection change.
    QCOMPARE(tree->selectedItems(), QList<QTreeWidgetItem*>{titleNode});
    QCOMPARE(pages.count(), 1);
    QCOMPARE(Tree()->GetSelectedPage(), main_->menuMgr()->FindPageOfContentNode(titleNode->text(0)));
    QCOMPARE(Tree()->GetSelectedNode()->GetName(), titleNode->text(0));
    // Three-level mode is restored for the slots that follow.
    QTest::mouseClick(Tree()->findChild<QToolButton*>("btnEnableChapter"), Qt::LeftButton);
}

void MenuPageDemoTest::remarkMenuSwitchFollowsTheSelection()
{
    QTreeWidget* tree = Tree()->tree();
    // The check box is found by its object name as spelled.
    auto* remark = Tree()->findChild<QCheckBox*>("cbxEnableInstrution");
    QTreeWidgetItem* mainEntry = FindEntry(tree, VKMMenuStructWidget::MainMenu);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(mainEntry).center());
    QCOMPARE(remark->isChecked(), main_->menuMgr()->IsRemarkMenuEnabled());
    // When the remark menu is already on it is switched off first, so the test always starts from
    // off.
    if (remark->isChecked()) {
        remark->click();
        QVERIFY(!main_->menuMgr()->IsRemarkMenuEnabled());
        QVERIFY(FindEntry(tree, VKMMenuStructWidget::RemarkPage)->isHidden());
    }
    // Switched while the main menu is selected: the canvas hears of it.
    QSignalSpy update(Tree(), &VKMMenuStructWidget::signal_UpdateMainMenuContent);
    // Switched on while the main menu is selected, it must emit exactly one update of the main
    // menu's content.
    remark->click();
    QVERIFY(main_->menuMgr()->IsRemarkMenuEnabled());
    QCOMPARE(update.count(), 1);
    QTreeWidgetItem* remarkEntry = FindEntry(tree, VKMMenuStructWidget::RemarkPage);
    QVERIFY(remarkEntry && !remarkEntry->isHidden());
    QCOMPARE(remarkEntry->text(0), main_->menuMgr()->GetRemarkMenu()->GetTitleName());
    // Off while the remark menu is selected: the main menu is selected.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(remarkEntry).center());
    QCOMPARE(Tree()->GetSelectedPage(), main_->menuMgr()->GetRemarkMenu());
    remark->click();
    QVERIFY(remarkEntry->isHidden());
    QCOMPARE(tree->selectedItems(), QList<QTreeWidgetItem*>{mainEntry});
    QCOMPARE(update.count(), 1);
}

void MenuPageDemoTest::structureChangeReselectsItsTitlePage()
{
    QTreeWidget* tree = Tree()->tree();
    QTreeWidgetItem* titleNode = FindEntry(tree, VKMMenuStructWidget::TitleNode, "Title2");
    QVERIFY(titleNode);
    const QString pageName = titleNode->parent()->text(0);
    tree->scrollToItem(titleNode);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(titleNode).center());
    CKMMenuItem* page = Tree()->GetSelectedPage();
    QVERIFY(page);
    QCOMPARE(Tree()->GetSelectedNode()->GetName(), QString("Title2"));
    // The signal is emitted by hand, as the menu manager would after rebuilding the page's
    // content.
    emit main_->menuMgr()->signal_MenuDataChanged(page, CKMMenuMgr::ContentRebuilt);
    // The selection must return to the page's title page entry with its first content node, not
    // stay on the title node.
    QCOMPARE(tree->selectedItems().size(), 1);
    QCOMPARE(tree->selectedItems().first()->type(), int(VKMMenuStructWidget::TitlePage));
    QCOMPARE(tree->selectedItems().first()->text(0), pageName);
    QCOMPARE(Tree()->GetSelectedPage(), page);
    QCOMPARE(Tree()->GetSelectedNode(), page->GetContentNodeAt(0));
}

void MenuPageDemoTest::createChaptersAsksForTheSelectedTitle()
{
    QTreeWidget* tree = Tree()->tree();
    QTreeWidgetItem* titleNode = FindEntry(tree, VKMMenuStructWidget::TitleNode, "Title2");
    tree->scrollToItem(titleNode);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(titleNode).center());
    QStringList asked;
    CKMTitleItem* found = nullptr;
    // This receiver reads the title the other receivers of the signal put into *title.
    auto connection = connect(Tree(), &VKMMenuStructWidget::signal_QueryTitleItemByName,
                              [&](CKMTitleItem** title, QString name) {
                                  asked << name;
                                  found = *title;
                              });
    // The chapter dialog opens on that title; it is closed unchanged here.
    RecordingResponder responder;
    QString opened;
    // The chapter dialog is rejected, so the title's chapters stay as they are; other dialogs are
    // left with -1.
    responder.onDialog = [&](QDialog* d) {
        auto* dlg = qobject_cast<VKMChapterSettingDlg*>(d);
        if (!dlg)
            return -1;
        opened = dlg->metaObject()->className();
        return int(QDialog::Rejected);
    };
    QTest::mouseClick(Tree()->findChild<QToolButton*>("btnCreateChapter"), Qt::LeftButton);
    // Disconnected at once, so later slots do not add to the captured names.
    disconnect(connection);
    QCOMPARE(asked, QStringList{"Title2"});
    QCOMPARE(opened, QString("VKMChapterSettingDlg"));
    // The media source manager answered before this receiver ran.
    QCOMPARE(found, main_->projectData()->GetTitleAt(1));
}

void MenuPageDemoTest::playbackPreferenceReachesTheOutputManager()
{
    CKMOutputMgr* output = main_->outputMgr();
    // Every setting starts at 0, so each of the three expected values can only come from the
    // dialog.
    output->SetPlaybackStart(0);
    output->SetPlayMode(0);
    output->SetOptimizeMode(0);
    RecordingResponder responder;
    responder.onDialog = [](QDialog* d) {
        auto* dlg = qobject_cast<VKMPlayBackSettingDlg*>(d);
        if (!dlg)
            return -1;
        dlg->show();
        (void)QTest::qWaitForWindowExposed(dlg);
        SaveScreenshot(dlg, "dialog-playback");
        // Clicked 6 pixels from the left edge, over the box or dot, at half the button's height.
        auto click = [](QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); };
        click(dlg->findChild<QRadioButton*>("rbtnStartFirstTitle"));
        click(dlg->findChild<QRadioButton*>("rbtnLoopAllTitles"));
        click(dlg->findChild<QCheckBox*>("cbxOptimize"));
        dlg->findChild<QDialogButtonBox*>("btnBox")->button(QDialogButtonBox::Ok)->click();
        dlg->hide();
        // The dialog's result tells the caller whether it was accepted.
        return dlg->result();
    };
    QTest::mouseClick(Tree()->findChild<QToolButton*>("btnPlaybackOption"), Qt::LeftButton);
    QCOMPARE(responder.dialogs, QStringList{"VKMPlayBackSettingDlg"});
    QCOMPARE(output->GetPlaybackStart(), 1);
    QCOMPARE(output->GetPlayMode(), 2);
    QCOMPARE(output->GetOptimizeMode(), 1);
}

void MenuPageDemoTest::focusElsewhereHidesTheFontPanel()
{
    VKMMenuEditWidget* canvas = main_->menuEditPage()->GetMenuEditWidget();
    QWidget* panel = canvas->GetFontPanel();
    QTreeWidget* tree = Tree()->tree();
    QTreeWidgetItem* mainEntry = FindEntry(tree, VKMMenuStructWidget::MainMenu);
    canvas->setFocus();
    panel->show();
    QVERIFY(panel->isVisible());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(mainEntry).center());
    // The panel may hide after the click is handled, hence the retrying check.
    QTRY_VERIFY(!panel->isVisible());
    // Leaving the menu step hides it too.
    panel->show();
    // Page button 0 leaves the Menu step; button 1 brings it back for the slot after this one.
    QTest::mouseClick(main_->pageButton(0), Qt::LeftButton);
    QVERIFY(!panel->isVisible());
    QTest::mouseClick(main_->pageButton(1), Qt::LeftButton);
}

// Add Title, then Add Files into it: the title is listed from its first
// clip on, and the tree has its node without a template or ratio switch.
void MenuPageDemoTest::titleFilledAfterItWasMadeGetsItsNode()
{
    CKMMediaSrcMgr* sources = main_->mediaSrcMgr();
    const int pages = int(main_->menuMgr()->GetTitlePages().size());
    const int titles = main_->projectData()->GetTitleCount();
    sources->slot_createTitle(false);
    QCOMPARE(main_->projectData()->GetTitleCount(), titles + 1);
    const QString name = main_->projectData()->GetTitleAt(titles)->GetName();
    QTreeWidget* tree = Tree()->tree();
    QVERIFY(!FindEntry(tree, VKMMenuStructWidget::TitleNode, name)); // empty: not listed
    const QString clip = media_.filePath("third.mkv");
    QVERIFY(MakeClip(clip, "rgbtestsrc"));
    QSignalSpy done(sources, &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
    // The clip goes into the title made above, whose index is the old title count.
    sources->slot_ImportMediaFiles(QStringList{clip}, titles);
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 180000);
    // The case at stake: the page count stays, only the content changes.
    QCOMPARE(int(main_->menuMgr()->GetTitlePages().size()), pages);
    // The node may appear after the import ends, hence the retrying check.
    QTRY_VERIFY(FindEntry(tree, VKMMenuStructWidget::TitleNode, name));
    QTreeWidgetItem* node = FindEntry(tree, VKMMenuStructWidget::TitleNode, name);
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
    QVERIFY(Tree()->GetSelectedNode());
    QCOMPARE(Tree()->GetSelectedNode()->GetName(), name);
}

namespace {
// Runs in the child process: opens the window, picks the second template answering Yes with the
// tick, then closes. Codes 3, 4 and 5 tell which step failed before the close.
int ChildRemember()
{
    LoadSkin();
    XwMainWindow window(nullptr);
    if (!window.mainWidget()->isReady())
        return 3;
    window.showMainWindow();
    KMMainWindow* main = window.mainWidget();
    // The child imports no clips, so it emits this itself before going to the Menu step.
    emit main->sourcePage()->GetSourceDataWidget()->signal_checkSourceEmpty(false);
    QTest::mouseClick(main->pageButton(1), Qt::LeftButton);
    VKMMenuStyleWidget* gallery = main->menuEditPage()->GetMenuStyleWidget();
    // At least two columns are needed so that column 1 exists.
    if (!QTest::qWaitForWindowExposed(gallery) || gallery->columnCount() < 2)
        return 4;
    RecordingResponder responder;
    responder.onDialog = [](QDialog* d) { return AnswerQuestion(d, true, true); };
    QTest::mouseClick(gallery->viewport(), Qt::LeftButton, {}, CellCentre(gallery, 1));
    if (responder.dialogs.size() != 1)
        return 5;
    // The close is queued to run once the event loop starts; exec's code is what the parent
    // checks.
    QTimer::singleShot(0, &window, &XwMainWindow::onClose);
    return qApp->exec();
}
} // namespace

int main(int argc, char** argv)
{
    QtSingleApplication app(argc, argv, true);
    // The child branch comes before sendMessage, so only the parent does what that line does.
    if (argc > 1 && QByteArray(argv[1]) == "--child-remember")
        return ChildRemember();
    app.sendMessage("Are you there?", 1000); // makes this process the one that listens
    MenuPageDemoTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "menu_page_demo_test.moc"
