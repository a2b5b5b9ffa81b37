// The program's main window and its dialogs on a real X server: every
// click goes through the server (XTest), which hands it to whatever window
// lies under the pointer, as it does for a user's mouse.
#include "KMMainWindow.h"
#include "VKMLabelButton.h"
#include "QtSingleApplication.h"
#include "RecordingResponder.h"
#include "VKMMenuEditPageWidget.h"
#include "VKMMenuEditWidget.h"
#include "VKMMenuPicItem.h"
#include "VKMMenuStructWidget.h"
#include "VKMMenuStyleWidget.h"
#include "VKMOutputProgressDlg.h"
#include "VKMPreferenceDlg.h"
#include "VKMSourceDataItemWidget.h"
#include "VKMSourceDataWidget.h"
#include "VKMSourceDataWidgetItem.h"
#include "VKMSourcePageWidget.h"
#include "VKMSourceTreeWidget.h"
#include "VKMVideoEditorDlg.h"
#include "VMenuEditToolBar.h"
#include "VRichMessageBox.h"
#include "VSkinStyle.h"
#include "XServerInput.h"
#include "XwMainWindow.h"
#include "cappsetting.h"
#include "ckmmediasrcmgr.h"
#include "ckmmenuitem.h"
#include "ckmmenumgr.h"
#include "ckmmenuthumbnailbutton.h"
#include "ckmpicgroupitem.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"
#include "ckmvideoitem.h"
#include "source_fixtures.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGraphicsView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QResource>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <X11/keysym.h>

namespace {
// How long each QTRY waits for the effect of a click: 10 s.
constexpr int kEffectMs = 10000;

// Finds a child by object name; when none is found it logs the missing name and the parent's class
// before returning null, so a later failed check can be traced.
template <typename T>
T* Child(QWidget* parent, const char* name)
{
    T* w = parent->findChild<T*>(QLatin1String(name));
    if (!w)
        qWarning() << "no" << name << "in" << parent->metaObject()->className();
    return w;
}

// The standard button `which` from the dialog's button box named `box`; null when there is no such
// box.
QPushButton* ButtonOf(QWidget* dialog, QDialogButtonBox::StandardButton which, const char* box = "btnBox")
{
    auto* buttons = Child<QDialogButtonBox>(dialog, box);
    return buttons ? buttons->button(which) : nullptr;
}

// The tab's centre in tab-bar coordinates, the point to pass with the tab bar to click.
QPoint TabCentre(QTabWidget* tabs, int index) { return tabs->tabBar()->tabRect(index).center(); }

// Closes a window that is not modal when a check failed before its own
// close button did.
struct CloseAfter {
    QDialog* dialog;
    // Rejecting a window left open keeps it from lying under the pointer and taking the next
    // test's clicks.
    ~CloseAfter()
    {
        if (dialog->isVisible())
            dialog->reject();
    }
};
} // namespace

// QtTest runs these slots in the order declared, all on one main window built in initTestCase;
// state they leave behind (the page shown, the window's size, settings) carries into the next.
class ScreenWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void pageButtons_data();
    void pageButtons();
    void preferences();
    void preferencesReturnPressesOk();
    void about();
    void videoEditor();
    void slideshowEditor();
    void properties();
    void menuBackground();
    void menuMusic();
    void menuThumbnail();
    void menuPlayback();
    void menuChapters();
    void menuRatioQuestion();
    void menuTemplateQuestion();
    void titleButtonCornerDrag_data();
    void titleButtonCornerDrag();
    void quickBurn();
    void progress();

