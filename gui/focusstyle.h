#pragma once

#include <QProxyStyle>

namespace tarnivo {

// The desktop's style, with keyboard focus that shows: a dotted frame inside the focused button,
// which Fusion would draw as its default button's frame, around the focused item and link, and a
// frame in the highlight colour around a focused list, which Fusion would only shade.
class FocusStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

} // namespace tarnivo
