// A frameless, translucent, application-modal box with an animation and a
// notice, shown while a worker thread runs. Escape does not close it.
#pragma once

#include <QDialog>
#include <QPixmap>

class QLabel;
class QMovie;

class VWaitingBlockDlg : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QPixmap bgImage READ bgImage WRITE setBgImage)
    Q_PROPERTY(QString progressMovie READ progressMovie WRITE setProgressMovie)
public:
    VWaitingBlockDlg(QWidget* parent, const QString& notice);
    ~VWaitingBlockDlg() override;

    QPixmap bgImage() const { return bg_; }
    void setBgImage(const QPixmap& pixmap);
    QString progressMovie() const { return movieFile_; }
    void setProgressMovie(const QString& file);
    QMovie* movie() const { return movie_; }
    QLabel* noticeLabel() const { return lblNotice_; }

public slots:
    void reject() override;

private:
    QLabel* lblBG_;
    QLabel* lblProgress_;
    QLabel* lblNotice_;
    QMovie* movie_;
    QPixmap bg_;
    QString movieFile_;
};
