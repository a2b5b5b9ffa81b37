/*
 * Suppresses only the focus-rectangle primitive and forwards every other one to QProxyStyle;
 * Shared creates its single instance on the first call.
 */
#include "CNoFocusRectangleStyle.h"

#include <QApplication>

void CNoFocusRectangleStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                           QPainter* painter, const QWidget* widget) const
{
    // Returning without painting is what removes the focus frame.
    if (element == QStyle::PE_FrameFocusRect)
        return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

CNoFocusRectangleStyle* CNoFocusRectangleStyle::Shared()
{
    // Owned by the application, so it goes before the widgets' styles do.
    static CNoFocusRectangleStyle* style = [] {
        auto* s = new CNoFocusRectangleStyle;
        s->setParent(qApp);
        return s;
    }();
    return style;
}
