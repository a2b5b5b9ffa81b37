// The template gallery, the button style table and the playback dialog on
// their own: real clicks and wheel turns on shown widgets, the question box
// answered through the program's dialog seam.
#include "CKMButtonStyleItemDelegate.h"
#include "RecordingResponder.h"
#include "ModalKeys.h"
#include "VKMButtonStyleWidget.h"
#include "VKMMenuEditPageWidget.h"
#include "VKMMenuStyleItem.h"
#include "VKMMenuStyleWidget.h"
#include "VKMPlayBackSettingDlg.h"
#include "VRichMessageBox.h"
#include "cappsetting.h"
#include "ckmoutputmgr.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Writes a solid-colour ARGB picture of the given size into the temporary directory and returns
// its full path; the file format follows the ".png" extension of the name.
QString Picture(const QTemporaryDir& dir, const QString& name, QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    image.save(path);
    return path;
}

// Answers the question box: Yes or No, optionally ticking "Do not show
// this message again.".
int Answer(QDialog* dialog, bool yes, bool tick)
{
    // Any dialog that is not a VRichMessageBox gets -1 and is left untouched, so an unexpected
    // dialog shows up as a wrong result rather than being answered.
    auto* box = qobject_cast<VRichMessageBox*>(dialog);
    if (!box)
        return -1;
    // The option box is set before the button is clicked, so the tick is already in place when the
    // box closes on the answer.
    box->optionBox()->setChecked(tick);
    box->button(yes ? QDialogButtonBox::Yes : QDialogButtonBox::No)->click();
    // Returns the code that matches the clicked button: Yes gives Accepted and No gives Rejected.
    return yes ? QDialog::Accepted : QDialog::Rejected;
}

// Every table in these tests is a single row, so only row 0 is looked up; the point is in viewport
// coordinates, which is what the mouse calls below are sent to.
QPoint CellCentre(QTableWidget* table, int column)
{
    return table->visualItemRect(table->item(0, column)).center();
}

// A real double-click: press and release, then the double-click event
// (QTest sends a widget only the last one).
void DoubleClick(QTableWidget* table, int column)
{
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, CellCentre(table, column));
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, CellCentre(table, column));
}
} // namespace

// Widget tests for the menu template gallery, the button style strip, the edit page that hosts
// both in tabs, and the playback settings dialog. Qt Test runs the private slots in declaration
// order, and each "_data" slot supplies the rows for the slot of the same name.
class MenuPageWidgetsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once: builds the picture files and the three-entry template list that the gallery tests
    // share.
    void initTestCase();
    // Runs before every test, because CAppSetting is one shared instance and
    // galleryRememberedAnswerAsksNoMore and galleryKeysOnTheQuestionKeepTheTemplate change both
    // flags.
    void init();
    void galleryListsTemplatesAndNoMenuLast();
    void galleryChoiceAsksAndEmitsInOrder_data();
    void galleryChoiceAsksAndEmitsInOrder();
    void galleryRememberedAnswerAsksNoMore();
    void galleryKeysOnTheQuestionKeepTheTemplate_data();
    void galleryKeysOnTheQuestionKeepTheTemplate();
    void gallerySelectionFollowsGuidAndMenuState();
    void galleryWheelScrollsSideways();
    void galleryRatioSwapsEveryPicture();
    void galleryBadPicturesGiveBlankCells();
    void styleTableEmitsOnDoubleClickOnly();
    void styleTableRebuildsWhenAListArrivesWhileShown();
    void styleTablePreviewKeepsItsAspect();
    void pageShowsTheStyleTabOnlyForStyledButtons();
    void playbackLoadsOnShowAndWritesOnOk_data();
    void playbackLoadsOnShowAndWritesOnOk();

