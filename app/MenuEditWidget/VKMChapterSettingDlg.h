// The "Create Chapter" dialog: divides the project's titles into chapters,
// by hand at the shown frame or by file, length or number, with a
// thumbnail per chapter. It edits working copies of the titles and hands
// the chapter lists over only on OK, once per title opened.
#pragma once

#include <functional>

#include "VBaseDialog.h"
#include "ckmchapteritem.h"

#include <QSize>

#include <memory>
#include <vector>

class CKMChapterItemDelegate;
class CKMEditProcessors;
class CKMProjectData;
class CKMTitleItem;
class IAVManager;
class QButtonGroup;
class QDialogButtonBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimeEdit;
class QTimer;
class QToolButton;
class VChapterDivideSlider;
class VKMFramePlayer;

class VKMChapterSettingDlg : public VBaseDialog {
    Q_OBJECT
    Q_PROPERTY(int chapterNameFontSize READ chapterNameFontSize WRITE setChapterNameFontSize)
    Q_PROPERTY(int thumbBorderSpacing READ thumbBorderSpacing WRITE setThumbBorderSpacing)
public:
    VKMChapterSettingDlg(IAVManager* manager, QWidget* parent = nullptr);
    ~VKMChapterSettingDlg() override;

    void SetProjectData(CKMProjectData* project) { project_ = project; }
    // Opens a project title (never null) in the dialog.
    Q_INVOKABLE void SetCurrentTitle(CKMTitleItem* title);

    int chapterNameFontSize() const { return chapterNameFontSize_; }
    void setChapterNameFontSize(int size);
    int thumbBorderSpacing() const { return thumbBorderSpacing_; }
    void setThumbBorderSpacing(int spacing);

    CKMTitleItem* GetCurrentTitle() const { return current_; }
    VKMFramePlayer* GetFramePlayer() const { return player_; }

signals:
    void signal_setTitleChapters(CKMTitleItem* title, CKMChapterItemList_t chapters);

public slots:
    // Runs through the dialog seam, so tests answer the structure tree's run.
    int exec() override;
    void done(int result) override;
    void accept() override;

private slots:
    void on_rbtnInsertbyFile_toggled(bool checked);
    void on_rbtnInsertByDuration_toggled(bool checked);
    void on_rbtnInsertEvenly_toggled(bool checked);
    void on_btnInsertbyFile_clicked();
    void on_btnInsertByDuration_clicked();
    void on_btnInsertEvenly_clicked();
    void on_btnPlay_clicked(bool checked);
    void on_btnPlay_toggled(bool checked);
    void on_btnStop_clicked();
    void on_btnNextFrame_clicked();
    void on_btnInsert_clicked();
    void on_sldPlayer_valueChanged(int value);
    void on_sldPlayer_sliderMoved(int value);
    void slot_timer_trigger();
    void on_btnPreTitle_clicked();
    void on_btnNextTitle_clicked();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void BuildForm();
    void PreparePreview();
    void Retranslate();
    void RefreshChapterList();
    void RefreshMarkers();
    void RefreshTitleSwitch();
    int CurrentTitleIndex(std::vector<CKMTitleItem*>& titles);
    // Asks "Will remove all existing chapters markers,continue?".
    bool ConfirmDivision();
    void ShowRefusal(const QString& text);
    // Divides the title and gives every new chapter its picture; when a
    // picture cannot be made the title keeps the chapters it had.
    void DivideTitle(const std::function<void()>& divide);
    // Empty on success, else what went wrong; nothing is changed then.
    QString MakeThumbnails();
    // The title's pictures at the given times as the disc shows it (composed
    // at the disc's shape, bars where the title gets them), each in a new
    // temporary PNG. Empty on success, else what went wrong; no file is
    // left then.
    QString GrabDiscPictures(const std::vector<int32_t>& timesMs, std::vector<QString>* made);
    QSize ThumbnailSize() const;
    double TitleSeconds() const;

    CKMTitleItem* current_ = nullptr;
    CKMProjectData* project_ = nullptr;
    std::vector<CKMTitleItem*> copies_;
    CKMChapterItemDelegate* delegate_ = nullptr;
    VKMFramePlayer* player_ = nullptr;
    QTimer* timer_ = nullptr;
    int chapterNameFontSize_ = 16;
    int thumbBorderSpacing_ = 8;
    IAVManager* manager_;
    std::unique_ptr<CKMEditProcessors> processors_;

    QLabel* lblTitleName_ = nullptr;
    VChapterDivideSlider* sldPlayer_ = nullptr;
    QToolButton* btnPlay_ = nullptr;
    QToolButton* btnStop_ = nullptr;
    QToolButton* btnNextFrame_ = nullptr;
    QLabel* lblPlayTime_ = nullptr;
    QPushButton* btnInsert_ = nullptr;
    QListWidget* lstChapters_ = nullptr;
    QLabel* lblAutoInsert_ = nullptr;
    QRadioButton* rbtnInsertbyFile_ = nullptr;
    QToolButton* btnInsertbyFile_ = nullptr;
    QRadioButton* rbtnInsertByDuration_ = nullptr;
    QTimeEdit* tEdtDuration_ = nullptr;
    QToolButton* btnInsertByDuration_ = nullptr;
    QRadioButton* rbtnInsertEvenly_ = nullptr;
    QSpinBox* spbChapterCount_ = nullptr;
    QToolButton* btnInsertEvenly_ = nullptr;
    QButtonGroup* btnAutoInsert_ = nullptr;
    QToolButton* btnPreTitle_ = nullptr;
    QLabel* lblSwitch_ = nullptr;
    QToolButton* btnNextTitle_ = nullptr;
    QDialogButtonBox* btnBox_ = nullptr;
};