private:
    // Opens a window by clicking `opener` through the server (or by
    // `open` when given), then runs `step` in it.
    void inWindow(const char* className, QWidget* opener, std::function<void(QWidget*)> step,
                  std::function<void()> open = nullptr);
    // Clicks through the server and says where the click went when the
    // effect does not come.
    bool click(QWidget* w, QPoint local = QPoint(-1, -1));
    // Describes, for a failure message, which widget was aimed at and which window the server
    // really has at that point.
    QString under(QWidget* w, QPoint local = QPoint(-1, -1)) const;
    // The source page's tree row that shows `item`.
    VKMSourceDataWidgetItem* rowOf(IKMSourceItem* item) const
    {
        return main_->sourcePage()->GetSourceDataWidget()->treeWidget()->findItemBySource(item);
    }
    void showPage(int page);
    void selectMenuEntry(int type);
    // The first title button of the title page, chosen on the canvas.
    void chooseTitleButton(CKMMenuVisibleElem** button, VKMMenuPicItem** item);
    // Clicks whichever of the two radio buttons is not checked, then Cancel.
    void checkOneThenCancel(QWidget* dialog, const char* first, const char* second);
    // A question of the menu page: it lies within the main window, and No
    // closes it.
    void insideTheWindowThenNo(QWidget* dialog, const char* what);

    // The connection to the X server, opened in initTestCase; every click and key goes through it.
    XServerInput x_;
    // Created in initTestCase and deleted in cleanupTestCase; main_ is its main widget.
    XwMainWindow* window_ = nullptr;
    KMMainWindow* main_ = nullptr;
    // Holds the red clip and the two pictures for the whole run.
    QTemporaryDir media_;
    RecordingResponder* responder_ = nullptr;
    // Point into the project's first and second titles; not owned here.
    CKMVideoItem* video_ = nullptr;
    CKMPicGroupItem* pictures_ = nullptr;
};

// The point is handed on unchanged to XServerInput.
bool ScreenWindowsTest::click(QWidget* w, QPoint local) { return x_.Click(w, local); }

// Takes the widget's centre when x is negative, asks the server for the deepest window at that
// point and looks among the top-level window's children for the one with that native id; when none
// matches, the owner stays "?". The message also lists every window the server has at the point.
QString ScreenWindowsTest::under(QWidget* w, QPoint local) const
{
    if (!w)
        return "no widget";
    if (local.x() < 0)
        local = w->rect().center();
    const unsigned long deepest = x_.WindowAt(w->mapToGlobal(local));
    QString owner = "?";
    for (QWidget* other : w->window()->findChildren<QWidget*>())
        if (other->internalWinId() == deepest)
            owner = QString("%1 \"%2\"").arg(other->metaObject()->className(), other->objectName());
    return QString("%1 \"%2\" in window 0x%3; the server has there: %4, the last one of %5")
        .arg(w->metaObject()->className(), w->objectName())
        .arg(w->window()->winId(), 0, 16)
        .arg(x_.WindowsAt(w->mapToGlobal(local)), owner);
}

// Arms WhenWindowUp before opening, so `step` runs once a window of `className` comes up, even
// from inside a modal dialog's own loop. `done` is then polled for up to 90 s, and `reached`
// confirms that `step` ran at all.
void ScreenWindowsTest::inWindow(const char* className, QWidget* opener, std::function<void(QWidget*)> step,
                                 std::function<void()> open)
{
    bool reached = false;
    auto done = WhenWindowUp(className, [&](QWidget* w) {
        reached = true;
        step(w);
    });
    // With `open` given, `opener` is not clicked and may be null.
    if (open)
        open();
    else
        QVERIFY2(click(opener), qPrintable(under(opener)));
    QTRY_VERIFY_WITH_TIMEOUT(*done, 90000);
    QVERIFY2(reached, className);
}

