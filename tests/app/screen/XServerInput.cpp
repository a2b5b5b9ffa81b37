/*
 * Sends mouse and keyboard input through the XTest extension on its own X connection, and reads
 * the server's window tree at a point. Open sets display_, which every other method uses, so Open
 * comes first; the destructor closes the connection. Click and Drag first call Reach, which waits
 * until Qt shows the widget and the server reports the widget's top-level window as the root's
 * child under the target point. Only then do they inject events, and Sync flushes each batch to
 * the server. WhenWindowUp polls Qt's top-level widgets from a timer, so a step can run inside a
 * modal dialog's own event loop.
 */
#include "XServerInput.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

XServerInput::XServerInput() = default;

XServerInput::~XServerInput()
{
    // display_ stays null when Open was never called or XOpenDisplay failed, so the connection is
    // closed only when it exists.
    if (display_)
        XCloseDisplay(display_);
}

bool XServerInput::Open(QString* why)
{
    // A null name makes Xlib use the DISPLAY environment variable, which is why the failure
    // message quotes it.
    display_ = XOpenDisplay(nullptr);
    if (!display_) {
        *why = "no X display at \"" + qEnvironmentVariable("DISPLAY") + "\"";
        return false;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    // On this failure the display stays open; the destructor closes it.
    if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
        *why = "the X server has no XTest extension";
        return false;
    }
    return true;
}

// With False, XSync waits until the server has processed every request sent so far, and keeps
// queued events rather than discarding them.
void XServerInput::Sync() { XSync(display_, False); }

bool XServerInput::CloseWindowsOf(qint64 pid)
{
    const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
    const Atom protocols = XInternAtom(display_, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    const Atom windowType = XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False);
    const Atom splashType = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_SPLASH", False);
    // The splash is up while the main window is built (for long on a loaded
    // machine); closing it would leave the main window to come up unasked.
    const auto isSplash = [&](Window window) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, rest = 0;
        unsigned char* data = nullptr;
        bool splash = false;
        // Reads up to 16 items of the window-type list; Xlib returns format-32 data as an array of
        // unsigned long, hence the cast below.
        if (XGetWindowProperty(display_, window, windowType, 0, 16, False, XA_ATOM, &type, &format, &items, &rest,
                               &data) == Success &&
            data && format == 32) {
            const auto* types = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long t = 0; t < items; ++t)
                splash = splash || types[t] == splashType;
        }
        if (data)
            XFree(data);
        return splash;
    };
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // Only the root's direct children are examined; windows nested deeper are never asked to
    // close.
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count))
        return false;
    bool asked = false;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable ||
            isSplash(children[i]))
            continue;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, rest = 0;
        unsigned char* data = nullptr;
        // Matches only when the property is exactly one 32-bit cardinal equal to pid.
        if (XGetWindowProperty(display_, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                               &rest, &data) == Success &&
            data && items == 1 && format == 32 && static_cast<qint64>(*reinterpret_cast<unsigned long*>(data)) == pid) {
            // An ICCCM WM_DELETE_WINDOW message; with an empty event mask, XSendEvent delivers it
            // to the client that created the window.
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = children[i];
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(deleteWindow);
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(display_, children[i], False, NoEventMask, &event);
            asked = true;
        }
        if (data)
            XFree(data);
    }
    if (children)
        XFree(children);
    Sync();
    return asked;
}

// Descends from the root: each XTranslateCoordinates call names the child of `at` that contains
// the point, and the loop stops when there is none, leaving the deepest window. The source is
// always the root, so the point stays in global coordinates.
unsigned long XServerInput::WindowAt(QPoint global) const
{
    Window root = DefaultRootWindow(display_), at = root, child = 0;
    for (;;) {
        int cx = 0, cy = 0;
        if (!XTranslateCoordinates(display_, root, at, global.x(), global.y(), &cx, &cy, &child) || !child)
            return at;
        at = child;
    }
}

QString XServerInput::WindowsAt(QPoint global) const
{
    QStringList chain;
    Window root = DefaultRootWindow(display_), at = root, child = 0;
    for (;;) {
        int cx = 0, cy = 0;
        if (!XTranslateCoordinates(display_, root, at, global.x(), global.y(), &cx, &cy, &child) || !child)
            break;
        at = child;
        XWindowAttributes a{};
        // The result is not checked; on failure the zeroed struct prints as 0x0+0+0. x and y are
        // relative to the parent.
        XGetWindowAttributes(display_, at, &a);
        chain << QString("0x%1 %2x%3+%4+%5").arg(at, 0, 16).arg(a.width).arg(a.height).arg(a.x).arg(a.y);
    }
    return chain.join(" > ");
}

