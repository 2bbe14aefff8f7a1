#pragma once
// The window's foot: the status bar over the progress bar, across the whole width of the window, under the
// client area and a docked pane alike. The two bars paint themselves; the foot only places them.

#include <QStatusBar>

namespace tuk::ui {

class WindowFoot : public QStatusBar {
public:
    // `status` lies on top at its own height, `progress` below it, `progressHeight` pixels high.
    WindowFoot(QWidget* status, QWidget* progress, int progressHeight, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent*) override {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QWidget* status_;
    QWidget* progress_;
    int progressHeight_;
};

} // namespace tuk::ui
