// The widget drawn in one row of the source tree: the thumbnail on its
// background picture, the editable name, the duration, the picture count
// of a slideshow and the row's buttons.
#pragma once

#include <QDateTime>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;

class VKMSourceDataItemWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QPixmap titleNodeThumbBG READ titleNodeThumbBG WRITE setTitleNodeThumbBG)
    Q_PROPERTY(QPixmap videoNodeThumbBG READ videoNodeThumbBG WRITE setVideoNodeThumbBG)
    Q_PROPERTY(QPixmap picgroupNodeThumbBG READ picgroupNodeThumbBG WRITE setPicgroupNodeThumbBG)
    Q_PROPERTY(int thumbnailPosX READ thumbnailPosX WRITE setThumbnailPosX)
    Q_PROPERTY(int thumbnailPosY READ thumbnailPosY WRITE setThumbnailPosY)
public:
    explicit VKMSourceDataItemWidget(QWidget* parent = nullptr);

    QPixmap titleNodeThumbBG() const { return bg_[0]; }
    void setTitleNodeThumbBG(const QPixmap& pixmap) { setBackground(0, pixmap); }
    QPixmap videoNodeThumbBG() const { return bg_[1]; }
    void setVideoNodeThumbBG(const QPixmap& pixmap) { setBackground(1, pixmap); }
    QPixmap picgroupNodeThumbBG() const { return bg_[2]; }
    void setPicgroupNodeThumbBG(const QPixmap& pixmap) { setBackground(2, pixmap); }
    int thumbnailPosX() const { return thumbX_; }
    void setThumbnailPosX(int x);
    int thumbnailPosY() const { return thumbY_; }
    void setThumbnailPosY(int y);

    void setNodeType(int type);
    int nodeType() const { return nodeType_; }
    void setName(const QString& name);
    void setDuration(const QString& text);
    void setPicCount(int count);
    void setThumbnail(const QString& path);
    // Marks a row whose file is gone (`missing`) or no longer opens: the
    // word in place of its duration, a band on its picture, and the files
    // in its tooltip. Empty files: the row is as usual.
    void setUnreadable(const QStringList& files, bool missing);
    QString unreadableMark() const { return mark_; }
    void setSelected(bool selected);
    void setExpanded(bool expanded);
    void focusNameEdit();
    // Hides the Edit button of the row under the mouse, as a menu or dialog
    // opening over it takes the mouse away without a leave.
    static void clearHover();

    // How many times a thumbnail file was read, for the refresh benchmark
    // and tests (an unchanged file is not decoded again).
    static int thumbnailLoads();

    QLineEdit* nameEdit() const { return edtName_; }
    QLabel* thumbnailLabel() const { return lblThumbnail_; }
    QLabel* durationLabel() const { return lblDuration_; }
    QLabel* picCountLabel() const { return lblPicCount_; }
    QToolButton* expandButton() const { return btnExpand_; }
    QToolButton* importButton() const { return btnImport_; }
    QToolButton* editButton() const { return btnEdit_; }

signals:
    void signal_btnExpand_clicked(bool checked);
    void signal_btnImport_clicked();
    void signal_btnEdit_clicked();
    void signal_aboutToChangeName(QString sNewName);

public slots:
    void on_edtName_editingFinished();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void setBackground(int type, const QPixmap& pixmap);
    void showThumbnail();
    void fitNameWidth();
    void retranslate();
    void showEditButton(bool show);
    void setHovered(bool hovered);

    int nodeType_ = -1;
    QString name_;
    QPixmap bg_[3];
    QPixmap thumbnail_;
    QString thumbnailPath_;
    QDateTime thumbnailTime_;
    qint64 thumbnailSize_ = -1;
    int thumbX_ = 0;
    int thumbY_ = 0;
    bool selected_ = false;
    bool hovered_ = false;
    int picCount_ = 0;
    QString mark_;
    QString duration_;

    QToolButton* btnExpand_;
    QLabel* lblThumbnailBG_;
    QLabel* lblThumbnail_;
    QLineEdit* edtName_;
    QLabel* lblPicCount_;
    QFrame* frmUnderBG_;
    QLabel* lblDuration_;
    QToolButton* btnImport_;
    QToolButton* btnEdit_;
};
