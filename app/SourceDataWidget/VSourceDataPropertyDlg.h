// What the project knows about one row of the source list, and for a video
// the choice of its output video and audio streams, made on a copy.
#pragma once

#include "VBaseDialog.h"

#include <QList>
#include <QString>

class IKMSourceItem;
class QButtonGroup;
class QDialogButtonBox;
class QFrame;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollArea;
class QSplitter;
class QTextEdit;
class QToolButton;
class QVBoxLayout;

// The clone made by setSourceItem holds any stream choice; the getters expose it, the summary text
// and the current buttons.
class VSourceDataPropertyDlg : public VBaseDialog {
    Q_OBJECT
public:
    explicit VSourceDataPropertyDlg(QWidget* parent = nullptr);
    ~VSourceDataPropertyDlg() override;

    // Only a clone is kept and changed; the item passed in is just cloned.
    void setSourceItem(IKMSourceItem* item);
    // The copy, still owned by the dialog.
    IKMSourceItem* sourceItemCopy() const { return copy_; }
    QString summaryText() const { return summary_; }
    // Returned by value; each setSourceItem on a video deletes and rebuilds the buttons, so
    // pointers from an earlier call go stale.
    QList<QRadioButton*> videoButtons() const { return videoButtons_; }
    QList<QRadioButton*> audioButtons() const { return audioButtons_; }

public slots:
    int exec() override;
    void on_btnVideoHelp_clicked();
    void on_btnAudioHelp_clicked();
    void slot_VideoStreamBtns_toggled(bool checked);
    void slot_AudioStreamBtns_toggled(bool checked);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void buildForm();
    void retranslate();
    void fillSummary();
    void buildStreamButtons(int kind);
    void showStreamInfo(int kind, int index);
    void streamToggled(int kind);

    // Owned by the dialog and released with Destroy.
    IKMSourceItem* copy_ = nullptr;
    QString summary_;
    QVBoxLayout* videoLayout_ = nullptr;
    QVBoxLayout* audioLayout_ = nullptr;
    QList<QRadioButton*> videoButtons_;
    QList<QRadioButton*> audioButtons_;
    // Exclusive groups parented to the dialog, one per kind.
    QButtonGroup* videoGroup_ = nullptr;
    QButtonGroup* audioGroup_ = nullptr;

    QFrame* frameInfo_ = nullptr;
    QLabel* lblInfo_ = nullptr;
    QTextEdit* edtInfo_ = nullptr;
    QFrame* frameVideoStream_ = nullptr;
    QLabel* lblVideoStream_ = nullptr;
    QLineEdit* edtCurVideoStream_ = nullptr;
    QToolButton* btnVideoHelp_ = nullptr;
    QWidget* wVideoButtonsWidget_ = nullptr;
    QTextEdit* edtVideoStream_ = nullptr;
    QFrame* frameAudioStream_ = nullptr;
    QLabel* lblAudioStream_ = nullptr;
    QLineEdit* edtCurAudioStream_ = nullptr;
    QToolButton* btnAudioHelp_ = nullptr;
    // The audio side's button container, named as it stands.
    QWidget* wAuidoButtonsWidget_ = nullptr;
    QTextEdit* edtAudioStream_ = nullptr;
    QDialogButtonBox* btnBox_ = nullptr;
};
