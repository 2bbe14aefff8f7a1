#pragma once
// `tGEN`: the tab strip. Its views are children laid one on top of the other in its client area; which one
// shows is decided by the window, not by the strip.

#include <QTabBar>
#include <QWidget>

namespace tuk::ui {

class TabStrip : public QWidget {
    Q_OBJECT
public:
    explicit TabStrip(QWidget* parent = nullptr);

    QTabBar* bar() const { return bar_; }
    int currentIndex() const { return bar_->currentIndex(); }
    QString tabText(int index) const { return bar_->tabText(index); }
    void setTabText(int index, const QString& text) { bar_->setTabText(index, text); }
    // Selects a tab as a click would.
    void selectTab(int index);
    // The area under the tabs, in the strip's coordinates.
    QRect clientRect() const;

signals:
    void tabClicked(int index);
    void rightButtonReleased();

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTabBar* bar_;
};

} // namespace tuk::ui
