// The floating font panel of the menu canvas: family, size, colour, bold,
// italic, underline, strikeout, "Default" and "Apply to all" for the
// selected text. It holds no text; the canvas loads it and listens.
#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>

class QFrame;
class QFontComboBox;
class QComboBox;
class ColorListEditor;
class QToolButton;
class QPushButton;

class VKMFontDlg : public QDialog {
    Q_OBJECT
public:
    explicit VKMFontDlg(QWidget* parent = nullptr);
    ~VKMFontDlg() override;

    // The point sizes offered before any font adds its own.
    static const QList<int>& PointSizes();

    QFrame* fontFrame = nullptr;
    QFontComboBox* fontComboBox = nullptr;
    QComboBox* cbxSize = nullptr;
    ColorListEditor* cbxColor = nullptr;
    QToolButton* btnBold = nullptr;
    QToolButton* btnItalic = nullptr;
    QToolButton* btnUnderline = nullptr;
    QToolButton* btnStrikeout = nullptr;
    QPushButton* btnDefault = nullptr;
    QPushButton* btnApply = nullptr;

signals:
    void signal_font_changed(QString family);
    void signal_bold_changed(bool on);
    void signal_Italic_changed(bool on);
    void signal_Underline_changed(bool on);
    void signal_Strikeout_changed(bool on);
    void signal_FontSizeChanged(int size);
    void signal_TextColorChanged(QColor colour);
    void signal_resetDefaultFont();
    void signal_applyFontToAll();

public slots:
    void setCurrentFont(const QFont& font);
    void setColor(const QColor& colour);
    void on_cbxSize_currentIndexChanged(int index);
    void on_cbxColor_currentIndexChanged(int index);
    void on_fontComboBox_currentFontChanged(const QFont& font);

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void SetupUi();
    void RetranslateUi();

    bool dragging_ = false;
    int pressX_ = 0;
    int pressY_ = 0;
};
