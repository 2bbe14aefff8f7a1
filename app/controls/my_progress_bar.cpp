/*
 * Keeps all bar geometry in twips and converts to pixels only in paintEvent. placeBackground
 * derives the background from the widget size minus the BarOffset margin. draw recomputes the fill
 * width, label and timer state from the properties. Most setters store a value and call draw; the
 * colour, font and border setters only call update. In mode 1 the WIP timer slides a block a third
 * of the background wide across it. placedFor_ records the size last placed, so draw and the twips
 * getters re-place after a size change that brought no resize event.
 */
#include "my_progress_bar.h"

#include "../twips.h"

#include <QMessageBox>
#include <QPainter>
#include <cmath>

namespace tuk::ui {

MyProgressBar::MyProgressBar(QWidget* parent) : QWidget(parent) {
    setObjectName("myPROGRESSBAR");
    // Default colours come from the widget palette.
    foreColor_ = palette().color(QPalette::Inactive, QPalette::Highlight);
    textColor_ = palette().color(QPalette::WindowText);
    backColor_ = palette().color(QPalette::Button);
    textFont_ = font();
    timWIP_.setInterval(50);
    connect(&timWIP_, &QTimer::timeout, this, &MyProgressBar::stepBlock);
    badModeNotice = [this](const QString& text, const QString& title) {
        QMessageBox::warning(window(), title, text);
    };
    placeBackground();
    draw();
}

int MyProgressBar::marginTwips() const {
    bool numeric = false;
    // Any variant whose trimmed text parses as a number becomes the margin, rounded; e.g. " 120.6"
    // gives 121, and anything else gives 0.
    const double m = offset_.toString().trimmed().toDouble(&numeric);
    return numeric ? static_cast<int>(std::lround(m)) : 0;
}

void MyProgressBar::placeBackground() {
    placedFor_ = size();
    const int m = marginTwips();
    const int oldWidth = back_.width();
    back_ = QRect(m, m, twips(width()) - 2 * m, twips(height()) - 2 * m);
    // The old fill keeps its share of the new width until draw recomputes it; e.g. 600 of 1200
    // becomes 1200 of 2400.
    if (oldWidth > 0 && back_.width() > 0)
        fillWidth_ = static_cast<int>(std::lround(double(fillWidth_) * back_.width() / oldWidth));
    // The running block restarts just left of the background.
    blockLeft_ = -blockWidthTwips();
    if (!text_.isEmpty()) labelText_ = text_;
}

void MyProgressBar::syncSize() const {
    // Lets the const twips getters re-place and redraw.
    if (placedFor_ != size()) const_cast<MyProgressBar*>(this)->draw();
}

void MyProgressBar::draw() {
    if (placedFor_ != size()) placeBackground();
    const int w = back_.width();
    // With no background width, nothing changes.
    if (w <= 0) return;
    const int oldFill = fillWidth_;
    const bool oldLabel = labelVisible_;
    const QString oldText = labelText_;

    // The timer is started or stopped only when it differs from WipRun.
    if (wipRun_ != timWIP_.isActive()) wipRun_ ? timWIP_.start() : timWIP_.stop();

    labelVisible_ = showPercent_;
    if (showPercent_) {
        if (!text_.isEmpty()) {
            labelText_ = text_;
        } else {
            const double span = double(max_) - min_;
            // A zero span counts as 100%; e.g. min 0, max 10, value 4 gives "40%", and
            // out-of-range values clamp to 0..100.
            const double share = span == 0 ? 1.0 : (double(value_) - min_) / span;
            labelText_ = QString::number(std::lround(std::clamp(share, 0.0, 1.0) * 100)) + "%";
        }
    }
    if (mode_ == 1) {
        // In mode 1 the label only shows a custom text, never a percentage.
        labelVisible_ = showPercent_ && !text_.isEmpty();
    } else {
        // The fill is full at or beyond max or on an empty range; otherwise it is value / max of
        // the width, measured from 0, not from min: width 3000, value 4, max 10 gives 1200. It is
        // 0 when max < min, max <= 0 or value is 0.
        if (value_ >= max_ || max_ == min_)
            fillWidth_ = w;
        else if (max_ >= min_ && max_ > 0 && value_ != 0)
            fillWidth_ = static_cast<int>(std::lround(double(w) * value_ / max_));
        else
            fillWidth_ = 0;
        fillWidth_ = std::max(fillWidth_, 0);
    }
    // Paints with the next drained events (long loops drain at their throttled points).
    const auto pixels = [](int t) { return (t + kTwipsPerPixel / 2) / kTwipsPerPixel; };
    // Repaints only when the pixel-rounded fill, label visibility or label text changed.
    if (pixels(fillWidth_) != pixels(oldFill) || labelVisible_ != oldLabel || labelText_ != oldText) update();
}

void MyProgressBar::setBarMode(int mode) {
    if (mode != 0 && mode != 1) {
        if (badModeNotice)
            badModeNotice(QString::fromUtf8("Valori accettati:\r\n\r\n0:\tprogress bar\r\n1:\tinfinite bar"),
                          QString::fromUtf8("Proprietà BarMode"));
        // A refused mode falls back to 0 after the notice.
        mode = 0;
    }
    mode_ = mode;
    draw();
    update();
}

void MyProgressBar::setBarMin(int v) {
    min_ = v;
    draw();
}
void MyProgressBar::setBarMax(int v) {
    max_ = v;
    draw();
}
void MyProgressBar::setBarValue(int v) {
    // An unchanged value causes no redraw.
    if (v == value_) return;
    value_ = v;
    draw();
}
void MyProgressBar::setRange(int minimum, int maximum, int value) {
    min_ = minimum;
    max_ = maximum;
    value_ = value;
    draw();
}
void MyProgressBar::setBarShowPercent(bool on) {
    showPercent_ = on;
    draw();
}
void MyProgressBar::setBarText(const QString& text) {
    text_ = text;
    draw();
}
void MyProgressBar::setBarOffset(const QVariant& offset) {
    offset_ = offset;
    placeBackground();
    draw();
    update();
}
void MyProgressBar::setBarForeColor(const QColor& c) {
    foreColor_ = c;
    update();
}
void MyProgressBar::setTextForeColor(const QColor& c) {
    textColor_ = c;
    update();
}
void MyProgressBar::setTextFont(const QFont& f) {
    textFont_ = f;
    update();
}
void MyProgressBar::setBarBorderStyle(int style) {
    borderStyle_ = style;
    update();
}
void MyProgressBar::setBackColor(const QColor& c) {
    backColor_ = c;
    update();
}
void MyProgressBar::setWipRun(bool on) {
    wipRun_ = on;
    draw();
}
void MyProgressBar::setWipStep(int steps) {
    // Read at the next tick; it does not restart the block.
    wipStep_ = steps;
}
void MyProgressBar::setWipInterval(int ms) {
    // The interval is at least 1 ms.
    timWIP_.setInterval(std::max(ms, 1));
}

void MyProgressBar::Refresh() {
    repaint();
}

void MyProgressBar::stepBlock() {
    const int block = blockWidthTwips();
    // The block crosses in about wipStep ticks; e.g. width 3000, block 1000, wipStep 50 gives 40
    // twips per tick, and at least 1.
    const int step =
        wipStep_ > 0 ? static_cast<int>(std::lround(double(back_.width() - block) / wipStep_)) : 0;
    // Wraps once the left edge passes the background's right edge.
    if (blockLeft_ >= back_.right()) blockLeft_ = -block;
    blockLeft_ += std::max(step, 1);
    repaint();
}

void MyProgressBar::resizeEvent(QResizeEvent*) {
    placeBackground();
    draw();
}

void MyProgressBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), backColor_);
    if (back_.width() <= 0 || back_.height() <= 0) return;
    auto toPixels = [](const QRect& r) {
        return QRectF(r.x() / double(kTwipsPerPixel), r.y() / double(kTwipsPerPixel),
                      r.width() / double(kTwipsPerPixel), r.height() / double(kTwipsPerPixel));
    };
    const QRectF back = toPixels(back_);
    p.save();
    // The clip keeps a block hanging past either edge inside the background.
    p.setClipRect(back);
    if (fillVisible()) {
        QRectF fill = toPixels(QRect(back_.x(), back_.y(), fillWidth_, back_.height()));
        // A fill narrower than one pixel is still painted one pixel wide.
        if (fill.width() < 1) fill.setWidth(1); // a fill of a few twips still shows
        p.fillRect(fill, foreColor_);
    } else if (blockVisible()) {
        p.fillRect(toPixels(QRect(back_.x() + blockLeft_, back_.y(), blockWidthTwips(), back_.height())),
                   foreColor_);
    }
    p.restore();
    if (borderStyle_ == 1) {
        p.setPen(palette().color(QPalette::Dark));
        // The border uses the Dark palette colour and sits one pixel inside the background.
        p.drawRect(back.adjusted(0, 0, -1, -1));
    }
    if (labelVisible_) {
        p.setPen(textColor_);
        p.setFont(textFont_);
        p.drawText(back, Qt::AlignCenter, labelText_);
    }
}

} // namespace tuk::ui