private:
    // Holds every picture file for the whole run and deletes them when the test object is
    // destroyed.
    QTemporaryDir dir_;
    QString wide_, tall_, noMenu43_, noMenu169_;
    // Names and guids as the template reader hands them out (UTF-8).
    QByteArray names_[3] = {"Crème Brûlée", "Harbour Blue", "Aurora Motion"};
    // The guids double as column identities: "harbour" is column 1, which the choice and selection
    // tests rely on.
    QByteArray guids_[3] = {"creme", "harbour", "aurora"};
    // UTF-8 copies of the picture paths, kept as members so the raw pointers stored in list_ stay
    // valid.
    QByteArray previews43_[3], previews169_[3];
    // Each entry points into names_, guids_ and the preview arrays, so those byte arrays must not
    // be reassigned while list_ is in use; they are declared first, so they are destroyed after
    // it.
    SinglePatternIDList_t list_;
};

void MenuPageWidgetsTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    noMenu43_ = Picture(dir_, "nomenu43.png", QSize(40, 30), Qt::darkGray);
    noMenu169_ = Picture(dir_, "nomenu169.png", QSize(64, 36), Qt::darkGray);
    for (int i = 0; i < 3; ++i) {
        previews43_[i] = Picture(dir_, QString("p%1_43.png").arg(i), QSize(40, 30), QColor(40 * i, 90, 200)).toUtf8();
        previews169_[i] = Picture(dir_, QString("p%1_169.png").arg(i), QSize(64, 36), QColor(200, 40 * i, 60)).toUtf8();
        // Entry fields in order: name, guid, 4:3 preview path, 16:9 preview path.
        list_.push_back({names_[i].data(), guids_[i].data(), previews43_[i].data(), previews169_[i].data()});
    }
}

void MenuPageWidgetsTest::init()
{
    CAppSetting* settings = CAppSetting::instance();
    // Both flags on means the question box is shown on every choice; the remembered-answer test
    // clears them.
    settings->showChangeMenuStyle = true;
    settings->confirmChangeMenuStyle = true;
}

void MenuPageWidgetsTest::galleryListsTemplatesAndNoMenuLast()
{
    VKMMenuStyleWidget gallery;
    gallery.SetNoMenuImage4x3(noMenu43_);
    // An empty list still yields one column, the "No Menu" entry.
    gallery.slot_refreshStyleList({});
    QCOMPARE(gallery.columnCount(), 1);
    QCOMPARE(gallery.item(0, 0)->text(), QString("No Menu"));
    gallery.slot_refreshStyleList(list_);
    // Three templates plus "No Menu" make 4 columns, with "No Menu" at column 3.
    QCOMPARE(gallery.columnCount(), 4);
    QCOMPARE(gallery.item(0, 0)->text(), QString::fromUtf8("Crème Brûlée"));
    QCOMPARE(gallery.item(0, 3)->text(), QString("No Menu"));
    // 33 is Qt::ItemIsSelectable (1) plus Qt::ItemIsEnabled (32), so the cells can be selected but
    // not edited, dragged or checked.
    QCOMPARE(int(gallery.item(0, 0)->flags()), 33);
    // The rebuild selects nothing.
    QVERIFY(gallery.selectedItems().isEmpty());
}

void MenuPageWidgetsTest::galleryChoiceAsksAndEmitsInOrder_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QStringList>("expected");
    // Column 1 is "Harbour Blue". A Yes turns menus on before switching the template, so the
    // enable entry must come first.
    QTest::newRow("template, yes") << 1 << true << QStringList{"enable:1", "switch:harbour"};
    QTest::newRow("template, no") << 1 << false << QStringList{};
    // Column 3 is "No Menu": a Yes only turns menus off and never emits a template switch. A No
    // emits nothing in either case.
    QTest::newRow("no menu, yes") << 3 << true << QStringList{"enable:0"};
    QTest::newRow("no menu, no") << 3 << false << QStringList{};
}

