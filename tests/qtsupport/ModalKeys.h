// Answers the program's next modal box with a key, pressed as a user's
// keyboard presses it: the key goes to the box's window, so whichever
// widget has the focus there receives it. Tests of the questions that
// destroy something use it instead of the seam's answer.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>
#include <QtTest>

namespace modalkeys {

struct Seen {
    QString caption;  // the box's "lblCaption" text
    QString focused;  // text of the focused button when the key went in
    bool pressed = false;
    bool leftOpen = false; // the key answered nothing; the test closed the box
};

// Watches for a modal dialog of `className` (or any QDialog when empty) and
// presses `key` in it once it is shown. A box that the key leaves open is
// rejected after a while, so a fault fails the test instead of hanging it.
inline std::shared_ptr<Seen> PressWhenShown(int key, const char* className = "VRichMessageBox")
{
    auto seen = std::make_shared<Seen>();
    struct Watch {
        QElapsedTimer clock;
        QPointer<QDialog> box;
        bool pressed = false;
    };
    auto watch = std::make_shared<Watch>();
    watch->clock.start();
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto finish = [timer] {
            timer->stop();
            timer->deleteLater();
        };
        if (!watch->pressed) {
            if (watch->clock.elapsed() > 60000)
                return finish();
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!modal || (className[0] && !modal->inherits(className)) || !modal->isVisible() ||
                !modal->windowHandle() || !modal->windowHandle()->isExposed())
                return;
            watch->box = modal;
            watch->pressed = true;
            if (auto* caption = modal->findChild<QLabel*>("lblCaption"))
                seen->caption = caption->text();
            if (auto* button = qobject_cast<QPushButton*>(modal->focusWidget()))
                seen->focused = button->text();
            seen->pressed = true;
            watch->clock.restart();
            QTest::keyClick(modal->windowHandle(), Qt::Key(key));
            return;
        }
        if (watch->box && watch->box->isVisible() && watch->clock.elapsed() > 1500) {
            seen->leftOpen = true;
            watch->box->reject();
        }
        if (!watch->box || !watch->box->isVisible())
            finish();
    });
    timer->start(20);
    return seen;
}

// Runs `step` on the next shown modal dialog of `className`, once.
inline void WhenShown(const char* className, std::function<void(QDialog*)> step)
{
    auto* timer = new QTimer;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        const bool found = modal && modal->inherits(className) && modal->isVisible() && modal->windowHandle() &&
                           modal->windowHandle()->isExposed();
        if (!found && clock.elapsed() < 60000)
            return;
        timer->stop();
        timer->deleteLater();
        if (found)
            step(modal);
    });
    timer->start(20);
}

} // namespace modalkeys
