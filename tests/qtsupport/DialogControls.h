// The named controls of a dialog under Qt Test: a child by its object name,
// a click on an enabled button, the OK button.
#pragma once

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>

namespace dialogcontrols {

// The test stops without the child.
template <typename T>
T* Child(QWidget* dialog, const char* name)
{
    T* child = dialog->findChild<T*>(QString::fromLatin1(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

inline void Click(QWidget* dialog, const char* name)
{
    QAbstractButton* button = Child<QAbstractButton>(dialog, name);
    QVERIFY2(button->isEnabled(), name);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(4, button->height() / 2));
}

inline QPushButton* OkButton(QWidget* dialog)
{
    return Child<QDialogButtonBox>(dialog, "btnBox")->button(QDialogButtonBox::Ok);
}

} // namespace dialogcontrols