void MenuPageWidgetsTest::galleryChoiceAsksAndEmitsInOrder()
{
    QFETCH(int, column);
    QFETCH(bool, yes);
    QFETCH(QStringList, expected);
    VKMMenuStyleWidget gallery;
    QStringList seen;
    connect(&gallery, &VKMMenuStyleWidget::signal_setEnableMenus,
            [&](bool on) { seen << QString("enable:%1").arg(int(on)); });
    connect(&gallery, &VKMMenuStyleWidget::signal_switchStyle,
            [&](const SinglePatternID& id) { seen << "switch:" + QString::fromUtf8(id.guid); });
    // Nothing fills the gallery before it is shown, so it gets its templates through this query
    // when it appears; without the connection there would be no cells to click.
    connect(&gallery, &VKMMenuStyleWidget::signal_queryStyleList, [&] { gallery.slot_refreshStyleList(list_); });
    gallery.resize(500, 90);
    gallery.show();
    QVERIFY(QTest::qWaitForWindowExposed(&gallery));
    // The responder receives each dialog the program raises, records its class name in dialogs,
    // and hands the dialog to onDialog to be answered.
    RecordingResponder responder;
    responder.onDialog = [yes](QDialog* d) { return Answer(d, yes, false); };
    QTest::mouseClick(gallery.viewport(), Qt::LeftButton, {}, CellCentre(&gallery, column));
    QCOMPARE(responder.dialogs, QStringList{"VRichMessageBox"});
    QCOMPARE(seen, expected);
    // The question comes on every click, the current entry included.
    QTest::mouseClick(gallery.viewport(), Qt::LeftButton, {}, CellCentre(&gallery, column));
    QCOMPARE(responder.dialogs.size(), 2);
}

void MenuPageWidgetsTest::galleryRememberedAnswerAsksNoMore()
{
    VKMMenuStyleWidget gallery;
    gallery.slot_refreshStyleList(list_);
    gallery.resize(500, 90);
    gallery.show();
    QVERIFY(QTest::qWaitForWindowExposed(&gallery));
    // The spy is made before any click, so its count covers every enable emitted from here on.
    QSignalSpy enable(&gallery, &VKMMenuStyleWidget::signal_setEnableMenus);
    RecordingResponder responder;
    // "No", with the box ticked: asking stops, and the "no" holds.
    responder.onDialog = [](QDialog* d) { return Answer(d, false, true); };
    // Column 0 is a template. Answering No with the box ticked clears both flags, so the refusal
    // is stored and later choices are not asked about.
    QTest::mouseClick(gallery.viewport(), Qt::LeftButton, {}, CellCentre(&gallery, 0));
    CAppSetting* settings = CAppSetting::instance();
    QVERIFY(!settings->showChangeMenuStyle);
    QVERIFY(!settings->confirmChangeMenuStyle);
    // With both flags off, a choice of column 2 raises no box and emits nothing: the remembered No
    // holds.
    QTest::mouseClick(gallery.viewport(), Qt::LeftButton, {}, CellCentre(&gallery, 2));
    QCOMPARE(responder.dialogs.size(), 1);
    QCOMPARE(enable.count(), 0);
    // A remembered "yes" acts without a box.
    settings->confirmChangeMenuStyle = true;
    // With showChangeMenuStyle still off but confirmChangeMenuStyle on, no box appears and the
    // choice goes ahead, giving exactly one enable.
    QTest::mouseClick(gallery.viewport(), Qt::LeftButton, {}, CellCentre(&gallery, 2));
    QCOMPARE(responder.dialogs.size(), 1);
    QCOMPARE(enable.count(), 1);
}

void MenuPageWidgetsTest::galleryKeysOnTheQuestionKeepTheTemplate_data()
{
    QTest::addColumn<int>("key");
    // Each key is sent to the box while it is modal; the test expects all three, Return included,
    // to count as No.
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
}

