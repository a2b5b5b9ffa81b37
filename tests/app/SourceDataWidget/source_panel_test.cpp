// The source page of the real main window, with the real managers, engine
// and media made by the test: drops and the "Open" dialog import into
// titles, the rows follow the project, drags of the tree's own rows arrange
// it, and the stream dialog picks a video's audio.
#include "KMMainWindow.h"
#include "ModalKeys.h"
#include "QtSingleApplication.h"
#include "RecordingResponder.h"
#include "VKMSourceDataItemWidget.h"
#include "VKMSourceDataWidget.h"
#include "VKMSourceDataWidgetItem.h"
#include "VKMSourcePageWidget.h"
#include "VKMPicEditWidget.h"
#include "VKMSlideShowEditDlg.h"
#include "VKMVideoEditorDlg.h"
#include "VKMSourceTreeWidget.h"
#include "VRichMessageBox.h"
#include "VSkinStyle.h"
#include "VSourceDataPropertyDlg.h"
#include "XwMainWindow.h"
#include "cappsetting.h"
#include "ckmmediasrcmgr.h"
#include "ckmpicgroupitem.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"
#include "ckmvideoitem.h"
#include "source_fixtures.h"
#include "vindel.h"
#include "vkmframeplayer.h"

#include <QAction>
#include <QBuffer>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QResource>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {
void SaveScreenshot(QWidget* widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("DVDSTUDIO_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QTest::qWait(200);
    widget->grab().save(folder + "/" + name + ".png");
}

// Sends the enter, move and (when `drop`) drop events of one drag to the
// tree's viewport; false as soon as one of them is refused. `answered`
// collects the action the tree answered each with.
bool Drag(VKMSourceTreeWidget* tree, const QPoint& pos, QMimeData* data, bool drop = true,
          Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction, Qt::KeyboardModifiers keys = Qt::NoModifier,
          QList<Qt::DropAction>* answered = nullptr)
{
    QWidget* viewport = tree->viewport();
    QDragEnterEvent enter(pos, actions, data, Qt::LeftButton, keys);
    QApplication::sendEvent(viewport, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(pos, actions, data, Qt::LeftButton, keys);
    QApplication::sendEvent(viewport, &move);
    if (answered)
        *answered << enter.dropAction() << move.dropAction();
    if (!move.isAccepted())
        return false;
    if (!drop)
        return true;
    QDropEvent dropEvent(pos, actions, data, Qt::LeftButton, keys);
    QApplication::sendEvent(viewport, &dropEvent);
    if (answered)
        *answered << dropEvent.dropAction();
    return dropEvent.isAccepted();
}

QMimeData* Files(const QStringList& paths)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

bool NearColour(QRgb pixel, QColor colour)
{
    return qAbs(qRed(pixel) - colour.red()) < 40 && qAbs(qGreen(pixel) - colour.green()) < 40 &&
           qAbs(qBlue(pixel) - colour.blue()) < 40;
}

// The share of a picture's pixels near `colour`.
double ShareNear(const QImage& image, QColor colour)
{
    if (image.isNull())
        return 0.0;
    qint64 near = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            near += NearColour(image.pixel(x, y), colour);
    return double(near) / (double(image.width()) * image.height());
}

// What the frame player shows now (it draws outside Qt's painting).
QImage Shown(QWidget* player)
{
    QImage image;
    uint32_t paints = 0;
    return VindelCopySurface(uintptr_t(player->winId()), &image, &paints) ? image : QImage();
}

QString FilePathOf(IKMSourceItem* item)
{
    auto* video = dynamic_cast<CKMVideoItem*>(item);
    return video ? video->GetFilePath() : QString();
}
} // namespace

class SourcePanelTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void dropOnTheEmptyTreeMakesATitleAndImports();
    void openDialogImportsAndReportsTheFailures();
    void dropsAndDragsArrangeTheProject();
    void listCommandsChangeTheProject();
    void chooseStreamPicksTheSurroundAudio();
    void summaryOfAVanishedFileSaysItIsMissing();
    void contextMenuFollowsTheSelection();
    void reportEscapesNamesAndSetsTiVoAside();
    void emptyOrRemoteDropsStartNothing();
    void editOpensTheVideoEditorAndOkReachesTheProject();
    void editRunsTheSlideshowEditorAndOnlyOkChangesTheGroup();
    void editReadsAReplacedPhotoAgain();
    void refreshKeepsRowsAndPicksTheNextSelection();
    void cancelMidwayKeepsTheDoneFiles();
    void screenshots();
    void propertiesAnswerReturnWithOk();
    void emptyRenameKeepsTheName();
    void doubleClickOpensTheEditorAndPlayIsGone();
    void onlyTheRowUnderTheMouseShowsItsPencil();
    void clearAllTitlesAsksFirst_data();
    void clearAllTitlesAsksFirst();
    void refusalsSayWhyAndTheLogKeepsTheDetail();
    void editReadsAReplacedFileAgain();
    void rowThumbnailsKeepTheSourcesShape();
    // Last: it closes the window the others share.
    void closingTheWindowSendsNoSelectionIntoTheClosingList();

private:
    VKMSourceDataWidget* list() const { return main_->sourcePage()->GetSourceDataWidget(); }
    VKMSourceTreeWidget* tree() const { return list()->treeWidget(); }
    CKMProjectData* project() const { return main_->projectData(); }
    VKMSourceDataWidgetItem* rowOf(IKMSourceItem* item) const { return tree()->findItemBySource(item); }
    // The project's video item of the file `name`, or null.
    CKMVideoItem* videoNamed(const QString& name) const
    {
        for (CKMTitleItem* title : project()->GetTitleList())
            for (IKMSourceItem* item : title->GetSourceList())
                if (FilePathOf(item).endsWith("/" + name))
                    return dynamic_cast<CKMVideoItem*>(item);
        return nullptr;
    }
    void select(const QList<IKMSourceItem*>& items);
    // Runs an import to its end (the report, if any, is answered by the responder).
    void waitForImportEnd(int before);
    QString path(const QString& name) const { return media_.filePath(name); }
    QProgressDialog* progressDialog() const
    {
        for (QProgressDialog* dialog : main_->findChildren<QProgressDialog*>())
            if (dialog->parent() == main_)
                return dialog;
        return nullptr;
    }

    XwMainWindow* window_ = nullptr;
    KMMainWindow* main_ = nullptr;
    QTemporaryDir media_;
    RecordingResponder* responder_ = nullptr;
    QStringList reports_;
    bool realBoxes_ = false; // message boxes run for real, answered by keys
    QStringList labels_;
    QSignalSpy* ended_ = nullptr;
    const QString unicodeName_ = QString::fromUtf8("Ünï 'clip' & <b>.mp4");
};

