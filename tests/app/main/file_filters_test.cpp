// Every filter the program's file dialogs use, read by Qt's own file dialog
// over a folder holding one sample file of each type the filter names: the
// dialog lists every one of them and nothing else.
#include "RecordingResponder.h"
#include "VKMBurnSettingDlg.h"
#include "VKMOutputCompleteDlg.h"
#include "cappsetting.h"

#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The filter a dialog asks with when `open` runs.
QString AskedFilter(const std::function<void()>& open)
{
    RecordingResponder responder;
    open();
    return responder.filters.value(0);
}

// The file types an entry names, as a person reads them: each "*.ext".
QStringList NamedSuffixes(const QString& entry)
{
    QStringList suffixes;
    QRegularExpressionMatchIterator it = QRegularExpression("\\*\\.([A-Za-z0-9*][A-Za-z0-9.\\-]*)").globalMatch(entry);
    while (it.hasNext()) {
        QString suffix = it.next().captured(1);
        while (suffix.endsWith('.'))
            suffix.chop(1);
        suffixes << (suffix == "*" ? QString("xyz") : suffix);
    }
    suffixes.removeDuplicates();
    return suffixes;
}
} // namespace

class FileFiltersTest : public QObject {
    Q_OBJECT
private slots:
    void everyEntryListsEveryTypeItNames_data();
    void everyEntryListsEveryTypeItNames();
};

void FileFiltersTest::everyEntryListsEveryTypeItNames_data()
{
    QTest::addColumn<QString>("entry");
    VKMBurnSettingDlg burn;
    VKMOutputCompleteDlg complete;
    const QList<QPair<QString, QString>> filters = {
        {"video", CAppSetting::getVideoFileFilter()},
        {"audio", CAppSetting::getAudioFileFilter()},
        {"image", CAppSetting::getImageFileFilter()},
        {"ISO", AskedFilter([&] { burn.findChild<QPushButton*>("btnBrowseISO")->click(); })},
        {"project", AskedFilter([&] { complete.on_btnLoadProject_clicked(); })},
    };
    for (const auto& filter : filters) {
        QVERIFY2(!filter.second.isEmpty(), qPrintable(filter.first));
        for (const QString& entry : filter.second.split(";;"))
            QTest::addRow("%s: %s", qPrintable(filter.first), qPrintable(entry.trimmed().left(40))) << entry;
    }
}

void FileFiltersTest::everyEntryListsEveryTypeItNames()
{
    QFETCH(QString, entry);
    const QStringList suffixes = NamedSuffixes(entry);
    QVERIFY(!suffixes.isEmpty());
    QTemporaryDir folder;
    QSet<QString> expected;
    for (const QString& suffix : suffixes) {
        const QString name = "sample." + suffix;
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        expected << name;
    }
    const bool anyFile = suffixes.contains("xyz");
    if (!anyFile) {
        QFile stranger(folder.filePath("stranger.unnamed"));
        QVERIFY(stranger.open(QIODevice::WriteOnly));
    }

    QFileDialog dialog(nullptr, "Open", folder.path(), entry);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* view = dialog.findChild<QListView*>("listView");
    QVERIFY(view);
    auto listed = [view] {
        QSet<QString> names;
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row)
            names << view->model()->index(row, 0, root).data().toString();
        return names;
    };
    // The listing comes from a thread: wait for it, then let it settle.
    QTRY_VERIFY_WITH_TIMEOUT(!listed().isEmpty(), 20000);
    QTest::qWait(200);
    const QSet<QString> shown = listed();
    QSet<QString> missing = expected;
    missing.subtract(shown);
    QVERIFY2(missing.isEmpty(), qPrintable("not listed: " + QStringList(missing.values()).join(' ')));
    if (!anyFile)
        QVERIFY(!shown.contains("stranger.unnamed"));
}

QTEST_MAIN(FileFiltersTest)
#include "file_filters_test.moc"