// The real box, answered by a key: each is No, and the project's template
// stays the highlighted one.
void MenuPageWidgetsTest::galleryKeysOnTheQuestionKeepTheTemplate()
{
    QFETCH(int, key);
    CAppSetting* settings = CAppSetting::instance();
    settings->showChangeMenuStyle = true;
    // Show on and confirm off: the box appears, and since nothing ticks it, showChangeMenuStyle
    // must still be true at the end.
    settings->confirmChangeMenuStyle = false;
    VKMMenuStyleWidget gallery;
    SinglePatternID* current = &list_[0];
    connect(&gallery, &VKMMenuStyleWidget::signal_queryStyleList, [&] { gallery.slot_refreshStyleList(list_); });
    connect(&gallery, &VKMMenuStyleWidget::signal_queryEnableMenuState, [](bool& on) { on = true; });
    // The gallery asks which template the project uses when it is shown; answering with list_[0]
    // places the highlight on column 0.
    connect(&gallery, &VKMMenuStyleWidget::signal_queryCurStyle, [&](SinglePatternID** out) { *out = current; });
    QSignalSpy switched(&gallery, &VKMMenuStyleWidget::signal_switchStyle);
    QSignalSpy enable(&gallery, &VKMMenuStyleWidget::signal_setEnableMenus);
    gallery.resize(500, 90);
    gallery.show();
    QVERIFY(QTest::qWaitForWindowExposed(&gallery));
    QCOMPARE(gallery.currentColumn(), 0);
    // Arms a key press for the next modal dialog. The returned record reports whether the key was
    // pressed, whether the dialog stayed open afterwards, and the dialog's caption.
    auto seen = modalkeys::PressWhenShown(key);
    // The click on column 2 raises the box, and the mouse call returns only after the armed key
    // has closed it.
    QTest::mouseClick(gallery.viewport(), Qt::LeftButton, {}, CellCentre(&gallery, 2));
    QVERIFY(seen->pressed);
    QVERIFY(!seen->leftOpen);
    QVERIFY(seen->caption.startsWith("Change Menu Template"));
    QCOMPARE(switched.count(), 0);
    QCOMPARE(enable.count(), 0);
    // After the refusal, the current column and the single selected cell go back to column 0
    // rather than staying on the clicked column 2.
    QCOMPARE(gallery.currentColumn(), 0);
    QCOMPARE(gallery.selectedItems().size(), 1);
    QCOMPARE(gallery.selectedItems().first()->column(), 0);
    QVERIFY(settings->showChangeMenuStyle);
}

void MenuPageWidgetsTest::gallerySelectionFollowsGuidAndMenuState()
{
    VKMMenuStyleWidget gallery;
    bool enabled = true;
    // list_[2] is "Aurora Motion", so showing the gallery selects column 2.
    SinglePatternID* current = &list_[2];
    connect(&gallery, &VKMMenuStyleWidget::signal_queryStyleList, [&] { gallery.slot_refreshStyleList(list_); });
    connect(&gallery, &VKMMenuStyleWidget::signal_queryEnableMenuState, [&](bool& on) { on = enabled; });
    connect(&gallery, &VKMMenuStyleWidget::signal_queryCurStyle, [&](SinglePatternID** out) { *out = current; });
    gallery.show();
    QVERIFY(QTest::qWaitForWindowExposed(&gallery));
    QCOMPARE(gallery.currentColumn(), 2);
    // Same guid in another record (a copy): still found by its bytes.
    QByteArray sameGuid("harbour");
    // Same guid text held in a different buffer: a match must compare the bytes, not the pointer,
    // to move the selection to column 1.
    SinglePatternID copy{names_[1].data(), sameGuid.data(), nullptr, nullptr};
    gallery.slot_MenuStyleChanged(&copy);
    QCOMPARE(gallery.currentColumn(), 1);
    // An unknown guid leaves the selection.
    QByteArray unknown("elsewhere");
    SinglePatternID stranger{names_[0].data(), unknown.data(), nullptr, nullptr};
    // A guid found in no entry leaves the selection where it was, on column 1.
    gallery.slot_MenuStyleChanged(&stranger);
    QCOMPARE(gallery.currentColumn(), 1);
    // Menus off: "No Menu" whatever the template; a show keeps it so.
    gallery.slot_EnalbeMenuStateChanged(false);
    QCOMPARE(gallery.currentColumn(), 3);
    // The gallery asks for the menu state again when it is shown, so the query must now answer
    // false to keep "No Menu" selected.
    enabled = false;
    gallery.hide();
    gallery.show();
    QCOMPARE(gallery.currentColumn(), 3);
    QCOMPARE(gallery.selectedItems().size(), 1);
}