void SourcePanelTest::initTestCase()
{
    QVERIFY(media_.isValid());
    QString why;
    sourcefixtures::ColourClip red;
    red.colour = QColor(220, 30, 30);
    QVERIFY2(sourcefixtures::MakeColourClip(path("red.mp4"), red, &why), qPrintable(why));
    sourcefixtures::ColourClip green = red;
    green.colour = QColor(30, 200, 40);
    QVERIFY2(sourcefixtures::MakeColourClip(path(unicodeName_), green, &why), qPrintable(why));
    sourcefixtures::ColourClip surround = red;
    surround.colour = QColor(30, 60, 220);
    surround.audioStreams = 2;
    QVERIFY2(sourcefixtures::MakeColourClip(path("surround.mkv"), surround, &why), qPrintable(why));
    sourcefixtures::ColourClip yellow = red;
    yellow.colour = QColor(230, 210, 30);
    QVERIFY2(sourcefixtures::MakeColourClip(path("yellow.mp4"), yellow, &why), qPrintable(why));
    const QColor pictureColours[] = {Qt::red, Qt::green, Qt::blue, Qt::white};
    for (int i = 0; i < 4; ++i)
        QVERIFY2(sourcefixtures::MakePng(path(QString("picture%1.png").arg(i + 1)), 640, 480, pictureColours[i], &why),
                 qPrintable(why));
    QVERIFY2(sourcefixtures::MakeTruncatedClip(path("truncated.mp4"), &why), qPrintable(why));
    QVERIFY2(sourcefixtures::MakeScrambledVob(path("scrambled.vob"), &why), qPrintable(why));

    QResource::registerResource(CAppSetting::getAppDir() + "skin.rcc");
    qApp->setStyle(new VSkinStyle);
    QFile css(":/skin.css");
    QVERIFY(css.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
    window_ = new XwMainWindow(nullptr);
    main_ = window_->mainWidget();
    QVERIFY2(main_->isReady(), qPrintable(main_->startupError()));
    window_->showMainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    responder_ = new RecordingResponder;
    responder_->onDialog = [this](QDialog* box) {
        if (realBoxes_)
            return -1;
        if (box->objectName() == "clearTitlesQuestion")
            return 1;
        if (auto* message = qobject_cast<VRichMessageBox*>(box)) {
            reports_ << message->findChild<QTextBrowser*>("edtRich")->toPlainText();
            return 1;
        }
        return -1;
    };
    ended_ = new QSignalSpy(main_->mediaSrcMgr(), &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
}

void SourcePanelTest::cleanupTestCase()
{
    delete ended_;
    delete window_;
    delete responder_;
}

void SourcePanelTest::select(const QList<IKMSourceItem*>& items)
{
    tree()->clearSelection();
    for (IKMSourceItem* item : items) {
        VKMSourceDataWidgetItem* row = rowOf(item);
        QVERIFY(row);
        row->setSelected(true);
    }
}

void SourcePanelTest::waitForImportEnd(int before)
{
    QTRY_VERIFY_WITH_TIMEOUT(ended_->count() > before, 180000);
    QTRY_VERIFY(!main_->sourcePage()->isImporting());
    QTRY_VERIFY(!progressDialog()->isVisible());
}

void SourcePanelTest::dropOnTheEmptyTreeMakesATitleAndImports()
{
    // The program starts with one empty title; clearing leaves an empty tree.
    list()->findChild<QToolButton*>("btnClearTitles")->click();
    QCOMPARE(project()->GetTitleCount(), 0);
    QCOMPARE(tree()->topLevelItemCount(), 0);

    QProgressDialog* progress = progressDialog();
    QVERIFY(progress);
    // Connected after the page, so the page has set the label already.
    labels_.clear();
    connect(main_->mediaSrcMgr(), &CKMMediaSrcMgr::signal_BeforeImportSingleFile, this,
            [this, progress] { labels_ << progress->labelText(); });
    const int before = ended_->count();
    QMimeData* data = Files({path("red.mp4"), path(unicodeName_)});
    // Shift held over a file manager proposes a move; the program only
    // refers to the files, so it answers a copy and the files stay.
    QList<Qt::DropAction> answered;
    QVERIFY(Drag(tree(), QPoint(20, 20), data, true, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
                 Qt::ShiftModifier, &answered));
    QCOMPARE(answered, (QList<Qt::DropAction>{Qt::CopyAction, Qt::CopyAction, Qt::CopyAction}));
    // A source that offers no copy gets a link; one that offers only a move
    // is refused, and nothing is imported.
    answered.clear();
    QVERIFY(Drag(tree(), QPoint(20, 20), data, false, Qt::MoveAction | Qt::LinkAction, Qt::NoModifier, &answered));
    QCOMPARE(answered, (QList<Qt::DropAction>{Qt::LinkAction, Qt::LinkAction}));
    QVERIFY(!Drag(tree(), QPoint(20, 20), data, true, Qt::MoveAction));
    delete data;
    QVERIFY(QFileInfo::exists(path("red.mp4")));
    QCOMPARE(project()->GetTitleCount(), 1);
    CKMTitleItem* title = project()->GetTitleAt(0);
    // Named by the project's counter, which the start's empty title used first.
    const QString titleName = title->GetName();
    QVERIFY(titleName.startsWith("Title"));
    waitForImportEnd(before);
    disconnect(main_->mediaSrcMgr(), &CKMMediaSrcMgr::signal_BeforeImportSingleFile, this, nullptr);
    QVERIFY(reports_.isEmpty());
    QCOMPARE(labels_.size(), 2);
    QVERIFY2(labels_[0].contains("red.mp4"), qPrintable(labels_.join('|')));
    QVERIFY2(labels_[1].contains(unicodeName_), qPrintable(labels_.join('|')));
    QCOMPARE(progress->maximum(), 2);

    QCOMPARE(title->GetSourceCount(), 2);
    VKMSourceDataWidgetItem* titleRow = rowOf(title);
    QVERIFY(titleRow && titleRow->isExpanded());
    QCOMPARE(titleRow->itemWidget()->nameEdit()->text(), titleName);
    const QColor colours[] = {QColor(220, 30, 30), QColor(30, 200, 40)};
    for (int i = 0; i < 2; ++i) {
        VKMSourceDataWidgetItem* row = rowOf(title->GetSource(i));
        QVERIFY(row);
        VKMSourceDataItemWidget* node = row->itemWidget();
        QVERIFY(node && node->isVisible());
        QCOMPARE(node->durationLabel()->text(), QString("00:00:04"));
        QVERIFY(node->editButton()->isHidden() || row->isSelected());
        QVERIFY(node->importButton()->isHidden());
        QTRY_VERIFY(node->thumbnailLabel()->isVisible());
        const QImage shot = node->thumbnailLabel()->grab().toImage();
        const QRgb centre = shot.pixel(shot.width() / 2, shot.height() / 2);
        QVERIFY2(NearColour(centre, colours[i]), qPrintable(QColor(centre).name()));
    }
    // Quotes, "&", "<" and other letters come through unchanged.
    QCOMPARE(rowOf(title->GetSource(1))->itemWidget()->nameEdit()->text(),
             QString::fromUtf8("Ünï 'clip' & <b>"));
    // Nothing was selected before, so the first new row is.
    QCOMPARE(tree()->selectedRows().size(), 1);
    SaveScreenshot(window_, "source-page-imported");
}

void SourcePanelTest::openDialogImportsAndReportsTheFailures()
{
    responder_->files = QStringList{path("picture1.png"), path("picture2.png"), path("picture3.png"),
                                    path("picture4.png"), path("truncated.mp4"), path("scrambled.vob")};
    responder_->asked.clear();
    reports_.clear();
    const int before = ended_->count();
    list()->findChild<QToolButton*>("btnAddTitle")->click();
    QCOMPARE(project()->GetTitleCount(), 2);
    QCOMPARE(responder_->asked.size(), 1);
    QVERIFY(responder_->asked.first().startsWith("open-files:Open:"));
    waitForImportEnd(before);
    QTRY_COMPARE(reports_.size(), 1);
    responder_->files.clear();

    CKMTitleItem* title = project()->GetTitleAt(1);
    QCOMPARE(title->GetSourceCount(), 1);
    auto* group = dynamic_cast<CKMPicGroupItem*>(title->GetSource(0));
    QVERIFY(group);
    QCOMPARE(rowOf(group)->itemWidget()->picCountLabel()->text(), QString("4Pictures"));
    QVERIFY(rowOf(group)->itemWidget()->picCountLabel()->isVisible());
    // The truncated clip is in the first block, the scrambled VOB in the second.
    const QString report = reports_.first();
    const int truncated = report.indexOf("\"truncated.mp4\"");
    const int secondBlock = report.indexOf("copy-protected or unsupported");
    const int vob = report.indexOf("\"scrambled.vob\"");
    QVERIFY2(truncated > 0 && secondBlock > truncated && vob > secondBlock, qPrintable(report));
    QVERIFY(report.startsWith("Sorry,this program can not import the following 1 files so far :"));
    for (int kind = 0; kind < 3; ++kind)
        QVERIFY(main_->sourcePage()->failedFiles(kind).isEmpty());
    // The next "Open" starts in the folder of the first chosen file.
    QCOMPARE(CAppSetting::instance()->importFilePath, QDir::toNativeSeparators(media_.path()));
    SaveScreenshot(window_, "source-page-slideshow");
}

void SourcePanelTest::dropsAndDragsArrangeTheProject()
{
    CKMTitleItem* first = project()->GetTitleAt(0);
    CKMTitleItem* second = project()->GetTitleAt(1);
    // Files dropped on a title row append; on a title's third source they
    // land at index 2.
    int before = ended_->count();
    QVERIFY(Drag(tree(), tree()->visualItemRect(rowOf(first)).center(), Files({path("surround.mkv")})));
    waitForImportEnd(before);
    QCOMPARE(first->GetSourceCount(), 3);
    QVERIFY(FilePathOf(first->GetSource(2)).endsWith("surround.mkv"));
    before = ended_->count();
    QVERIFY(Drag(tree(), tree()->visualItemRect(rowOf(first->GetSource(2))).center(), Files({path("yellow.mp4")})));
    waitForImportEnd(before);
    QCOMPARE(first->GetSourceCount(), 4);
    QVERIFY(FilePathOf(first->GetSource(2)).endsWith("yellow.mp4"));
    QVERIFY(FilePathOf(first->GetSource(3)).endsWith("surround.mkv"));

    // The second title, selected, dragged onto the first: the project's order
    // changes, the selection and expansion stay.
    select({second});
    VKMSourceDataWidgetItem* secondRow = rowOf(second);
    QMimeData* titles = tree()->mimeData({secondRow});
    QVERIFY(titles && titles->hasFormat("sourceData/titles"));
    // Titles over a source row, or over themselves, are refused.
    QVERIFY(!Drag(tree(), tree()->visualItemRect(rowOf(first->GetSource(0))).center(), titles, false));
    QVERIFY(!Drag(tree(), tree()->visualItemRect(secondRow).center(), titles, false));
    QVERIFY(Drag(tree(), tree()->visualItemRect(rowOf(first)).center(), titles));
    delete titles;
    QCOMPARE(project()->GetTitleAt(0), second);
    QCOMPARE(project()->GetTitleAt(1), first);
    QCOMPARE(tree()->indexOfTopLevelItem(rowOf(second)), 0);
    QCOMPARE(tree()->selectedRows().size(), 1);
    QCOMPARE(tree()->selectedRows().first()->sourceItem(), static_cast<IKMSourceItem*>(second));
    QVERIFY(rowOf(second)->isExpanded() && rowOf(first)->isExpanded());
    // The rows of the moved title got new node widgets in their cells.
    for (CKMTitleItem* title : {first, second}) {
        QCOMPARE(tree()->itemWidget(rowOf(title), 0), static_cast<QWidget*>(rowOf(title)->itemWidget()));
        for (VKMSourceDataWidgetItem* row : rowOf(title)->childItems())
            QCOMPARE(tree()->itemWidget(row, 0), static_cast<QWidget*>(row->itemWidget()));
    }

    // A payload this tree did not make is refused, whatever it holds.
    QSignalSpy moves(list(), &VKMSourceDataWidget::signal_move_sourceItems_to);
    QMimeData forged;
    forged.setData("sourceData/titles", QByteArray("\x10\x20\x30\x40", 4));
    QVERIFY(!Drag(tree(), tree()->visualItemRect(rowOf(first)).center(), &forged));
    QDropEvent drop(tree()->visualItemRect(rowOf(first)).center(), Qt::MoveAction, &forged, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(tree()->viewport(), &drop);
    QVERIFY(!drop.isAccepted());
    QCOMPARE(moves.count(), 0);
    QCOMPARE(project()->GetTitleAt(0), second);

    // A source dragged onto another title's source goes there.
    IKMSourceItem* yellow = first->GetSource(2);
    QMimeData* items = tree()->mimeData({rowOf(yellow)});
    QVERIFY(items->hasFormat("sourceData/items"));
    QVERIFY(Drag(tree(), tree()->visualItemRect(rowOf(second->GetSource(0))).center(), items));
    delete items;
    QCOMPARE(first->GetSourceCount(), 3);
    QCOMPARE(second->GetSourceCount(), 2);
    QCOMPARE(second->GetSource(0), yellow);
    QVERIFY(rowOf(yellow) && rowOf(yellow)->parent() == rowOf(second));
}

void SourcePanelTest::listCommandsChangeTheProject()
{
    CKMTitleItem* top = project()->GetTitleAt(0);
    CKMTitleItem* next = project()->GetTitleAt(1);
    const QString topName = top->GetName();
    // Move down with the first title selected: it stays selected.
    select({top});
    list()->findChild<QToolButton*>("btnMoveDown")->click();
    QCOMPARE(project()->GetTitleAt(1), top);
    QCOMPARE(tree()->selectedRows().size(), 1);
    QCOMPARE(tree()->selectedRows().first()->sourceItem(), static_cast<IKMSourceItem*>(top));
    // A title and a source selected together: the one-level rule keeps the source.
    select({next, next->GetSource(0)});
    QCOMPARE(tree()->selectedRows().size(), 1);
    QCOMPARE(tree()->selectedRows().first()->sourceItem(), next->GetSource(0));

    // Rename: a taken title name is refused, a new one taken as typed.
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QLineEdit* name = rowOf(top)->itemWidget()->nameEdit();
    name->setText(next->GetName());
    QApplication::sendEvent(name, &out);
    QCOMPARE(top->GetName(), topName);
    QCOMPARE(rowOf(top)->itemWidget()->nameEdit()->text(), topName);
    name = rowOf(top)->itemWidget()->nameEdit();
    name->setText(QString::fromUtf8("Holiday & <Friends>"));
    QApplication::sendEvent(name, &out);
    QCOMPARE(top->GetName(), QString::fromUtf8("Holiday & <Friends>"));
    QCOMPARE(rowOf(top)->itemWidget()->nameEdit()->text(), QString::fromUtf8("Holiday & <Friends>"));
    // Leaving the field unchanged renames nothing.
    QSignalSpy renames(list(), &VKMSourceDataWidget::signal_RenameSourceItem);
    QApplication::sendEvent(rowOf(top)->itemWidget()->nameEdit(), &out);
    QCOMPARE(renames.count(), 0);

    // Clone a video, then delete the clone's original: no question either way.
    IKMSourceItem* video = nullptr;
    for (CKMTitleItem* title : project()->GetTitleList())
        for (IKMSourceItem* item : title->GetSourceList())
            if (!video && item->GetSourceType() == 1 && !FilePathOf(item).endsWith("surround.mkv"))
                video = item;
    QVERIFY(video);
    auto total = [this] {
        int n = 0;
        for (CKMTitleItem* title : project()->GetTitleList())
            n += title->GetSourceCount();
        return n;
    };
    const int count = total();
    const int dialogs = responder_->dialogs.size();
    select({video});
    QVERIFY(list()->prepareContextMenu());
    list()->menuActions().at(4)->trigger(); // Clone
    QCOMPARE(total(), count + 1);
    select({video});
    list()->menuActions().at(3)->trigger(); // Delete
    QCOMPARE(total(), count);
    QVERIFY(!rowOf(video));
    QCOMPARE(responder_->dialogs.size(), dialogs);
}

void SourcePanelTest::chooseStreamPicksTheSurroundAudio()
{
    CKMVideoItem* surround = videoNamed("surround.mkv");
    QVERIFY(surround);
    QCOMPARE(surround->GetStreamCount(2), 2);
    QCOMPARE(surround->GetSelectedStreamId(2), 0);
    select({surround});
    QVERIFY(list()->prepareContextMenu());
    QAction* choose = list()->menuActions().at(7);
    QVERIFY(choose->isVisible() && choose->isEnabled());
    QVERIFY(!list()->menuActions().at(8)->isVisible());

    QStringList seen;
    auto previous = responder_->onDialog;
    responder_->onDialog = [&](QDialog* box) {
        auto* dialog = qobject_cast<VSourceDataPropertyDlg*>(box);
        if (!dialog)
            return previous(box);
        for (QRadioButton* button : dialog->videoButtons() + dialog->audioButtons())
            seen << button->text();
        seen << dialog->findChild<QLineEdit*>("edtCurAudioStream")->text();
        dialog->audioButtons().at(1)->click();
        seen << dialog->findChild<QLineEdit*>("edtCurAudioStream")->text();
        seen << dialog->findChild<QTextEdit*>("edtAudioStream")->toPlainText();
        dialog->findChild<QDialogButtonBox*>("btnBox")->button(QDialogButtonBox::Ok)->click();
        return dialog->result();
    };
    choose->trigger();
    responder_->onDialog = previous;
    QCOMPARE(seen.mid(0, 5), (QStringList{"Video Stream 1(320*240)", "Audio Stream 1(2Channels)",
                                          "Audio Stream 2(5.1Channels)", "Audio Stream 1(2Channels)",
                                          "Audio Stream 2(5.1Channels)"}));
    QVERIFY2(seen.at(5).contains("Channels: 5.1") && seen.at(5).contains("Sample Rate: 48 KHZ"),
             qPrintable(seen.at(5)));
    QCOMPARE(surround->GetSelectedStreamId(2), 1);
}

void SourcePanelTest::summaryOfAVanishedFileSaysItIsMissing()
{
    CKMVideoItem* surround = videoNamed("surround.mkv");
    QVERIFY(surround);
    VSourceDataPropertyDlg dialog(window_);
    dialog.setSourceItem(surround);
    QVERIFY2(dialog.summaryText().contains("\nSize: "), qPrintable(dialog.summaryText()));
    // Moved away after the import: no "0 B" and no empty date.
    const QString kept = path("surround.kept");
    QVERIFY(QFile::rename(path("surround.mkv"), kept));
    dialog.setSourceItem(surround);
    const QString summary = dialog.summaryText();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    SaveScreenshot(&dialog, "dialog-properties-missing-file");
    dialog.hide();
    QVERIFY(QFile::rename(kept, path("surround.mkv")));
    QCOMPARE(summary, "Location: " + path("surround.mkv") + "\nThe file is missing: it was moved, renamed or deleted.");
}

void SourcePanelTest::contextMenuFollowsTheSelection()
{
    const QList<QAction*> actions = list()->menuActions();
    tree()->clearSelection();
    QVERIFY(!list()->prepareContextMenu());
    CKMTitleItem* slideTitle = nullptr;
    for (CKMTitleItem* title : project()->GetTitleList())
        if (title->GetLastPicGroup())
            slideTitle = title;
    QVERIFY(slideTitle);
    struct Case {
        QList<IKMSourceItem*> rows;
        QList<bool> enabled; // Play .. Clone
        bool chooseVisible;
    };
    IKMSourceItem* group = slideTitle->GetLastPicGroup();
    const QList<Case> cases = {
        {{group}, {true, true, true, true, false}, false},
        {{slideTitle}, {true, false, true, true, true}, false},
        {{slideTitle, project()->GetTitleAt(slideTitle == project()->GetTitleAt(0) ? 1 : 0)},
         {false, false, false, true, false}, false},
    };
    for (const Case& c : cases) {
        select(c.rows);
        QVERIFY(list()->prepareContextMenu());
        QVERIFY(!actions[0]->isVisible()); // Play: nothing on this page plays
        for (int i = 1; i < 5; ++i)
            QCOMPARE(actions[i]->isEnabled(), c.enabled[i]);
        QCOMPARE(actions[7]->isVisible(), c.chooseVisible);
        QCOMPARE(actions[8]->isVisible(), !c.chooseVisible);
        QCOMPARE(actions[8]->isEnabled(), c.rows.size() == 1);
    }
    // Move up and Move down, in the menu and under the list, only where a
    // row can go: never for rows at the top (bottom) of the project.
    const auto titles = project()->GetTitleList();
    QVERIFY(titles.size() >= 2 && titles.front()->GetSourceCount() > 0 && titles.back()->GetSourceCount() > 0);
    QList<IKMSourceItem*> allTitles;
    for (CKMTitleItem* title : titles)
        allTitles << title;
    IKMSourceItem* firstSource = titles.front()->GetSource(0);
    IKMSourceItem* lastSource = titles.back()->GetSource(-1);
    struct MoveCase {
        QList<IKMSourceItem*> rows;
        bool up, down;
    };
    const QList<MoveCase> moves = {
        {{titles.front()}, false, true},
        {{titles.back()}, true, false},
        {allTitles, false, false},
        {{firstSource}, false, true},
        {{lastSource}, true, false},
    };
    auto* up = list()->findChild<QToolButton*>("btnMoveUp");
    auto* down = list()->findChild<QToolButton*>("btnMoveDown");
    for (const MoveCase& m : moves) {
        select(m.rows);
        QVERIFY(list()->prepareContextMenu());
        QCOMPARE(actions[5]->isEnabled(), m.up);
        QCOMPARE(actions[6]->isEnabled(), m.down);
        QCOMPARE(up->isEnabled(), m.up);
        QCOMPARE(down->isEnabled(), m.down);
    }
    tree()->clearSelection();
    QVERIFY(!up->isEnabled() && !down->isEnabled());

    // A click on empty space below the rows keeps the selection.
    select({group});
    QSignalSpy reported(tree(), &VKMSourceTreeWidget::signal_LastSelectItemChanged);
    const QPoint empty(tree()->viewport()->width() / 2, tree()->viewport()->height() - 4);
    QVERIFY(!tree()->itemAt(empty));
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier, empty);
    QCOMPARE(tree()->selectedRows().size(), 1);
    QCOMPARE(tree()->selectedRows().first()->sourceItem(), group);
    QVERIFY(reported.count() <= 1);
    // Hovering a video row shows its Edit button; leaving hides it again.
    for (CKMTitleItem* title : project()->GetTitleList())
        for (IKMSourceItem* item : title->GetSourceList())
            if (item->GetSourceType() == 1 && !rowOf(item)->isSelected()) {
                VKMSourceDataItemWidget* node = rowOf(item)->itemWidget();
                QEvent enter(QEvent::Enter), leave(QEvent::Leave);
                QApplication::sendEvent(node, &enter);
                QVERIFY(!node->editButton()->isHidden());
                QApplication::sendEvent(node, &leave);
                QVERIFY(node->editButton()->isHidden());
            }
    // Properties of a picture group: a summary only, no Cancel.
    select({group});
    QString summary;
    bool cancelHidden = false;
    auto previous = responder_->onDialog;
    responder_->onDialog = [&](QDialog* box) {
        auto* dialog = qobject_cast<VSourceDataPropertyDlg*>(box);
        if (!dialog)
            return previous(box);
        summary = dialog->summaryText();
        cancelHidden = dialog->findChild<QDialogButtonBox*>("btnBox")->button(QDialogButtonBox::Cancel)->isHidden();
        return 1;
    };
    actions[8]->trigger();
    responder_->onDialog = previous;
    QVERIFY(cancelHidden);
    QCOMPARE(summary, QString("SlideShow Name: picture1\nTotal Duration: %1\nPhoto(s): 4")
                          .arg(QString::fromStdString(FormatTimeHms(*group->GetDuration()))));
}

void SourcePanelTest::reportEscapesNamesAndSetsTiVoAside()
{
    VKMSourcePageWidget* page = main_->sourcePage();
    reports_.clear();
    page->slot_OnSingleFileImportFailed("/m/a%5.avi", "x", 1);
    page->slot_OnSingleFileImportFailed("/m/<b>.mkv", "x", 0);
    page->slot_OnSingleFileImportFailed("/m/show.TIVO", "x", 0);
    page->slot_OnSingleFileImportFailed("/m/c.vob", "x", 2);
    page->slot_OnSingleFileImportFailed("/m/ignored.mp4", "x", 3);
    QStringList tivo;
    const QString html = page->importErrorReportText(&tivo);
    QCOMPARE(tivo, QStringList{"/m/show.TIVO"});
    // Kind 0 first, then kind 1; names escaped, a "%5" in a name kept.
    // The shipped product file has no support address: the report names no
    // one to contact, only the log.
    QVERIFY(CAppSetting::instance()->supportEmail.isEmpty());
    QVERIFY2(html.contains("following 2 files so far : <br>\"&lt;b&gt;.mkv\"<br>\"a%5.avi\"<br><br>Log File"),
             qPrintable(html));
    QVERIFY2(!html.contains("contact") && !html.contains("mailto:"), qPrintable(html));
    CAppSetting::instance()->supportEmail = "help@example.org";
    const QString withAddress = page->importErrorReportText(nullptr);
    CAppSetting::instance()->supportEmail.clear();
    QVERIFY2(withAddress.contains("<br><br>Please contact <a href=\"mailto:help@example.org\""), qPrintable(withAddress));
    QVERIFY(html.contains("<br><br>The following 1 file(s) are copy-protected"));
    QVERIFY(html.contains("href=\"" + QUrl::fromLocalFile(CAppSetting::instance()->getLogFileName()).toString()));
    QVERIFY(!html.contains("ignored"));
    // Each box, shown as the user sees it, needs no scrolling to reach its
    // last line (the log file, the contact) ...
    QStringList scrolled;
    auto previous = responder_->onDialog;
    responder_->onDialog = [&](QDialog* box) {
        box->show();
        (void)QTest::qWaitForWindowExposed(box);
        auto* text = box->findChild<QTextBrowser*>("edtRich");
        if (text->verticalScrollBar()->maximum() > 0 || text->horizontalScrollBar()->maximum() > 0)
            scrolled << text->toPlainText();
        // ... and keeps no empty band under it either.
        if (text->viewport()->height() - text->document()->size().height() > 2 * text->fontMetrics().lineSpacing())
            scrolled << "too tall: " + text->toPlainText();
        SaveScreenshot(box, reports_.isEmpty() ? "dialog-import-report" : "dialog-import-report-tivo");
        box->hide();
        return previous(box);
    };
    page->ShowImportErrorReport();
    responder_->onDialog = previous;
    QVERIFY2(scrolled.isEmpty(), qPrintable(scrolled.join("\n")));
    QCOMPARE(reports_.size(), 2);
    QVERIFY(reports_[1].startsWith("Can not import TIVO files"));
    QVERIFY(page->importErrorReportText(nullptr).isEmpty());
}

void SourcePanelTest::emptyOrRemoteDropsStartNothing()
{
    QSignalSpy requests(main_->sourcePage(), &VKMSourcePageWidget::signal_ImportMediaFiles);
    auto* data = new QMimeData;
    data->setUrls({QUrl("https://example.org/clip.mp4")});
    QVERIFY(Drag(tree(), tree()->visualItemRect(tree()->topLevelItem(0)).center(), data));
    delete data;
    QTest::qWait(200);
    QCOMPARE(requests.count(), 0);
    QVERIFY(!progressDialog()->isVisible());
    QVERIFY(!main_->sourcePage()->isImporting());
}

void SourcePanelTest::editOpensTheVideoEditorAndOkReachesTheProject()
{
    CKMVideoItem* red = nullptr;
    for (CKMTitleItem* title : project()->GetTitleList())
        for (IKMSourceItem* item : title->GetSourceList())
            if (!red && item->GetSourceType() == 1 && !FilePathOf(item).endsWith("surround.mkv"))
                red = dynamic_cast<CKMVideoItem*>(item);
    QVERIFY(red);
    auto* editor = main_->findChild<VKMVideoEditorDlg*>();
    QVERIFY(editor);
    // The row's Edit button opens the editor on a clone, without blocking.
    select({red});
    rowOf(red)->itemWidget()->editButton()->click();
    QTRY_VERIFY(editor->isVisible());
    CKMVideoItem* clone = editor->GetEditedItem();
    QVERIFY(clone && clone != red);
    QCOMPARE(clone->GetFilePath(), red->GetFilePath());
    QCOMPARE(main_->sourcePage()->editedVideo(), red);
    // Cancel changes nothing; OK hands the clone's trim to the project.
    clone->SetTrimStart(CBaseTime(1.0), false);
    editor->reject();
    QCOMPARE(red->GetTrimStart()->GetSeconds(), 0.0);
    rowOf(red)->itemWidget()->editButton()->click();
    QTRY_VERIFY(editor->isVisible());
    editor->GetEditedItem()->SetTrimStart(CBaseTime(1.0), false);
    editor->accept();
    QTRY_VERIFY(!editor->isVisible());
    QCOMPARE(red->GetTrimStart()->GetSeconds(), 1.0);
    QCOMPARE(rowOf(red)->itemWidget()->durationLabel()->text(), QString("00:00:03"));
    // Items about to be freed are taken from the editor first.
    main_->sourcePage()->slot_BeforeFreePlayOrEditItem();
    QVERIFY(!main_->sourcePage()->editedVideo());
    QVERIFY(!main_->sourcePage()->playSource());
}

void SourcePanelTest::editRunsTheSlideshowEditorAndOnlyOkChangesTheGroup()
{
    CKMPicGroupItem* group = nullptr;
    for (CKMTitleItem* title : project()->GetTitleList())
        if (title->GetLastPicGroup())
            group = title->GetLastPicGroup();
    QVERIFY(group);
    const double seconds = group->GetPicture(0)->GetDuration()->GetSeconds();
    int answer = 0;
    CKMPicGroupItem* copy = nullptr;
    auto previous = responder_->onDialog;
    responder_->onDialog = [&](QDialog* box) {
        auto* editor = qobject_cast<VKMSlideShowEditDlg*>(box);
        if (!editor)
            return previous(box);
        copy = editor->GetWorkingCopy();
        if (copy)
            copy->GetPicture(0)->SetDuration(CBaseTime(seconds + 3.0));
        if (copy && answer == 1) {
            // The first picture moved down with the editor's button.
            editor->show();
            auto* down = editor->findChild<QToolButton*>("btnMoveDown");
            if (!QTest::qWaitFor([down] { return down->isEnabled(); }, 5000))
                return 0;
            QTest::mouseClick(down, Qt::LeftButton);
            editor->hide();
        }
        return answer;
    };
    select({group});
    list()->menuActions().at(1)->trigger(); // Edit: Cancel
    QVERIFY(copy && copy != group);
    QCOMPARE(group->GetPicture(0)->GetDuration()->GetSeconds(), seconds);
    answer = 1;
    copy = nullptr;
    rowOf(group)->itemWidget()->editButton()->click(); // Edit: OK
    responder_->onDialog = previous;
    QVERIFY(copy && copy != group);
    QCOMPARE(group->GetPicture(1)->GetDuration()->GetSeconds(), seconds + 3.0);
    // The row is named after the picture that now comes first, as its
    // thumbnail shows it.
    const QString first = QFileInfo(group->GetPicture(0)->GetFilePath()).completeBaseName();
    QCOMPARE(first, QString("picture2"));
    QCOMPARE(group->GetName(), first);
    QTRY_COMPARE(rowOf(group)->itemWidget()->nameEdit()->text(), first);
}

// A photo of the slideshow replaced by another of the same name after its
// import: Edit opens the slideshow editor on the picture the file now
// holds, as for a clip, not on the one read at the import.
void SourcePanelTest::editReadsAReplacedPhotoAgain()
{
    CKMPicGroupItem* group = nullptr;
    for (CKMTitleItem* title : project()->GetTitleList())
        if (title->GetLastPicGroup())
            group = title->GetLastPicGroup();
    QVERIFY(group);
    const QString photo = group->GetPicture(0)->GetFilePath();
    const QString kept = path("kept photo.png"), made = path("made photo.png");
    QVERIFY(QFile::copy(photo, kept));
    QString why;
    const QColor magenta(220, 40, 200);
    QVERIFY2(sourcefixtures::MakePng(made, 640, 480, magenta, &why), qPrintable(why));
    QVERIFY(QFile::remove(photo) && QFile::rename(made, photo));
    // Edit, and what the editor shows: its canvas and the first row's picture.
    QImage canvas, row;
    auto edit = [&] {
        canvas = row = QImage();
        auto previous = responder_->onDialog;
        responder_->onDialog = [&](QDialog* box) {
            auto* editor = qobject_cast<VKMSlideShowEditDlg*>(box);
            if (!editor)
                return previous(box);
            editor->show();
            QTest::qWait(300);
            canvas = editor->findChild<VKMPicEditWidget*>()->grab().toImage();
            row = editor->findChild<QListWidget*>("lstImages")->item(0)->data(Qt::DecorationRole).value<QPixmap>().toImage();
            editor->hide();
            return 0;
        };
        select({group});
        rowOf(group)->itemWidget()->editButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!canvas.isNull(), 60000);
        responder_->onDialog = previous;
    };
    edit();
    QVERIFY2(ShareNear(canvas, magenta) > 0.2, qPrintable(QString::number(ShareNear(canvas, magenta))));
    QCOMPARE(ShareNear(canvas, Qt::green), 0.0);

    // Overwritten with bytes that are no picture: the editor opens (the
    // user may remove the photo there) and marks it where it shows it, on
    // the canvas and its row of the list, not as the old picture.
    QFile junk(photo);
    QVERIFY(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
    junk.write(QByteArray(30000, '\x5a'));
    junk.close();
    edit();
    const QColor band(147, 20, 33);
    QCOMPARE(ShareNear(canvas, magenta), 0.0);
    QVERIFY2(ShareNear(canvas, band) > 0.1, qPrintable(QString::number(ShareNear(canvas, band))));
    QCOMPARE(ShareNear(row, magenta), 0.0);
    QVERIFY2(ShareNear(row, band) > 0.2, qPrintable(QString::number(ShareNear(row, band))));
    // The photo as it was, for the tests that follow.
    QVERIFY(QFile::remove(photo) && QFile::rename(kept, photo));
}

void SourcePanelTest::refreshKeepsRowsAndPicksTheNextSelection()
{
    // A refresh keeps every row's node widget and reads no thumbnail again.
    QList<QPair<VKMSourceDataWidgetItem*, VKMSourceDataItemWidget*>> rows;
    for (VKMSourceDataWidgetItem* title : tree()->titleItems()) {
        rows << qMakePair(title, title->itemWidget());
        for (VKMSourceDataWidgetItem* child : title->childItems())
            rows << qMakePair(child, child->itemWidget());
    }
    const int loads = VKMSourceDataItemWidget::thumbnailLoads();
    list()->slot_sourceDataChanged();
    QCOMPARE(VKMSourceDataItemWidget::thumbnailLoads(), loads);
    for (const auto& row : rows)
        QCOMPARE(row.first->itemWidget(), row.second);

    // Three empty titles: deleting the selected middle one selects the one
    // after it; deleting the last selects the one before.
    const int first = project()->GetTitleCount();
    for (int i = 0; i < 3; ++i)
        emit list()->signal_AddTitle(false);
    QCOMPARE(project()->GetTitleCount(), first + 3);
    CKMTitleItem* a = project()->GetTitleAt(first);
    CKMTitleItem* b = project()->GetTitleAt(first + 1);
    CKMTitleItem* c = project()->GetTitleAt(first + 2);
    select({b});
    list()->menuActions().at(3)->trigger();
    QCOMPARE(tree()->selectedRows().size(), 1);
    QCOMPARE(tree()->selectedRows().first()->sourceItem(), static_cast<IKMSourceItem*>(c));
    list()->menuActions().at(3)->trigger();
    QCOMPARE(tree()->selectedRows().size(), 1);
    QCOMPARE(tree()->selectedRows().first()->sourceItem(), static_cast<IKMSourceItem*>(a));
    list()->menuActions().at(3)->trigger();
    QCOMPARE(project()->GetTitleCount(), first);
    QCOMPARE(tree()->topLevelItemCount(), first);
}

void SourcePanelTest::cancelMidwayKeepsTheDoneFiles()
{
    emit list()->signal_AddTitle(false);
    CKMTitleItem* title = project()->GetTitleAt(-1);
    const QStringList files{path("red.mp4"),      path("yellow.mp4"),   path("surround.mkv"), path(unicodeName_),
                            path("picture1.png"), path("picture2.png"), path("picture3.png"), path("picture4.png")};
    const int before = ended_->count();
    QSignalSpy requests(main_->sourcePage(), &VKMSourcePageWidget::signal_ImportMediaFiles);
    QSignalSpy cancelled(main_->mediaSrcMgr(), &CKMMediaSrcMgr::signal_OnImportCancelled);
    bool secondTried = false;
    // At the first finished file: a second import is asked for (and waits
    // for nothing: it is refused), then Cancel is pressed.
    QMetaObject::Connection once =
        connect(main_->mediaSrcMgr(), &CKMMediaSrcMgr::signal_OnSingleFileImportFinished, this, [&] {
            QObject::disconnect(once);
            main_->sourcePage()->slot_TitleimportMedia(0, {path("red.mp4")}, -1);
            secondTried = true;
            QProgressDialog* progress = progressDialog();
            if (progress->isVisible())
                progress->findChild<QPushButton*>()->click();
            else
                progress->cancel();
        });
    main_->sourcePage()->slot_TitleimportMedia(project()->IndexOfTitle(title), files, -1);
    // The importer may have gone through every file before it heard the
    // cancel; either way the import ends once, and what was done stays.
    QTRY_COMPARE_WITH_TIMEOUT(cancelled.count() + ended_->count() - before, 1, 180000);
    QTRY_VERIFY(!main_->sourcePage()->isImporting());
    QVERIFY(secondTried);
    QCOMPARE(requests.count(), 1);
    QTRY_VERIFY(!progressDialog()->isVisible());
    QVERIFY(title->GetSourceCount() >= 1);
    if (cancelled.count() == 1)
        QVERIFY(title->GetSourceCount() < 5);
    QCOMPARE(rowOf(title)->childCount(), title->GetSourceCount());
    // The title goes again, so the views stay as the other cases left them.
    select({title});
    list()->menuActions().at(3)->trigger();
}

void SourcePanelTest::screenshots()
{
    // The page with a video selected (its Edit button shows), the stream
    // dialog of the surround clip and the properties of a title.
    CKMVideoItem* surround = videoNamed("surround.mkv");
    QVERIFY(surround);
    select({surround});
    QVERIFY(rowOf(surround)->itemWidget()->editButton()->isVisible());
    SaveScreenshot(window_, "source-page-selected");
    VSourceDataPropertyDlg streams(window_);
    streams.setSourceItem(surround);
    streams.show();
    QVERIFY(QTest::qWaitForWindowExposed(&streams));
    SaveScreenshot(&streams, "dialog-choose-stream");
    streams.hide();
    VSourceDataPropertyDlg properties(window_);
    properties.setSourceItem(project()->GetTitleAt(0));
    properties.show();
    QVERIFY(QTest::qWaitForWindowExposed(&properties));
    QVERIFY(properties.summaryText().startsWith("File(s):"));
    SaveScreenshot(&properties, "dialog-properties");
}

// Bad files of every kind chosen in the "Open" dialog: one report lists each
// with why it was refused, the log keeps the reason and the library's
// detail, and a good clip among them, named with "?" and without sound, is
// imported.
void SourcePanelTest::refusalsSayWhyAndTheLogKeepsTheDetail()
{
    QString why;
    const QString bad = path("bad");
    QVERIFY(QDir().mkpath(bad));
    auto at = [&bad](const QString& name) { return bad + "/" + name; };
    struct Row {
        QString name;
        QString reason;
    };
    const QString unreadable = "unreadable: missing, or no permission to read it";
    QList<Row> rows{{"empty.mp4", "damaged or cut short"},       {"notes.mp4", "not a media file"},
                    {"cut.mp4", "damaged or cut short"},         {"voice.wav", "no picture found, only sound"},
                    {"gone.mp4", unreadable},                    {"folder.mkv", "not a media file"},
                    {"notes.jpg", "not a media file"},           {"notes.mp3", "not a media file"},
                    {"cut.jpg", "damaged or cut short"}};
    QVERIFY(QFile(at("empty.mp4")).open(QIODevice::WriteOnly));
    QFile notes(at("notes.mp4"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write(QByteArray("milk, bread, two lemons\n").repeated(300));
    notes.close();
    // The same text named as a picture and as a sound.
    QVERIFY(QFile::copy(at("notes.mp4"), at("notes.jpg")) && QFile::copy(at("notes.mp4"), at("notes.mp3")));
    // The first 3000 bytes of a photo.
    QImage photo(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb((x * 7 + y * 3) % 256, (x * y) % 256, (x ^ y) % 256));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    QVERIFY(buffer.open(QIODevice::WriteOnly) && photo.save(&buffer, "JPEG", 90));
    QVERIFY(jpeg.size() > 3000);
    QFile cut(at("cut.jpg"));
    QVERIFY(cut.open(QIODevice::WriteOnly) && cut.write(jpeg.left(3000)) == 3000);
    cut.close();
    QVERIFY2(sourcefixtures::MakeTruncatedClip(at("cut.mp4"), &why), qPrintable(why));
    QVERIFY2(sourcefixtures::MakeTone(at("voice.wav"), 1, &why), qPrintable(why));
    QVERIFY(QFile::link(at("moved away.mp4"), at("gone.mp4")));
    QVERIFY(QDir().mkpath(at("folder.mkv")));
    sourcefixtures::ColourClip silent;
    silent.seconds = 2;
    silent.audioStreams = 0;
    QVERIFY2(sourcefixtures::MakeColourClip(at("what?.mp4"), silent, &why), qPrintable(why));
    // A readable clip whose name is not UTF-8 (Latin-1 "café"), as the file
    // dialog hands it over.
    QVERIFY2(sourcefixtures::MakeColourClip(at("latin.mp4"), silent, &why), qPrintable(why));
    const QByteArray latin1Name = QFile::encodeName(bad) + "/caf\xe9.mp4";
    QCOMPARE(::rename(QFile::encodeName(at("latin.mp4")).constData(), latin1Name.constData()), 0);
    rows << Row{QFileInfo(QFile::decodeName(latin1Name)).fileName(),
                "its name is not valid UTF-8 text and cannot be used: rename the file"};
    // A clip of a sound name in a folder whose name is not UTF-8: the folder
    // is what to rename.
    const QByteArray latin1Folder = QFile::encodeName(bad) + "/d\xe9j\xe0";
    QCOMPARE(::mkdir(latin1Folder.constData(), 0755), 0);
    QVERIFY2(sourcefixtures::MakeColourClip(at("inside.mp4"), silent, &why), qPrintable(why));
    QCOMPARE(::rename(QFile::encodeName(at("inside.mp4")).constData(), (latin1Folder + "/inside.mp4").constData()), 0);
    const QString inBadFolder = QFile::decodeName(latin1Folder + "/inside.mp4");
    const QString folderWords = "the name of its folder \"" + QFileInfo(QFile::decodeName(latin1Folder)).fileName() +
                                "\" is not valid UTF-8 text and cannot be used: rename the folder";
    // Permission bits bind everyone but root.
    if (geteuid() != 0) {
        QVERIFY2(sourcefixtures::MakeColourClip(at("locked.mp4"), silent, &why), qPrintable(why));
        QVERIFY(QFile::setPermissions(at("locked.mp4"), QFileDevice::Permissions()));
        rows << Row{"locked.mp4", unreadable};
    }
    QStringList files{at("what?.mp4"), inBadFolder};
    for (const Row& row : rows)
        files << at(row.name);

    responder_->files = files;
    reports_.clear();
    const int titles = project()->GetTitleCount();
    const int before = ended_->count();
    list()->findChild<QToolButton*>("btnAddTitle")->click();
    waitForImportEnd(before);
    responder_->files.clear();
    QTRY_COMPARE(reports_.size(), 1);
    const QString report = reports_.first();
    QVERIFY2(report.startsWith(QString("Sorry,this program can not import the following %1 files so far :")
                                   .arg(rows.size() + 1)),
             qPrintable(report));
    const QStringList lines = report.split('\n');
    for (const Row& row : rows)
        QVERIFY2(lines.contains("\"" + row.name + "\": " + row.reason), qPrintable(row.name + "\n" + report));
    QVERIFY2(lines.contains("\"inside.mp4\": " + folderWords), qPrintable(report));
    QVERIFY(!report.contains("what?"));
    QCOMPARE(project()->GetTitleCount(), titles + 1);
    CKMTitleItem* title = project()->GetTitleAt(titles);
    QCOMPARE(title->GetSourceCount(), 1);
    QCOMPARE(FilePathOf(title->GetSource(0)), at("what?.mp4"));

    // The log names every refused file with the detail behind its reason.
    QFile log(CAppSetting::instance()->getLogFileName());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QStringList logged = QString::fromUtf8(log.readAll()).split('\n');
    auto lineOf = [&logged](const QString& file) {
        for (const QString& line : logged)
            if (line.contains("Not imported") && line.contains(file))
                return line;
        return QString();
    };
    // Each line gives the reason in the report's words, not as a number.
    for (const Row& row : rows)
        QVERIFY2(lineOf(at(row.name)).contains(", " + row.reason + "): " + at(row.name) + ": "),
                 qPrintable(row.name + "\n" + lineOf(at(row.name))));
    QVERIFY2(lineOf(at("notes.mp4")).contains("Invalid data found"), qPrintable(lineOf(at("notes.mp4"))));
    QVERIFY2(lineOf(at("voice.wav")).contains("No Video StreamInfo"), qPrintable(lineOf(at("voice.wav"))));
}

// A clip replaced by another of the same name after its import: Edit opens
// the editor on what the file now holds, with the user's edits kept; one
// replaced by a file that no longer opens is named and nothing opens.
void SourcePanelTest::editReadsAReplacedFileAgain()
{
    QString why;
    const QString swap = path("swap.mp4"), made = path("made.mp4");
    sourcefixtures::ColourClip red;
    red.colour = QColor(220, 30, 30);
    red.seconds = 3;
    QVERIFY2(sourcefixtures::MakeColourClip(swap, red, &why), qPrintable(why));
    responder_->files = QStringList{swap};
    const int before = ended_->count();
    list()->findChild<QToolButton*>("btnAddTitle")->click();
    waitForImportEnd(before);
    responder_->files.clear();
    CKMVideoItem* video = videoNamed("swap.mp4");
    QVERIFY(video);
    QVERIFY(qAbs(video->GetDuration()->GetSeconds() - 3.0) < 0.2);
    video->SetBrightness(20);

    sourcefixtures::ColourClip blue;
    blue.colour = QColor(30, 60, 220);
    blue.seconds = 6;
    blue.width = 640;
    blue.height = 360;
    QVERIFY2(sourcefixtures::MakeColourClip(made, blue, &why), qPrintable(why));
    QVERIFY(QFile::remove(swap) && QFile::rename(made, swap));
    auto* editor = main_->findChild<VKMVideoEditorDlg*>();
    QVERIFY(editor && !editor->isVisible());
    select({video});
    QTest::mouseClick(rowOf(video)->itemWidget()->editButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(editor->isVisible(), 60000);
    CKMVideoItem* clone = editor->GetEditedItem();
    QVERIFY(clone);
    QVERIFY2(qAbs(clone->GetDuration()->GetSeconds() - 6.0) < 0.2, qPrintable(QString::number(
                                                                        clone->GetDuration()->GetSeconds())));
    QCOMPARE(clone->GetWidth(), 640u);
    QCOMPARE(clone->GetBrightness(), 20);
    // The whole file was used: the whole new one is.
    QCOMPARE(clone->GetTrimEnd()->GetSeconds(), clone->GetDuration()->GetSeconds());
    const QString end = editor->findChild<QLineEdit*>("edtTrimEnd")->text();
    QVERIFY2(end.startsWith("00:00:05.9") || end.startsWith("00:00:06"), qPrintable(end));
    QTRY_VERIFY_WITH_TIMEOUT(ShareNear(Shown(editor->framePlayer()), blue.colour) > 0.3, 20000);
    QCOMPARE(ShareNear(Shown(editor->framePlayer()), red.colour), 0.0);
    editor->reject();
    QTRY_VERIFY(!editor->isVisible());

    // Replaced by a text: named, and the editor stays shut.
    QFile notes(made);
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write(QByteArray("not a clip\n").repeated(500));
    notes.close();
    QVERIFY(QFile::remove(swap) && QFile::rename(made, swap));
    QStringList said;
    auto previous = responder_->onDialog;
    responder_->onDialog = [&](QDialog* box) {
        said << box->objectName() + ": " + box->findChild<QLabel*>("lblCaption")->text();
        return 1;
    };
    QTest::mouseClick(rowOf(video)->itemWidget()->editButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(said.size(), 1, 60000);
    responder_->onDialog = previous;
    QVERIFY2(said.first().startsWith("replacedUnreadableBox: ") && said.first().contains(swap),
             qPrintable(said.first()));
    QTest::qWait(300);
    QVERIFY(!editor->isVisible());
    QVERIFY(qAbs(video->GetDuration()->GetSeconds() - 6.0) < 0.2);

    // Its row says so where the length stood, and its picture carries the
    // band; the tooltip names the file. Gone altogether, the row says so
    // when the window comes back to the user.
    auto* row = rowOf(video)->itemWidget();
    auto band = [row] {
        const QImage shown = row->thumbnailLabel()->pixmap(Qt::ReturnByValue).toImage();
        // Left of the word the band carries.
        const QRgb c = shown.isNull() ? 0 : shown.pixel(2, shown.height() * 5 / 6);
        return qRed(c) > 90 && qRed(c) > 2 * qGreen(c) && qRed(c) > 2 * qBlue(c);
    };
    QTRY_COMPARE(row->durationLabel()->text(), QString("Unreadable"));
    QVERIFY2(row->toolTip().contains(swap), qPrintable(row->toolTip()));
    QVERIFY(band());
    SaveScreenshot(window_, "source-row-unreadable");
    QVERIFY(QFile::rename(swap, made));
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(window_, &activate);
    QCOMPARE(row->durationLabel()->text(), QString("Missing"));
    QVERIFY2(row->toolTip().contains(swap), qPrintable(row->toolTip()));
    QVERIFY(band());
    // Back as it was read: the row is as usual again.
    sourcefixtures::ColourClip again = blue;
    QVERIFY(QFile::remove(made));
    QVERIFY2(sourcefixtures::MakeColourClip(swap, again, &why), qPrintable(why));
    bool read = false;
    main_->mediaSrcMgr()->ReadChangedSources([&read](const QStringList&) { read = true; });
    QTRY_VERIFY_WITH_TIMEOUT(read, 60000);
    QApplication::sendEvent(window_, &activate);
    QTRY_COMPARE(row->durationLabel()->text(), QString("00:00:06"));
    QVERIFY(row->toolTip().isEmpty());
    QVERIFY(!band());
}

void SourcePanelTest::closingTheWindowSendsNoSelectionIntoTheClosingList()
{
    // The list and its page are half destroyed when the tree empties itself:
    // nothing it says then may reach them.
    QVERIFY(!tree()->selectedItems().isEmpty());
    int sent = 0;
    connect(tree(), &QTreeWidget::itemSelectionChanged, [&sent] { ++sent; });
    connect(tree(), &VKMSourceTreeWidget::signal_LastSelectItemChanged, [&sent] { ++sent; });
    delete window_;
    window_ = nullptr;
    QCOMPARE(sent, 0);
}

void SourcePanelTest::propertiesAnswerReturnWithOk()
{
    select({project()->GetTitleAt(0)});
    QVERIFY(list()->prepareContextMenu());
    auto seen = modalkeys::PressWhenShown(Qt::Key_Return, "VSourceDataPropertyDlg");
    list()->menuActions().at(8)->trigger(); // Properties
    QVERIFY(seen->pressed);
    QCOMPARE(seen->focused.remove(QLatin1Char('&')), QString("OK"));
    QVERIFY(!seen->leftOpen);
}

void SourcePanelTest::emptyRenameKeepsTheName()
{
    CKMTitleItem* title = project()->GetTitleAt(0);
    const QString name = title->GetName();
    QLineEdit* edit = rowOf(title)->itemWidget()->nameEdit();
    select({title});
    QVERIFY(list()->prepareContextMenu());
    list()->menuActions().at(2)->trigger(); // Rename
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, "   ");
    QVERIFY(edit->text().trimmed().isEmpty());
    QTest::keyClick(edit, Qt::Key_Return);
    // The field is left (the focus moves on).
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(edit, &out);
    QCOMPARE(title->GetName(), name);
    QCOMPARE(rowOf(title)->itemWidget()->nameEdit()->text(), name);
}

void SourcePanelTest::doubleClickOpensTheEditorAndPlayIsGone()
{
    CKMVideoItem* video = nullptr;
    for (CKMTitleItem* title : project()->GetTitleList())
        for (IKMSourceItem* item : title->GetSourceList())
            if (!video && item->GetSourceType() == 1)
                video = dynamic_cast<CKMVideoItem*>(item);
    QVERIFY(video);
    select({video});
    QVERIFY(list()->prepareContextMenu());
    QVERIFY(!list()->menuActions().at(0)->isVisible()); // Play: nothing here plays
    auto* editor = main_->findChild<VKMVideoEditorDlg*>();
    const QRect row = tree()->visualItemRect(rowOf(video));
    // Beside the name field, which keeps its own double-click.
    QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 12, row.center().y()));
    QTRY_VERIFY(editor->isVisible());
    QCOMPARE(main_->sourcePage()->editedVideo(), video);
    editor->reject();
    QTRY_VERIFY(!editor->isVisible());
}

void SourcePanelTest::onlyTheRowUnderTheMouseShowsItsPencil()
{
    QList<VKMSourceDataItemWidget*> nodes;
    for (CKMTitleItem* title : project()->GetTitleList())
        for (IKMSourceItem* item : title->GetSourceList())
            if (item->GetSourceType() == 1)
                nodes << rowOf(item)->itemWidget();
    QVERIFY(nodes.size() >= 2);
    tree()->clearSelection();
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(nodes[0], &enter);
    QVERIFY(!nodes[0]->editButton()->isHidden());
    // The context menu opens over the hovered row: no leave ever comes.
    select({project()->GetTitleAt(0)});
    const QPoint at = tree()->visualItemRect(tree()->topLevelItem(0)).center();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, tree()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree()->viewport(), &menu);
    auto* popup = list()->findChild<QMenu*>("menuSourceData");
    QTRY_VERIFY(popup->isVisible());
    popup->hide();
    QVERIFY(nodes[0]->editButton()->isHidden());
    // Entering another row leaves one pencil only.
    QApplication::sendEvent(nodes[0], &enter);
    QApplication::sendEvent(nodes[1], &enter);
    QVERIFY(nodes[0]->editButton()->isHidden());
    QVERIFY(!nodes[1]->editButton()->isHidden());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(nodes[1], &leave);
    QVERIFY(nodes[1]->editButton()->isHidden());
}

void SourcePanelTest::clearAllTitlesAsksFirst_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Yes clicked") << 0;
}

// Keys on the real question keep the project; only Yes clicked clears it.
void SourcePanelTest::clearAllTitlesAsksFirst()
{
    QFETCH(int, key);
    const int titles = project()->GetTitleCount();
    QVERIFY(titles > 0);
    realBoxes_ = true;
    std::shared_ptr<modalkeys::Seen> seen;
    if (key)
        seen = modalkeys::PressWhenShown(key);
    else
        modalkeys::WhenShown("VRichMessageBox", [](QDialog* box) {
            QTest::mouseClick(static_cast<VRichMessageBox*>(box)->button(QDialogButtonBox::Yes), Qt::LeftButton);
        });
    QTest::mouseClick(list()->findChild<QToolButton*>("btnClearTitles"), Qt::LeftButton);
    realBoxes_ = false;
    if (key) {
        QVERIFY(seen->pressed);
        QVERIFY(!seen->leftOpen);
        QCOMPARE(seen->focused.remove(QLatin1Char('&')), QString("No"));
        QCOMPARE(project()->GetTitleCount(), titles);
        QCOMPARE(tree()->topLevelItemCount(), titles);
    } else {
        QCOMPARE(project()->GetTitleCount(), 0);
        QCOMPARE(tree()->topLevelItemCount(), 0);
        // A selected title again, as the cases after this one expect.
        emit list()->signal_AddTitle(false);
        select({project()->GetTitleAt(0)});
    }
}

// A row's thumbnail shows the source in its own shape: a portrait phone clip
// or a 4:3 photo gets black bars beside it instead of being stretched across
// the wide film frame; a wide clip fills it.
void SourcePanelTest::rowThumbnailsKeepTheSourcesShape()
{
    QString why;
    sourcefixtures::ColourClip portrait;
    portrait.colour = QColor(30, 200, 40);
    portrait.width = 180;
    portrait.height = 320;
    portrait.seconds = 1;
    QVERIFY2(sourcefixtures::MakeColourClip(path("portrait.mp4"), portrait, &why), qPrintable(why));
    sourcefixtures::ColourClip wide = portrait;
    wide.width = 320;
    wide.height = 180;
    QVERIFY2(sourcefixtures::MakeColourClip(path("wide.mp4"), wide, &why), qPrintable(why));
    responder_->files = QStringList{path("portrait.mp4"), path("wide.mp4")};
    reports_.clear();
    const int before = ended_->count();
    const int titles = project()->GetTitleCount();
    list()->findChild<QToolButton*>("btnAddTitle")->click();
    waitForImportEnd(before);
    responder_->files.clear();
    QVERIFY2(reports_.isEmpty(), qPrintable(reports_.join('|')));
    QCOMPARE(project()->GetTitleCount(), titles + 1);
    CKMTitleItem* title = project()->GetTitleAt(titles);
    QCOMPARE(title->GetSourceCount(), 2);

    struct Case {
        int source;
        bool barsAtTheSides;
    };
    for (const Case& c : {Case{0, true}, Case{1, false}}) {
        VKMSourceDataItemWidget* node = rowOf(title->GetSource(c.source))->itemWidget();
        QTRY_VERIFY(node->thumbnailLabel()->isVisible());
        const QImage shot = node->thumbnailLabel()->grab().toImage();
        const int h = shot.height();
        const QRgb centre = shot.pixel(shot.width() / 2, h / 2);
        QVERIFY2(NearColour(centre, portrait.colour), qPrintable(QColor(centre).name()));
        // A 9:16 picture in a 16:9 frame covers its middle third only.
        for (int x : {shot.width() / 10, shot.width() * 9 / 10}) {
            const QColor side(shot.pixel(x, h / 2));
            const bool black = side.red() < 24 && side.green() < 24 && side.blue() < 24;
            QVERIFY2(black == c.barsAtTheSides,
                     qPrintable(QString("source %1, x %2 of %3: %4").arg(c.source).arg(x).arg(shot.width()).arg(side.name())));
        }
    }
}

int main(int argc, char** argv)
{
    QtSingleApplication app(argc, argv, true);
    SourcePanelTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "source_panel_test.moc"
