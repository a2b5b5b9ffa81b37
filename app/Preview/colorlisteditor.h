// ColorListEditor: a colour picker shaped as a combo box: seventeen named
// colours with swatches, custom colours added on demand, and "More ..." last,
// which opens the colour dialog.
#pragma once

#include <QColor>
#include <QComboBox>

class ColorListEditor : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor USER true)
public:
    explicit ColorListEditor(QWidget* parent = nullptr);

    // The colour of the current entry; invalid on "More ..." or none.
    QColor color() const;
    // Selects the entry of the colour, adding a custom one when none holds it.
    void setColor(const QColor& color);
    int GetCustomCount() const { return customCount_; }

public slots:
    void on_currentIndexChanged(int index);

protected:
    void changeEvent(QEvent* e) override;

private:
    void PopulateList();
    int AddCustomEntry(const QColor& color);
    int FindColor(const QColor& color) const;

    int customCount_ = 0;
    QColor currentColor_;
};
