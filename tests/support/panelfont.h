#pragma once
// The application font a test runs under, as the shell sets it for a screen: the panel family
// at a pixel size. The font before comes back when the scope ends, whatever the test's outcome.
#include <QApplication>
#include <QFont>

class PanelFontScope {
public:
    explicit PanelFontScope(int pixels) : m_before(QApplication::font()) {
        QFont font(QStringLiteral("AR HeiU20 Medium"));
        font.setPixelSize(pixels);
        QApplication::setFont(font);
    }
    ~PanelFontScope() { QApplication::setFont(m_before); }
    PanelFontScope(const PanelFontScope &) = delete;
    PanelFontScope &operator=(const PanelFontScope &) = delete;

private:
    QFont m_before;
};