// Opens the server connection, makes the clip and the pictures, installs the program's style and
// sheet, builds the main window at the screen's corner and fills two titles.
void ScreenWindowsTest::initTestCase()
{
    QString why;
    QVERIFY2(x_.Open(&why), qPrintable(why));
    QVERIFY(media_.isValid());
    sourcefixtures::ColourClip red;
    red.colour = QColor(220, 30, 30);
    QVERIFY2(sourcefixtures::MakeColourClip(media_.filePath("red.mp4"), red, &why), qPrintable(why));
    // Two 320x240 pictures: picture0 green (i is 0), picture1 blue.
    for (int i = 0; i < 2; ++i)
        QVERIFY2(sourcefixtures::MakePng(media_.filePath(QString("picture%1.png").arg(i)), 320, 240,
                                         i ? Qt::blue : Qt::green, &why),
                 qPrintable(why));

    // Style and sheet are set before the window is built, so its widgets start styled.
    QResource::registerResource(CAppSetting::getAppDir() + "skin.rcc");
    qApp->setStyle(new VSkinStyle);
    QFile css(":/skin.css");
    QVERIFY(css.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
    responder_ = new RecordingResponder; // file dialogs answer nothing; boxes run for real
    window_ = new XwMainWindow(nullptr);
    main_ = window_->mainWidget();
    // On failure the window's own start-up error is the message.
    QVERIFY2(main_->isReady(), qPrintable(main_->startupError()));
    window_->showMainWindow();
    // A known place on the screen; the dialog-position checks compare frame geometries against it.
    window_->move(0, 0);
    QVERIFY(QTest::qWaitForWindowExposed(window_));

    // A clip in the first title, a slideshow in the second.
    CKMMediaSrcMgr* sources = main_->mediaSrcMgr();
    // One spy serves both imports; each wait needs a new emission, up to 300 s.
    QSignalSpy imported(sources, &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
    sources->slot_ImportMediaFiles(QStringList{media_.filePath("red.mp4")}, 0);
    QVERIFY(imported.wait(300000));
    // A second title is created, and the pictures are imported into it by index 1.
    sources->slot_createTitle(false);
    sources->slot_ImportMediaFiles(QStringList{media_.filePath("picture0.png"), media_.filePath("picture1.png")}, 1);
    QVERIFY(imported.wait(300000));
    QTRY_VERIFY(!main_->sourcePage()->isImporting());
    CKMProjectData* project = main_->projectData();
    QCOMPARE(project->GetTitleCount(), 2);
    // The cast gives null when the first title's first source is not a video, and the check below
    // fails.
    video_ = dynamic_cast<CKMVideoItem*>(project->GetTitleAt(0)->GetSource(0));
    pictures_ = project->GetTitleAt(1)->GetLastPicGroup();
    QVERIFY(video_ && pictures_);
}

// The window is deleted before the responder.
void ScreenWindowsTest::cleanupTestCase()
{
    delete window_;
    delete responder_;
}

// Nothing happens when the page is already current; otherwise its page button is clicked and the
// stack's index must reach `page`.
void ScreenWindowsTest::showPage(int page)
{
    if (main_->pages()->currentIndex() == page)
        return;
    QVERIFY(click(main_->pageButton(page)));
    QTRY_COMPARE_WITH_TIMEOUT(main_->pages()->currentIndex(), page, kEffectMs);
}

// The last row is page 0, so the run goes on from the source page.
void ScreenWindowsTest::pageButtons_data()
{
    QTest::addColumn<int>("page");
    QTest::newRow("Menu") << 1;
    QTest::newRow("Preview") << 2;
    QTest::newRow("Burn") << 3;
    QTest::newRow("Source") << 0;
}

void ScreenWindowsTest::pageButtons()
{
    QFETCH(int, page);
    VKMLabelButton* button = main_->pageButton(page);
    QVERIFY(button->isEnabled());
    QVERIFY2(click(button), qPrintable(under(button)));
    QTRY_COMPARE_WITH_TIMEOUT(main_->pages()->currentIndex(), page, kEffectMs);
}

// Makes sure rbtnInsertEvenly is unchecked first, by clicking rbtnInsertbyFile, so the click on it
// has an effect to see: checked, with the chapter count enabled. Cancel must close the dialog.
void ScreenWindowsTest::preferences()
{
    inWindow("VKMPreferenceDlg", window_->button("setting_pushButton"), [this](QWidget* d) {
        auto* evenly = Child<QRadioButton>(d, "rbtnInsertEvenly");
        auto* count = Child<QSpinBox>(d, "spbChapterCount");
        if (evenly->isChecked())
            QVERIFY(click(Child<QRadioButton>(d, "rbtnInsertbyFile")));
        QTRY_VERIFY(!evenly->isChecked());
        QVERIFY(click(evenly));
        QTRY_VERIFY2_WITH_TIMEOUT(evenly->isChecked() && count->isEnabled(), qPrintable(under(evenly)), kEffectMs);
        QPushButton* cancel = ButtonOf(d, QDialogButtonBox::Cancel);
        QVERIFY(click(cancel));
        QTRY_VERIFY2_WITH_TIMEOUT(!d->isVisible(), qPrintable(under(cancel)), kEffectMs);
    });
}

// Return, pressed through the server, must accept the dialog, and the policy must flip: from 2,
// rbtnInsertbyFile is clicked and the policy becomes 0; from any other value, rbtnInsertEvenly is
// clicked and it becomes 2.
void ScreenWindowsTest::preferencesReturnPressesOk()
{
    const int before = CAppSetting::instance()->chapterGeneratePolicy;
    inWindow("VKMPreferenceDlg", window_->button("setting_pushButton"), [&](QWidget* d) {
        auto* evenly = Child<QRadioButton>(d, "rbtnInsertEvenly");
        auto* byFile = Child<QRadioButton>(d, "rbtnInsertbyFile");
        QRadioButton* other = before == 2 ? byFile : evenly;
        QVERIFY(click(other));
        QTRY_VERIFY2_WITH_TIMEOUT(other->isChecked(), qPrintable(under(other)), kEffectMs);
        x_.Key(XK_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!d->isVisible(), kEffectMs);
        QCOMPARE(static_cast<QDialog*>(d)->result(), int(QDialog::Accepted));
    });
    QCOMPARE(CAppSetting::instance()->chapterGeneratePolicy, before == 2 ? 0 : 2);
}

// The menu handler is armed before the help button is clicked, so it is waiting when the menu
// comes up; its click on About, the menu's last action, then opens XwAboutDialog for inWindow.
void ScreenWindowsTest::about()
{
    // The help menu runs its own loop, so its click runs from there too.
    auto menuDone = WhenWindowUp("QMenu", [this](QWidget* w) {
        auto* menu = qobject_cast<QMenu*>(w);
        QVERIFY(menu);
        QAction* about = menu->actions().last();
        QCOMPARE(about->text(), QString("About"));
        QVERIFY(click(menu, menu->actionGeometry(about).center()));
        QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), kEffectMs);
    });
    inWindow("XwAboutDialog", window_->button("help_pushButton"), [this](QWidget* d) {
        QPushButton* close = Child<QPushButton>(d, "close_pushButton");
        QVERIFY(click(close));
        QTRY_VERIFY2_WITH_TIMEOUT(!d->isVisible(), qPrintable(under(close)), kEffectMs);
    });
    QTRY_VERIFY(*menuDone);
}