void MenuPageWidgetsTest::galleryWheelScrollsSideways()
{
    VKMMenuStyleWidget gallery;
    SinglePatternIDList_t many;
    // Twelve entries plus "No Menu" make 13 columns, too many for 200 pixels, so the horizontal
    // bar gets a range.
    for (int i = 0; i < 12; ++i)
        many.push_back(list_[i % 3]);
    gallery.slot_refreshStyleList(many);
    gallery.resize(200, 90);
    gallery.show();
    QVERIFY(QTest::qWaitForWindowExposed(&gallery));
    QScrollBar* bar = gallery.horizontalScrollBar();
    QVERIFY(bar->maximum() > 0);
    const QPoint at = gallery.viewport()->rect().center();
    auto turn = [&](int delta) {
        // Vertical angle delta only (0, delta); the gallery must turn it into horizontal
        // scrolling.
        QWheelEvent wheel(at, gallery.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(gallery.viewport(), &wheel);
    };
    turn(-120);
    turn(-120);
    // Two downward notches of -120 each move the bar right by one single step each: 2 ×
    // singleStep.
    QCOMPARE(bar->value(), 2 * bar->singleStep());
    turn(120);
    // One upward notch moves it back one step, from 2 × singleStep to singleStep.
    QCOMPARE(bar->value(), bar->singleStep());
}

void MenuPageWidgetsTest::galleryRatioSwapsEveryPicture()
{
    VKMMenuStyleWidget gallery;
    gallery.SetNoMenuImage4x3(noMenu43_);
    gallery.SetNoMenuImage16x9(noMenu169_);
    gallery.slot_refreshStyleList(list_);
    auto pictureSize = [&](int column) {
        return gallery.item(0, column)->data(Qt::DecorationRole).value<QPixmap>().size();
    };
    // Before any ratio is set, every cell, "No Menu" included, carries the 40 × 30 picture of the
    // 4:3 set.
    for (int c = 0; c < 4; ++c)
        QCOMPARE(pictureSize(c), QSize(40, 30));
    // Stored only: the pictures change at the next rebuild.
    gallery.slot_SetDVDRatio(DVD_RATIO_16_9);
    QCOMPARE(pictureSize(0), QSize(40, 30));
    gallery.slot_refreshStyleList(list_);
    QCOMPARE(pictureSize(0), QSize(64, 36));
    // slot_DVDRatioChanged rebuilds at once, swapping all four cells, "No Menu" included.
    gallery.slot_DVDRatioChanged(DVD_RATIO_4_3);
    for (int c = 0; c < 4; ++c)
        QCOMPARE(pictureSize(c), QSize(40, 30));
    gallery.slot_DVDRatioChanged(DVD_RATIO_16_9);
    for (int c = 0; c < 4; ++c)
        QCOMPARE(pictureSize(c), QSize(64, 36));
}

void MenuPageWidgetsTest::galleryBadPicturesGiveBlankCells()
{
    VKMMenuStyleWidget gallery;
    QByteArray missing = dir_.filePath("missing.png").toUtf8();
    QByteArray name("Broken"), guid("broken");
    // The 4:3 path names a file that does not exist. The 16:9 path is null but never read, because
    // the ratio stays at 4:3.
    gallery.slot_refreshStyleList({{name.data(), guid.data(), missing.data(), nullptr}});
    // An unreadable picture gives a null pixmap, not a missing cell.
    QVERIFY(gallery.item(0, 0)->data(Qt::DecorationRole).value<QPixmap>().isNull());
    gallery.resize(300, 90);
    gallery.show();
    QVERIFY(QTest::qWaitForWindowExposed(&gallery));
    // Painting a blank cell is harmless.
    QVERIFY(!gallery.grab().isNull());
}

void MenuPageWidgetsTest::styleTableEmitsOnDoubleClickOnly()
{
    const QString look = Picture(dir_, "look.png", QSize(48, 48), Qt::yellow);
    // Zero-initialised buttons: only their addresses matter, as identities carried back by the
    // signals.
    SwitchBtn plain[2] = {};
    SonVideoBtn frames[1] = {};
    // Each entry holds a preview path, the button it applies to, and a number passed through
    // unchanged.
    CKMSwithBtnStyleList_t plainList{{look, &plain[0], 8}, {look, &plain[1], 8}};
    CKMThumbnailBtnStyleList_t frameList{{look, &frames[0], look}};
    VKMButtonStyleWidget table;
    QList<SwitchBtn*> plainSpy;
    QList<SonVideoBtn*> frameSpy;
    connect(&table, &VKMButtonStyleWidget::signal_changeSwitchBtnStyle, [&](SwitchBtn* b) { plainSpy << b; });
    connect(&table, &VKMButtonStyleWidget::signal_changeThumbnailBtnStyle, [&](SonVideoBtn* b) { frameSpy << b; });
    table.resize(300, 80);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    // Shown with no list yet, the strip has no columns.
    QCOMPARE(table.columnCount(), 0);
    // A list given while the strip is shown builds its columns at once: two entries, two columns.
    table.SetSwitchBtnStyles(plainList);
    QCOMPARE(table.columnCount(), 2);
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, CellCentre(&table, 1));
    // A single click only selects; nothing is emitted until a double-click.
    QCOMPARE(plainSpy.count(), 0);
    DoubleClick(&table, 1);
    QCOMPARE(plainSpy.count(), 1);
    QCOMPARE(plainSpy.first(), &plain[1]);
    // The thumbnail list replaces the plain one in the same strip, so column 0 now stands for
    // frames[0].
    table.SetThumbnailBtnStyles(frameList);
    DoubleClick(&table, 0);
    QCOMPARE(frameSpy.count(), 1);
    QCOMPARE(frameSpy.first(), &frames[0]);
    // The thumbnail double-click goes only to the thumbnail signal; the plain count stays at 1.
    QCOMPARE(plainSpy.count(), 1);
}

