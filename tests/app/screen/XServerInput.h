// Mouse and keyboard input sent through the X server (the XTest
// extension), as a physical mouse and keyboard send it: the server picks
// the window under the pointer, or the focused one, exactly as it does for
// a user. Qt's own test input skips that step, so it cannot see a window
// that covers a control.
#pragma once

#include <QPoint>
#include <QtGlobal>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

class XServerInput {
public:
    XServerInput();
    ~XServerInput();
    // False (with the reason) when the display cannot be opened or has no
    // XTest extension.
    bool Open(QString* why);

    // Waits until the server shows `widget`'s window at the point (`local`
    // in the widget, its centre by default), then moves the pointer there
    // and clicks the left button. False when the window never came up there.
    bool Click(QWidget* widget, QPoint local = QPoint(-1, -1));
    // Waits as Click does, presses the left button at `from` in the widget,
    // moves the pointer to `to` in a few steps and releases it there.
    bool Drag(QWidget* widget, QPoint from, QPoint to);
    // One key pressed and released (an X keysym, e.g. XK_Return).
    void Key(unsigned long keysym);
    // Digits and letters, one key each.
    void Type(const QString& text);

    // The chain of windows the server has at a global point, top-level
    // first, as "0x1a00005 874x585+0+0": the last one takes a click there.
    QString WindowsAt(QPoint global) const;
    // The deepest window there (the one a click goes to).
    unsigned long WindowAt(QPoint global) const;

    // Asks the shown top-level windows of another process (by its
    // _NET_WM_PID) to close, as a window manager's close button does
    // (WM_DELETE_WINDOW); its splash is left alone. False when the process
    // shows no other window.
    bool CloseWindowsOf(qint64 pid);

private:
    bool Reach(QWidget* widget, QPoint local, QPoint* global);
    void Sync();
    struct _XDisplay* display_ = nullptr;
};

// Runs `step` once on the first shown, exposed top-level widget of the
// class (a modal dialog runs its own loop, so its test runs from there).
// When the step leaves the window open, it is closed for the step (a
// QDialog is rejected). `done` turns true after the step.
std::shared_ptr<bool> WhenWindowUp(const char* className, std::function<void(QWidget*)> step,
                                   int timeoutMs = 60000);
