// The skinned message box: a standard icon, a caption, an optional rich
// text with links, an optional "Do not show this message again." box and a
// row of standard buttons; it plays a chime by kind when it runs. When it
// is shown it takes the size its texts need (VBoxFit): `MsgBoxWidth` and
// `MsgBoxHeight` are the least it takes.
#pragma once

#include "VBaseDialog.h"

#include <QDialogButtonBox>
#include <QList>
#include <QUrl>

class QAbstractButton;
class QCheckBox;
class QFrame;
class QLabel;
class QScrollArea;
class QTextBrowser;

class VRichMessageBox : public VBaseDialog {
    Q_OBJECT
    Q_PROPERTY(int MsgBoxWidth READ msgBoxWidth WRITE setMsgBoxWidth)
    Q_PROPERTY(int MsgBoxHeight READ msgBoxHeight WRITE setMsgBoxHeight)
    Q_PROPERTY(int btnBoxMinHeight READ btnBoxMinHeight WRITE setBtnBoxMinHeight)
public:
    enum IconKind { NoIcon = 0, Information = 1, Warning = 2, Critical = 3, Question = 4 };
    enum VisiblePart { Caption = 1, RichText = 2, Option = 4 };

    VRichMessageBox(QWidget* parent, QDialogButtonBox::StandardButtons buttons, int iconKind, int visibleParts);
    ~VRichMessageBox() override;

    void setIcon(int kind);
    int iconKind() const { return iconKind_; }
    void setVisibleParts(int mask);
    void setText(const QString& text);
    void setRichText(const QString& html);
    void setDefaultButton(QDialogButtonBox::StandardButton button);
    void setStandardButtons(QDialogButtonBox::StandardButtons buttons);
    int msgBoxWidth() const { return msgBoxWidth_; }
    void setMsgBoxWidth(int width);
    int msgBoxHeight() const { return msgBoxHeight_; }
    void setMsgBoxHeight(int height);
    int btnBoxMinHeight() const;
    void setBtnBoxMinHeight(int height);

    QDialogButtonBox::StandardButton clickedButton() const { return clicked_; }
    QCheckBox* optionBox() const { return cbxOption_; }
    QDialogButtonBox* buttonBox() const { return buttonBox_; }
    QPushButton* button(QDialogButtonBox::StandardButton which) const { return buttonBox_->button(which); }
    // The sound file of an icon kind, or empty for none.
    static QString soundOf(int kind);

    // Over `parent` when one is given, else in the middle of the screen.
    static void information(const QString& text, QDialogButtonBox::StandardButton button, int visibleParts,
                            QWidget* parent = nullptr);
    // Asked over the window of `parent` when one is given, else in the
    // middle of the screen.
    static bool questionWithOption(bool& answer, bool& showAgain, const QString& text,
                                   QDialogButtonBox::StandardButtons buttons,
                                   QDialogButtonBox::StandardButton defaultButton, int iconKind,
                                   QDialogButtonBox::StandardButton linkedButton, QWidget* parent = nullptr);

public slots:
    int exec() override;
    void slot_BoxButton_clicked(QAbstractButton* button);
    void on_cbxOption_stateChanged(int state);
    void on_edtRich_anchorClicked(const QUrl& url);

protected:
    void showEvent(QShowEvent* e) override;

private:
    int runModal();
    // Centres the box on `window`, inside it where it fits.
    void keepOver(const QWidget* window);

    int iconKind_ = NoIcon;
    int msgBoxWidth_ = 350;
    int msgBoxHeight_ = 135;
    QDialogButtonBox::StandardButton clicked_ = QDialogButtonBox::NoButton;
    QList<QAbstractButton*> optionLinked_;
    QLabel* lblIcon_;
    QLabel* lblCaption_;
    QScrollArea* captionArea_;
    QTextBrowser* edtRich_;
    QCheckBox* cbxOption_;
    QFrame* frmButtons_;
    QDialogButtonBox* buttonBox_;
};
