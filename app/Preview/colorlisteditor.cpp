/*
 * Fills a combo box with seventeen named colours, then a "More ..." entry that stays last. Each
 * colour entry keeps its QColor as user data and shows a 16x16 swatch. setColor and the dialog
 * path both look a colour up by exact match on that data. When nothing matches, they insert a
 * custom entry just before "More ...". The index handler remembers the last real colour in
 * currentColor_, so a cancelled dialog can go back to it.
 */
#include "colorlisteditor.h"

#include "CUiSeam.h"

#include <QColorDialog>
#include <QEvent>
#include <QPainter>
#include <QPixmap>

namespace {

QIcon Swatch(const QColor& color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.fillRect(QRect(0, 0, 16, 16), color);
    return QIcon(pixmap);
}

struct NamedColor {
    const char* text;
    Qt::GlobalColor color;
};

const NamedColor kColors[] = {
    {"White", Qt::white},         {"Black", Qt::black},           {"Red", Qt::red},
    {"Dark red", Qt::darkRed},    {"Green", Qt::green},           {"Dark green", Qt::darkGreen},
    {"Blue", Qt::blue},           {"Dark blue", Qt::darkBlue},    {"Cyan", Qt::cyan},
    {"Dark cyan", Qt::darkCyan},  {"Magenta", Qt::magenta},       {"Dark magenta", Qt::darkMagenta},
    {"Yellow", Qt::yellow},       {"Dark yellow", Qt::darkYellow}, {"Gray", Qt::gray},
    {"Dark gray", Qt::darkGray},  {"Light gray", Qt::lightGray},
};

} // namespace

ColorListEditor::ColorListEditor(QWidget* parent) : QComboBox(parent)
{
    PopulateList();
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ColorListEditor::on_currentIndexChanged);
    customCount_ = 0;
}

void ColorListEditor::PopulateList()
{
    for (const NamedColor& entry : kColors) {
        const QColor color(entry.color);
        insertItem(count(), Swatch(color), QString::fromLatin1(entry.text), color);
    }
    addItem(QIcon(), tr("More ..."));
}

QColor ColorListEditor::color() const
{
    const int index = currentIndex();
    if (index < 0)
        return QColor();
    return qvariant_cast<QColor>(itemData(index, Qt::UserRole));
}

int ColorListEditor::FindColor(const QColor& color) const
{
    return findData(color, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

int ColorListEditor::AddCustomEntry(const QColor& color)
{
    ++customCount_;
    const QString text = tr("Custom color") + QString::number(customCount_);
    // Inserting at count()-1 puts the new entry before "More ...", which moves down one, so the
    // new entry ends up at count()-2. For example, 17 colours plus "More ..." is 18 entries;
    // inserting at 17 gives 19 entries, with the custom colour at 19-2 = 17.
    insertItem(count() - 1, Swatch(color), text, color);
    return count() - 2;
}

void ColorListEditor::setColor(const QColor& c)
{
    int index = FindColor(c);
    if (index < 0)
        index = AddCustomEntry(c);
    setCurrentIndex(index);
}

void ColorListEditor::on_currentIndexChanged(int index)
{
    // Any entry but the last just records its colour; the last one is "More ..." and opens the
    // dialog instead.
    if (index != count() - 1) {
        currentColor_ = color();
        return;
    }
    QColorDialog dialog(QColor(Qt::green), this);
    dialog.setModal(true);
    const int answer = CUiSeam::execDialog(&dialog, [&dialog] { return dialog.QDialog::exec(); });
    const QColor chosen = answer == QDialog::Accepted ? dialog.currentColor() : QColor();
    // The selection made next must not come back here.
    disconnect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
               &ColorListEditor::on_currentIndexChanged);
    if (chosen.isValid()) {
        int i = FindColor(chosen);
        if (i < 0)
            i = AddCustomEntry(chosen);
        setCurrentIndex(i);
        currentColor_ = color();
    } else {
        // A cancelled dialog reselects the entry of the colour last recorded, so the combo never
        // rests on "More ...".
        setCurrentIndex(FindColor(currentColor_));
    }
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ColorListEditor::on_currentIndexChanged);
}

void ColorListEditor::changeEvent(QEvent* e)
{
    QComboBox::changeEvent(e);
    // The count() check skips the update before the list is filled. Only the last entry is
    // translated again; colour names are Latin-1 literals, and custom names keep the text they
    // were made with.
    if (e->type() == QEvent::LanguageChange && count() > 0)
        setItemText(count() - 1, tr("More ..."));
}