bool XServerInput::Reach(QWidget* widget, QPoint local, QPoint* global)
{
    // A null widget, or one not visible within 10 s, fails at once.
    if (!widget || !QTest::qWaitFor([widget] { return widget->isVisible(); }, 10000))
        return false;
    QWidget* top = widget->window();
    if (!QTest::qWaitForWindowExposed(top))
        return false;
    // Only x is tested, so QPoint(-1, 5) also means the centre.
    if (local.x() < 0)
        local = widget->rect().center();
    *global = widget->mapToGlobal(local);
    // The server has the window mapped and on top at that point once Qt's
    // own requests went out; until then a click would go elsewhere.
    const Window want = static_cast<Window>(top->winId());
    const Window root = DefaultRootWindow(display_);
    const QPoint at = *global;
    return QTest::qWaitFor(
        [&] {
            XSync(display_, False);
            int x = 0, y = 0;
            Window child = 0;
            return XTranslateCoordinates(display_, root, root, at.x(), at.y(), &x, &y, &child) && child == want;
        },
        10000);
}

bool XServerInput::Click(QWidget* widget, QPoint local)
{
    QPoint global;
    if (!Reach(widget, local, &global))
        return false;
    // Screen -1 means the current screen; the coordinates are absolute root coordinates.
    XTestFakeMotionEvent(display_, -1, global.x(), global.y(), CurrentTime);
    Sync();
    // Qt has seen the pointer arrive (hover states set) before the press;
    // a widget that never hears of it is covered, and the click shows it.
    (void)QTest::qWaitFor([widget] { return widget->underMouse(); }, 2000);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    Sync();
    return true;
}

bool XServerInput::Drag(QWidget* widget, QPoint from, QPoint to)
{
    QPoint global;
    if (!Reach(widget, from, &global))
        return false;
    XTestFakeMotionEvent(display_, -1, global.x(), global.y(), CurrentTime);
    Sync();
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    Sync();
    // Gives Qt time to handle the press before the first motion.
    QTest::qWait(20);
    // In steps, each seen by the program, as a hand moves the mouse.
    const QPoint end = global + (to - from);
    for (int step = 1; step <= 8; ++step) {
        // With a 40-pixel move, step 3 gives 40*3/8 = 15 pixels, and step 8 lands exactly on end.
        const QPoint at = global + (end - global) * step / 8;
        XTestFakeMotionEvent(display_, -1, at.x(), at.y(), CurrentTime);
        Sync();
        QTest::qWait(20);
    }
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    Sync();
    QTest::qWait(20);
    return true;
}

void XServerInput::Key(unsigned long keysym)
{
    // Only this keycode is pressed, with no modifier, so the key produces its unshifted character.
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    Sync();
}

void XServerInput::Type(const QString& text)
{
    // XStringToKeysym("9") is XK_9 and ("a") is XK_a; this works for characters whose keysym name
    // is the character itself.
    for (QChar c : text)
        Key(XStringToKeysym(QString(c).toLatin1().constData()));
}

std::shared_ptr<bool> WhenWindowUp(const char* className, std::function<void(QWidget*)> step, int timeoutMs)
{
    // Shared so the caller can poll the flag after this function returns, while the timer's lambda
    // keeps its own copy.
    auto done = std::make_shared<bool>(false);
    // The timer has no parent; deleteLater frees it once it has stopped.
    auto* timer = new QTimer;
    QElapsedTimer clock;
    clock.start();
    const QByteArray name(className);
    // Captures by value, including the clock, so elapsed() counts from the call to WhenWindowUp.
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* found = nullptr;
        // When several widgets match, the last one listed wins.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits(name) && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed())
                found = w;
        // Keeps polling every 20 ms. On timeout the flag still turns true, but step never runs.
        if (!found && clock.elapsed() < timeoutMs)
            return;
        timer->stop();
        timer->deleteLater();
        if (found) {
            // The QPointer turns null if step deletes the window, which avoids closing a destroyed
            // widget.
            QPointer<QWidget> window(found);
            step(found);
            if (window && window->isVisible()) {
                if (auto* dialog = qobject_cast<QDialog*>(window.data()))
                    dialog->reject();
                else
                    window->close();
            }
        }
        *done = true;
    });
    // The timer fires from whatever event loop is running, including a modal dialog's exec().
    timer->start(20);
    return done;
}