// The editor already exists as a child of the main widget and is only shown. The clip's row is
// selected alone, so its edit button appears.
void ScreenWindowsTest::videoEditor()
{
    showPage(0);
    auto* editor = main_->findChild<VKMVideoEditorDlg*>();
    QVERIFY(editor);
    VKMSourceDataWidgetItem* row = rowOf(video_);
    QVERIFY(row);
    main_->sourcePage()->GetSourceDataWidget()->treeWidget()->clearSelection();
    row->setSelected(true);
    QToolButton* edit = row->itemWidget()->editButton();
    QTRY_VERIFY(edit->isVisible());
    CloseAfter closer{editor};
    QVERIFY(click(edit));
    QTRY_VERIFY_WITH_TIMEOUT(editor->isVisible(), kEffectMs);
    auto* tabs = Child<QTabWidget>(editor, "tabVideoEdit");
    // The next tab wraps: with three tabs and the third current, (2 + 1) % 3 gives 0.
    const int next = (tabs->currentIndex() + 1) % tabs->count();
    QVERIFY(click(tabs->tabBar(), TabCentre(tabs, next)));
    QTRY_VERIFY2_WITH_TIMEOUT(tabs->currentIndex() == next, qPrintable(under(tabs->tabBar(), TabCentre(tabs, next))),
                              kEffectMs);
    QPushButton* cancel = ButtonOf(editor, QDialogButtonBox::Cancel, "btnBoxFinish");
    QVERIFY(click(cancel));
    QTRY_VERIFY2_WITH_TIMEOUT(!editor->isVisible(), qPrintable(under(cancel)), kEffectMs);
}

// The same steps for the slideshow row, whose edit button opens its editor through inWindow.
void ScreenWindowsTest::slideshowEditor()
{
    showPage(0);
    VKMSourceDataWidgetItem* row = rowOf(pictures_);
    QVERIFY(row);
    main_->sourcePage()->GetSourceDataWidget()->treeWidget()->clearSelection();
    row->setSelected(true);
    QToolButton* edit = row->itemWidget()->editButton();
    QTRY_VERIFY(edit->isVisible());
    inWindow("VKMSlideShowEditDlg", edit, [this](QWidget* d) {
        auto* tabs = Child<QTabWidget>(d, "tbEdit");
        const int next = (tabs->currentIndex() + 1) % tabs->count();
        QVERIFY(click(tabs->tabBar(), TabCentre(tabs, next)));
        QTRY_VERIFY2_WITH_TIMEOUT(tabs->currentIndex() == next,
                                  qPrintable(under(tabs->tabBar(), TabCentre(tabs, next))), kEffectMs);
        QPushButton* cancel = ButtonOf(d, QDialogButtonBox::Cancel);
        QVERIFY(click(cancel));
        QTRY_VERIFY2_WITH_TIMEOUT(!d->isVisible(), qPrintable(under(cancel)), kEffectMs);
    });
}

