// A proxy style that draws no focus rectangle, so tree entries never show
// one; everything else goes to the base style.
#pragma once

#include <QProxyStyle>

class CNoFocusRectangleStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    // One instance shared by every widget that wants it.
    static CNoFocusRectangleStyle* Shared();
};