void MenuPageWidgetsTest::styleTableRebuildsWhenAListArrivesWhileShown()
{
    const QString look = Picture(dir_, "look2.png", QSize(48, 48), Qt::cyan);
    SwitchBtn previous = {}, next = {};
    VKMButtonStyleWidget table;
    // Hidden: nothing is built until the strip is shown.
    table.SetSwitchBtnStyles({{look, &previous, 7}});
    // A list given while the strip is hidden is held but not built, so there are no columns until
    // it is shown.
    QCOMPARE(table.columnCount(), 0);
    table.resize(300, 80);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    QCOMPARE(table.columnCount(), 1);
    // Another button selected while the tab stays up: its looks apply.
    table.SetSwitchBtnStyles({{look, &next, 8}});
    QList<SwitchBtn*> spy;
    // Connected after the second list arrives, so the spy sees only the double-click.
    connect(&table, &VKMButtonStyleWidget::signal_changeSwitchBtnStyle, [&](SwitchBtn* b) { spy << b; });
    DoubleClick(&table, 0);
    QCOMPARE(spy, QList<SwitchBtn*>{&next});
}

void MenuPageWidgetsTest::styleTablePreviewKeepsItsAspect()
{
    // A 60 x 60 cell: 48 x 48 inside; a 2:1 picture is 48 x 24, centred.
    QCOMPARE(CKMButtonStyleItemDelegate::PreviewRect(QRect(0, 0, 60, 60), QSize(200, 100)), QRect(6, 18, 48, 24));
    // A zero width gives an empty QRect.
    QCOMPARE(CKMButtonStyleItemDelegate::PreviewRect(QRect(0, 0, 60, 60), QSize(0, 10)), QRect());
    // So does 5000 × 1: scaled to 48 wide it would be about 0.01 pixels high, and the test expects
    // an empty QRect.
    QCOMPARE(CKMButtonStyleItemDelegate::PreviewRect(QRect(0, 0, 60, 60), QSize(5000, 1)), QRect());
}