// The context menu's actions are prepared without showing it, and the last one opens the
// properties dialog.
void ScreenWindowsTest::properties()
{
    showPage(0);
    VKMSourceDataWidget* list = main_->sourcePage()->GetSourceDataWidget();
    list->treeWidget()->clearSelection();
    rowOf(video_)->setSelected(true);
    QVERIFY(list->prepareContextMenu());
    QAction* property = list->menuActions().last();
    inWindow(
        "VSourceDataPropertyDlg", nullptr,
        [this](QWidget* d) {
            QPushButton* ok = ButtonOf(d, QDialogButtonBox::Ok);
            QVERIFY(click(ok));
            QTRY_VERIFY2_WITH_TIMEOUT(!d->isVisible(), qPrintable(under(ok)), kEffectMs);
        },
        [property] { QTimer::singleShot(0, property, &QAction::trigger); });
}

// Clicks the first tree entry of type `type` in viewport coordinates, after scrolling it into
// view, and waits until it is selected; fails when no entry has that type.
void ScreenWindowsTest::selectMenuEntry(int type)
{
    showPage(1);
    QTreeWidget* tree = main_->menuEditPage()->GetMenuStructWidget()->tree();
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->type() == type) {
            tree->scrollToItem(*it);
            QVERIFY(click(tree->viewport(), tree->visualItemRect(*it).center()));
            QTRY_VERIFY_WITH_TIMEOUT((*it)->isSelected(), kEffectMs);
            return;
        }
    QFAIL("no such entry");
}

// Clicks `first` unless it is already checked, in which case `second`, so the click always changes
// the choice; then Cancel.
void ScreenWindowsTest::checkOneThenCancel(QWidget* d, const char* first, const char* second)
{
    auto* a = Child<QRadioButton>(d, first);
    QRadioButton* target = a->isChecked() ? Child<QRadioButton>(d, second) : a;
    QVERIFY(click(target));
    QTRY_VERIFY2_WITH_TIMEOUT(target->isChecked(), qPrintable(under(target)), kEffectMs);
    QPushButton* cancel = ButtonOf(d, QDialogButtonBox::Cancel);
    QVERIFY(click(cancel));
    QTRY_VERIFY2_WITH_TIMEOUT(!d->isVisible(), qPrintable(under(cancel)), kEffectMs);
}

// The main menu entry must be selected, so that the toolbar opens the background dialog for it.
void ScreenWindowsTest::menuBackground()
{
    selectMenuEntry(VKMMenuStructWidget::MainMenu);
    VMenuEditToolBar* tools = main_->menuEditPage()->GetMenuEditWidget()->GetToolBar();
    inWindow("VKMBGFrameSettingDlg", tools->btnCustomizeBG,
             [this](QWidget* d) { checkOneThenCancel(d, "rbtnVideo", "rbtnDefault"); });
}

// Opens the music dialog for the main menu and toggles cbxApplyToAll once, then cancels it.
void ScreenWindowsTest::menuMusic()
{
    selectMenuEntry(VKMMenuStructWidget::MainMenu);
    VMenuEditToolBar* tools = main_->menuEditPage()->GetMenuEditWidget()->GetToolBar();
    inWindow("VKMBGMusicSettingDlg", tools->btnCustomizeBGMusic, [this](QWidget* d) {
        auto* all = Child<QCheckBox>(d, "cbxApplyToAll");
        const bool was = all->isChecked();
        QVERIFY(click(all));
        QTRY_VERIFY2_WITH_TIMEOUT(all->isChecked() != was, qPrintable(under(all)), kEffectMs);
        QPushButton* cancel = ButtonOf(d, QDialogButtonBox::Cancel);
        QVERIFY(click(cancel));
        QTRY_VERIFY2_WITH_TIMEOUT(!d->isVisible(), qPrintable(under(cancel)), kEffectMs);
    });
}

