// A message box on the simple frameless dialog, with an icon from the skin
// and, for type 4, an "Open Output" button. When it is shown it takes the
// size its text needs (VBoxFit).
#pragma once

#include "XwDialog.h"

class XwMessageBox : public XwDialog {
    Q_OBJECT
public:
    enum IconType { Information = 0, Question = 1, Warning = 2, Critical = 3, OpenOutput = 4 };

    XwMessageBox(QWidget* parent, int iconType, const QString& text);
    void setIconType(int type);
    QLabel* textLabel() const { return textLabel_; }

signals:
    void openPath();

public slots:
    void on_reset() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    static constexpr int kLeastWidth = 318; // the form's width

    QLabel* iconLabel_;
    QLabel* textLabel_;
};