void MenuPageWidgetsTest::pageShowsTheStyleTabOnlyForStyledButtons()
{
    const QString look = Picture(dir_, "look3.png", QSize(48, 48), Qt::magenta);
    SwitchBtn next = {};
    SonVideoBtn frame = {};
    VKMMenuEditPageWidget page;
    int askedFunction = -1;
    connect(&page, &VKMMenuEditPageWidget::signal_querySwitchBtnStyleList,
            [&](CKMSwithBtnStyleList_t& list, e_ButtonFunction function) {
                askedFunction = function;
                // The page asks for the plain styles of one button function; askedFunction records
                // which one it asked for.
                list.push_back({look, &next, function});
            });
    connect(&page, &VKMMenuEditPageWidget::signal_queryThumbnailBtnStyleList,
            [&](CKMThumbnailBtnStyleList_t& list) { list.push_back({look, &frame, look}); });
    page.resize(800, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTabWidget* tabs = page.GetStyleTabs();
    // With no button selected, the page shows only the template gallery tab.
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->tabText(0), QString("Menu Templates"));
    QCOMPARE(tabs->currentWidget(), page.GetMenuStyleWidget());
    QCOMPARE(tabs->maximumHeight(), 110);

    // Selecting a thumbnail button adds a "Frame" tab, makes it current, and fills the strip from
    // the thumbnail query: one entry, one column.
    page.slot_EnableBtnStyle(e_BtnClassThumbnail, e_ButtonFunction(0));
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(1), QString("Frame"));
    QCOMPARE(tabs->currentWidget(), page.GetButtonStyleWidget());
    QCOMPARE(page.GetButtonStyleWidget()->columnCount(), 1);
    // A language change keeps the title of the kind shown.
    QEvent change(QEvent::LanguageChange);
    // The tab titles are set again on a language change, and the second tab must keep the title
    // for the kind of button shown.
    QApplication::sendEvent(&page, &change);
    QCOMPARE(tabs->tabText(1), QString("Frame"));

    // A plain button while the tab is up: its function's looks, at once.
    page.slot_EnableBtnStyle(e_BtnClassPlain, e_BtnNextPage);
    QCOMPARE(askedFunction, int(e_BtnNextPage));
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(1), QString("Button"));
    QList<SwitchBtn*> applied;
    connect(page.GetButtonStyleWidget(), &VKMButtonStyleWidget::signal_changeSwitchBtnStyle,
            [&](SwitchBtn* b) { applied << b; });
    // The double-click applies &next, the entry the switch-style query supplied.
    DoubleClick(page.GetButtonStyleWidget(), 0);
    QCOMPARE(applied, QList<SwitchBtn*>{&next});

    // A text button, or nothing: back to the gallery alone.
    for (e_ButtonClass other : {e_BtnClassText, e_BtnClassNone}) {
        // The plain button is selected first on each pass, so the style tab is up before the other
        // kind removes it.
        page.slot_EnableBtnStyle(e_BtnClassPlain, e_BtnBack);
        page.slot_EnableBtnStyle(other, e_ButtonFunction(0));
        QCOMPARE(tabs->count(), 1);
        QCOMPARE(tabs->currentWidget(), page.GetMenuStyleWidget());
    }
}