// Selects the title page and takes its first thumbnail button with the canvas item that draws it;
// the item's centre is mapped from item to scene to viewport coordinates for the click.
void ScreenWindowsTest::chooseTitleButton(CKMMenuVisibleElem** button, VKMMenuPicItem** item)
{
    selectMenuEntry(VKMMenuStructWidget::TitlePage);
    VKMMenuEditWidget* canvas = main_->menuEditPage()->GetMenuEditWidget();
    CKMMenuItem* page = canvas->GetCurrentMenu();
    QVERIFY(page);
    const auto buttons = page->GetElements(KM_ELEM_THUMBNAIL_BUTTON);
    QVERIFY(!buttons.empty());
    *button = buttons.front();
    *item = canvas->FindPicItem(*button);
    QVERIFY(*item);
    // Chosen on the canvas, as a user clicks it.
    QGraphicsView* view = canvas->GetView();
    const QPoint at = view->mapFromScene((*item)->mapToScene((*item)->GetRect().center()));
    QVERIFY(click(view->viewport(), at));
    QTRY_VERIFY2_WITH_TIMEOUT((*item)->isSelected(), qPrintable(under(view->viewport(), at)), kEffectMs);
}

// The customize button needs a selected title button to be enabled.
void ScreenWindowsTest::menuThumbnail()
{
    CKMMenuVisibleElem* button = nullptr;
    VKMMenuPicItem* item = nullptr;
    chooseTitleButton(&button, &item);
    // After a failed choice, button and item may still be null.
    if (QTest::currentTestFailed())
        return;
    VKMMenuEditWidget* canvas = main_->menuEditPage()->GetMenuEditWidget();
    VMenuEditToolBar* tools = canvas->GetToolBar();
    QTRY_VERIFY(tools->btnCustomizeThumbnail->isEnabled());
    inWindow("VKMCustomThumbnailDlg", tools->btnCustomizeThumbnail,
             [this](QWidget* d) { checkOneThenCancel(d, "rbtnVideo", "rbtnDefault"); });
}

// The playback dialog is opened from whichever menu page is current.
void ScreenWindowsTest::menuPlayback()
{
    showPage(1);
    auto* opener = Child<QToolButton>(main_->menuEditPage(), "btnPlaybackOption");
    inWindow("VKMPlayBackSettingDlg", opener,
             [this](QWidget* d) { checkOneThenCancel(d, "rbtnLoopAllTitles", "rbtnPlaybackSingle"); });
}

// Opens the chapter dialog from the main menu entry and switches its two insert choices.
void ScreenWindowsTest::menuChapters()
{
    selectMenuEntry(VKMMenuStructWidget::MainMenu);
    auto* opener = Child<QToolButton>(main_->menuEditPage(), "btnCreateChapter");
    inWindow("VKMChapterSettingDlg", opener,
             [this](QWidget* d) { checkOneThenCancel(d, "rbtnInsertEvenly", "rbtnInsertbyFile"); });
}

// Logs both frames and, when DVDSTUDIO_SCREENSHOTS names a folder, saves the screen as `what` with
// dashes for spaces. The box must lie within the main window, its centre within 2 px of the
// window's: centres at 437,292 and 439,291 pass. No must close it.
void ScreenWindowsTest::insideTheWindowThenNo(QWidget* d, const char* what)
{
    // Where the server has the two windows.
    const QRect box = d->frameGeometry(), window = window_->frameGeometry();
    qInfo("%s: the box at %d,%d %dx%d, the window at %d,%d %dx%d (screen %dx%d)", what, box.x(), box.y(),
          box.width(), box.height(), window.x(), window.y(), window.width(), window.height(),
          d->screen()->geometry().width(), d->screen()->geometry().height());
    if (!qEnvironmentVariableIsEmpty("DVDSTUDIO_SCREENSHOTS"))
        d->screen()->grabWindow(0).save(qEnvironmentVariable("DVDSTUDIO_SCREENSHOTS") + "/" +
                                        QString(what).replace(' ', '-') + ".png");
    QVERIFY2(window.contains(box), what);
    const QPoint middle = box.center() - window.center();
    QVERIFY2(qAbs(middle.x()) <= 2 && qAbs(middle.y()) <= 2, what);
    QPushButton* no = static_cast<VRichMessageBox*>(d)->button(QDialogButtonBox::No);
    QVERIFY(no);
    QVERIFY(click(no));
    QTRY_VERIFY2_WITH_TIMEOUT(!d->isVisible(), qPrintable(under(no)), kEffectMs);
}

