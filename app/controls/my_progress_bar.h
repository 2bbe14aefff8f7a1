#pragma once
// `myPROGRESSBAR`: a flat progress bar, a background with a fill whose width follows the value, and an
// infinite mode with a block running from left to right.

#include <QColor>
#include <QFont>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <functional>

namespace tuk::ui {

class MyProgressBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int BarMode READ barMode WRITE setBarMode)
    Q_PROPERTY(int BarMin READ barMin WRITE setBarMin)
    Q_PROPERTY(int BarMax READ barMax WRITE setBarMax)
    Q_PROPERTY(int BarValue READ barValue WRITE setBarValue)
    Q_PROPERTY(bool BarShowPercent READ barShowPercent WRITE setBarShowPercent)
    Q_PROPERTY(QString BarText READ barText WRITE setBarText)
    Q_PROPERTY(QVariant BarOffset READ barOffset WRITE setBarOffset)
    Q_PROPERTY(QColor BarForeColor READ barForeColor WRITE setBarForeColor)
    Q_PROPERTY(QColor TextForeColor READ textForeColor WRITE setTextForeColor)
    Q_PROPERTY(QFont TextFont READ textFont WRITE setTextFont)
    Q_PROPERTY(int BarBorderStyle READ barBorderStyle WRITE setBarBorderStyle)
    Q_PROPERTY(QColor BackColor READ backColor WRITE setBackColor)
    Q_PROPERTY(bool WipRun READ wipRun WRITE setWipRun)
    Q_PROPERTY(int WipSTEP READ wipStep WRITE setWipStep)
    Q_PROPERTY(int WipInterval READ wipInterval WRITE setWipInterval)
    Q_PROPERTY(bool Enabled READ storedEnabled WRITE setStoredEnabled)

public:
    explicit MyProgressBar(QWidget* parent = nullptr);

    int barMode() const { return mode_; }
    int barMin() const { return min_; }
    int barMax() const { return max_; }
    int barValue() const { return value_; }
    bool barShowPercent() const { return showPercent_; }
    QString barText() const { return text_; }
    QVariant barOffset() const { return offset_; }
    QColor barForeColor() const { return foreColor_; }
    QColor textForeColor() const { return textColor_; }
    QFont textFont() const { return textFont_; }
    int barBorderStyle() const { return borderStyle_; }
    QColor backColor() const { return backColor_; }
    bool wipRun() const { return wipRun_; }
    int wipStep() const { return wipStep_; }
    int wipInterval() const { return timWIP_.interval(); }
    bool storedEnabled() const { return storedEnabled_; }

    // A BarMode other than 0 or 1 is refused with a message and becomes 0.
    void setBarMode(int mode);
    void setBarMin(int v);
    void setBarMax(int v);
    void setBarValue(int v);
    void setBarShowPercent(bool on);
    void setBarText(const QString& text);
    void setBarOffset(const QVariant& offset);
    void setBarForeColor(const QColor& c);
    void setTextForeColor(const QColor& c);
    void setTextFont(const QFont& f);
    void setBarBorderStyle(int style);
    void setBackColor(const QColor& c);
    void setWipRun(bool on);
    void setWipStep(int steps);
    void setWipInterval(int ms);
    void setStoredEnabled(bool on) { storedEnabled_ = on; }
    // Sets bounds and value with one redraw.
    void setRange(int minimum, int maximum, int value);

    // Repaints at once.
    void Refresh();

    // Geometry in twips, relative to the control: the background (`picBAK`), the fill (`picBAR`, width 0
    // when hidden) and the running block (`picTIM`, left edge may be negative).
    QRect backgroundTwips() const {
        syncSize();
        return back_;
    }
    int fillTwips() const {
        syncSize();
        return fillWidth_;
    }
    bool fillVisible() const { return mode_ == 0 && fillWidth_ > 0; }
    bool blockVisible() const { return mode_ == 1; }
    int blockLeftTwips() const { return blockLeft_; }
    int blockWidthTwips() const { return back_.width() / 3; }
    bool labelVisible() const { return labelVisible_; }
    QString labelText() const { return labelText_; }
    bool timerActive() const { return timWIP_.isActive(); }

    // Shows a refused BarMode; a message box unless replaced (tests).
    std::function<void(const QString& text, const QString& title)> badModeNotice;

    QSize sizeHint() const override { return {145, 5}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void draw();
    // Follows a size set while the control was hidden (no resize event yet).
    void syncSize() const;
    void placeBackground();
    void stepBlock();
    int marginTwips() const;

    int mode_ = 0, min_ = 0, max_ = 10, value_ = 4;
    bool showPercent_ = true;
    QString text_;
    QVariant offset_ = 0;
    QColor foreColor_, textColor_, backColor_;
    QFont textFont_;
    int borderStyle_ = 1;
    bool wipRun_ = false;
    int wipStep_ = 50;
    bool storedEnabled_ = false;

    QSize placedFor_;   // the size the background was placed for
    QRect back_;        // twips
    int fillWidth_ = 0; // twips
    int blockLeft_ = 0; // twips
    bool labelVisible_ = false;
    QString labelText_;
    QTimer timWIP_;
};

} // namespace tuk::ui