void MenuPageWidgetsTest::playbackLoadsOnShowAndWritesOnOk_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("direct");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QList<int>>("expected");
    // Expected values are stored start, play mode and optimize mode after the dialog closes. Start
    // 1 checks "first title".
    QTest::newRow("first title kept") << 1 << 2 << 0 << "" << true << QList<int>{1, 2, 0};
    // Start 7 checks neither start button, and OK then stores 1.
    QTest::newRow("neither start checked") << 7 << 0 << 0 << "" << true << QList<int>{1, 0, 0};
    // Direct 0 shows the optimize box ticked; unticking it stores 1, and the other values come
    // back unchanged.
    QTest::newRow("direct play off") << 0 << 1 << 0 << "untick" << true << QList<int>{0, 1, 1};
    // No mode button is touched, so the out-of-range mode 9 is written back as it was.
    QTest::newRow("mode out of range kept") << 0 << 9 << 1 << "" << true << QList<int>{0, 9, 1};
    // Every control is changed, but Cancel writes nothing, so all three stay 0.
    QTest::newRow("cancel keeps all") << 0 << 0 << 0 << "all" << false << QList<int>{0, 0, 0};
}

void MenuPageWidgetsTest::playbackLoadsOnShowAndWritesOnOk()
{
    QFETCH(int, start);
    QFETCH(int, mode);
    QFETCH(int, direct);
    QFETCH(QString, change);
    QFETCH(bool, ok);
    QFETCH(QList<int>, expected);
    // The output manager is built on the shared settings instance and filled before the dialog is
    // shown, because the dialog reads its values when it is shown.
    CKMOutputMgr output(CAppSetting::instance());
    output.SetPlaybackStart(start);
    output.SetPlayMode(mode);
    output.SetOptimizeMode(direct);
    VKMPlayBackSettingDlg dialog;
    dialog.SetOutputMgr(&output);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* first = dialog.findChild<QRadioButton*>("rbtnStartFirstTitle");
    auto* mainMenu = dialog.findChild<QRadioButton*>("rbtnStartMainMenu");
    auto* optimize = dialog.findChild<QCheckBox*>("cbxOptimize");
    // Start 1 checks the first-title button and start 0 the main-menu button; any other value
    // checks neither.
    QCOMPARE(first->isChecked(), start == 1);
    QCOMPARE(mainMenu->isChecked(), start == 0);
    QCOMPARE(optimize->isChecked(), direct == 0);
    if (change == "untick")
        QTest::mouseClick(optimize, Qt::LeftButton, {}, QPoint(6, optimize->height() / 2));
    if (change == "all") {
        QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(6, first->height() / 2));
        auto* loop = dialog.findChild<QRadioButton*>("rbtnLoopSingleTitle");
        QTest::mouseClick(loop, Qt::LeftButton, {}, QPoint(6, loop->height() / 2));
        QTest::mouseClick(optimize, Qt::LeftButton, {}, QPoint(6, optimize->height() / 2));
        QVERIFY(first->isChecked() && loop->isChecked() && !optimize->isChecked());
    }
    auto* box = dialog.findChild<QDialogButtonBox*>("btnBox");
    box->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    QCOMPARE(dialog.result(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
    // The extra parentheses keep the braced list a single macro argument; without them its commas
    // would split it across QCOMPARE's parameters.
    QCOMPARE((QList<int>{output.GetPlaybackStart(), output.GetPlayMode(), output.GetOptimizeMode()}), expected);
    // Shown again, the dialog shows what was stored.
    dialog.show();
    QCOMPARE(optimize->isChecked(), expected[2] == 0);
}

// Provides main(), which creates the application object and runs the test slots; the .moc include
// that follows is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(MenuPageWidgetsTest)
#include "menu_page_widgets_test.moc"