// The question is enabled in the settings so the ratio button asks first; after No, the ratio must
// be unchanged.
void ScreenWindowsTest::menuRatioQuestion()
{
    selectMenuEntry(VKMMenuStructWidget::MainMenu);
    CAppSetting::instance()->showSwitchDVDRatioMsg = true;
    const auto ratio = main_->menuMgr()->GetDVDRatio();
    VMenuEditToolBar* tools = main_->menuEditPage()->GetMenuEditWidget()->GetToolBar();
    inWindow("VRichMessageBox", tools->btnSwitchRatio,
             [this](QWidget* d) { insideTheWindowThenNo(d, "the ratio question"); });
    QVERIFY(main_->menuMgr()->GetDVDRatio() == ratio);
}

// The question about changing style is enabled, and another template than the project's is aimed
// at in the second column.
void ScreenWindowsTest::menuTemplateQuestion()
{
    showPage(1);
    CAppSetting::instance()->showChangeMenuStyle = true;
    VKMMenuStyleWidget* styles = main_->menuEditPage()->GetMenuStyleWidget();
    QVERIFY(styles && styles->columnCount() > 1);
    // Another template than the project's, double-clicked through the server.
    QTableWidgetItem* other = styles->item(0, 1);
    QVERIFY(other);
    const QPoint at = styles->visualItemRect(other).center();
    inWindow(
        "VRichMessageBox", nullptr, [this](QWidget* d) { insideTheWindowThenNo(d, "the template question"); },
        [&] {
            // Two clicks on the same point, through the server one after the other, make the
            // double-click; only the first is checked, since the second opens the modal question.
            QVERIFY(click(styles->viewport(), at));
            x_.Click(styles->viewport(), at);
        });
}

// A title button resized by its corner on the canvas, then moved, leaves
// no piece of its handles behind: what the server shows of the canvas has
// red handle pixels only round the button as it now is. At the window's
// first size and larger, where the canvas is drawn magnified.
void ScreenWindowsTest::titleButtonCornerDrag_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("874x585") << QSize(874, 585);
    QTest::newRow("1270x1000") << QSize(1270, 1000);
}

// At each size, the title button is chosen, then dragged three times through the server, waiting
// 300 ms after each drag; its size must have changed. The viewport's area of the window is grabbed
// as the server shows it, and pure red pixels outside the handles as drawn now are counted.
void ScreenWindowsTest::titleButtonCornerDrag()
{
    QFETCH(QSize, size);
    window_->resize(size);
    // The resize must have taken effect before the canvas is used.
    QTRY_COMPARE_WITH_TIMEOUT(window_->size(), size, kEffectMs);
    QTest::qWait(300);
    CKMMenuVisibleElem* button = nullptr;
    VKMMenuPicItem* item = nullptr;
    chooseTitleButton(&button, &item);
    if (QTest::currentTestFailed())
        return;
    QGraphicsView* view = main_->menuEditPage()->GetMenuEditWidget()->GetView();
    const QRect before = button->GetRect();
    // Larger by the bottom-right corner, smaller by the top-left one, then
    // moved by its inside.
    const struct {
        VKMMenuPicItem::DragMode corner;
        QPoint travel;
    } drags[] = {{VKMMenuPicItem::DragBottomRight, QPoint(24, 14)}, {VKMMenuPicItem::DragTopLeft, QPoint(16, 9)},
                 {VKMMenuPicItem::DragMove, QPoint(30, 20)}};
    for (const auto& drag : drags) {
        // A corner drag grips that handle's centre; a move grips the button's centre. Each grip is
        // mapped from item to viewport coordinates.
        const QPointF grip = drag.corner == VKMMenuPicItem::DragMove ? item->GetRect().center()
                                                                    : item->GetHandleRect(drag.corner).center();
        const QPoint from = view->mapFromScene(item->mapToScene(grip));
        QVERIFY(x_.Drag(view->viewport(), from, from + drag.travel));
        QTest::qWait(300);
    }
    const QRect after = button->GetRect();
    QVERIFY2(after.size() != before.size(), "the corner drags changed nothing");
    QVERIFY(item->isSelected());
    // The canvas as the server shows it.
    const QPoint corner = view->viewport()->mapTo(window_, QPoint(0, 0));
    const QImage shown = window_->screen()
                             ->grabWindow(window_->winId(), corner.x(), corner.y(), view->viewport()->width(),
                                          view->viewport()->height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), view->viewport()->size());
    // The handles as drawn now: half a handle and its pen round the button.
    const double reach = VKMMenuPicItem::kHandleSize / 2.0 + 1;
    const QRect handles =
        view->mapFromScene(item->mapToScene(item->GetRect().adjusted(-reach, -reach, reach, reach)))
            .boundingRect()
            .adjusted(-1, -1, 1, 1);
    int stray = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb p = shown.pixel(x, y);
            // Red is at least 240, green and blue at most 20; `first` keeps the first such pixel
            // in row order.
            if (qRed(p) >= 240 && qGreen(p) <= 20 && qBlue(p) <= 20 && !handles.contains(x, y)) {
                if (!stray)
                    first = QPoint(x, y);
                ++stray;
            }
        }
    if (!qEnvironmentVariableIsEmpty("DVDSTUDIO_SCREENSHOTS"))
        shown.save(qEnvironmentVariable("DVDSTUDIO_SCREENSHOTS") +
                   QString("/corner-drag-%1x%2.png").arg(size.width()).arg(size.height()));
    qInfo("window %dx%d, canvas scale %.2f: the button %d,%d %dx%d (was %d,%d %dx%d); %d red pixels left "
          "outside its handles",
          size.width(), size.height(), view->transform().m11(), after.x(), after.y(), after.width(), after.height(),
          before.x(), before.y(), before.width(), before.height(), stray);
    // The first size is restored before the final check, so later tests get it even when this one
    // fails.
    window_->resize(874, 585);
    QVERIFY2(stray == 0, qPrintable(QString("%1 red pixels left behind, the first at %2,%3")
                                       .arg(stray)
                                       .arg(first.x())
                                       .arg(first.y())));
}

