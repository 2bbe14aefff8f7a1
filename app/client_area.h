#pragma once
// The window's client area: the stacked controls lie on it and its background shows the alarm colour.

#include <QPainter>
#include <QWidget>

namespace tuk::ui {

class ClientArea : public QWidget {
public:
    using QWidget::QWidget;

    // An invalid colour paints the normal button face.
    void setBackground(const QColor& colour) {
        background_ = colour;
        update();
    }
    QColor background() const { return background_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), background_.isValid() ? background_ : palette().color(QPalette::Button));
    }

private:
    QColor background_;
};

} // namespace tuk::ui