// Opens the main menu through its button, clicks its "Quick Burn" action, switches the dialog
// between ISO and folder output, and closes it with its close button.
void ScreenWindowsTest::quickBurn()
{
    auto* menuButton = Child<QToolButton>(main_, "btnMainMenu");
    inWindow(
        "VKMBurnSettingDlg", nullptr,
        [this](QWidget* d) {
            auto* iso = Child<QRadioButton>(d, "rbtnISO");
            auto* folder = Child<QRadioButton>(d, "rbtnDVDFloder");
            QRadioButton* target = iso->isChecked() ? folder : iso;
            QVERIFY(click(target));
            QTRY_VERIFY2_WITH_TIMEOUT(target->isChecked(), qPrintable(under(target)), kEffectMs);
            auto* close = Child<QToolButton>(d, "closeButton");
            QVERIFY(click(close));
            QTRY_VERIFY2_WITH_TIMEOUT(!d->isVisible(), qPrintable(under(close)), kEffectMs);
        },
        [&] {
            QVERIFY(click(menuButton));
            QMenu* menu = main_->mainMenu();
            QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), kEffectMs);
            QAction* quick = nullptr;
            for (QAction* a : menu->actions())
                if (a->text() == "Quick Burn")
                    quick = a;
            QVERIFY(quick);
            QVERIFY(click(menu, menu->actionGeometry(quick).center()));
        });
}

// Shown as the output starts it; nothing runs, so Abort simply closes it.
void ScreenWindowsTest::progress()
{
    // The dialog already exists as a child of the main widget and is shown directly, not modal.
    auto* dialog = main_->findChild<VKMOutputProgressDlg*>();
    QVERIFY(dialog);
    CloseAfter closer{dialog};
    dialog->show();
    auto* shutDown = Child<QCheckBox>(dialog, "cbxShutDown");
    const bool was = shutDown->isChecked();
    // Toggled twice, the shut-down choice ends as it was.
    QVERIFY(click(shutDown));
    QTRY_VERIFY2_WITH_TIMEOUT(shutDown->isChecked() != was, qPrintable(under(shutDown)), kEffectMs);
    QVERIFY(click(shutDown));
    QTRY_COMPARE_WITH_TIMEOUT(shutDown->isChecked(), was, kEffectMs);
    QPushButton* abort = ButtonOf(dialog, QDialogButtonBox::Abort);
    QVERIFY(click(abort));
    QTRY_VERIFY2_WITH_TIMEOUT(!dialog->isVisible(), qPrintable(under(abort)), kEffectMs);
}

// QtSingleApplication is the application object here; qExec runs the slots in the order declared.
int main(int argc, char** argv)
{
    QtSingleApplication app(argc, argv, true);
    ScreenWindowsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "screen_windows_test.moc"
