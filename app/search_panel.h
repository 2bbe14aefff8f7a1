#pragma once
// `picSRC`: the floating search panel with its title bar, text, find button and position bar `fBAR`.

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace tuk::ui {

class MyProgressBar;

class SearchPanel : public QFrame {
    Q_OBJECT
public:
    explicit SearchPanel(QWidget* parent = nullptr);

    QLineEdit* txtSRC() const { return txtSRC_; }
    QToolButton* findButton() const { return find_; }
    QLabel* title() const { return title_; }
    QLabel* closeGlyph() const { return close_; }
    MyProgressBar* fBAR() const { return fBAR_; }

    // Paints the close glyph as hovered (window text) or not (highlight text).
    void setCloseHot(bool hot);
    void placeChildren();

signals:
    void findRequested(bool fromStart);
    void closeRequested();

protected:
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool dragEvent(QEvent* event);

    QLabel *title_, *close_;
    QLineEdit* txtSRC_;
    QToolButton* find_;
    MyProgressBar* fBAR_;
    QPoint dragOffset_;
    bool dragging_ = false;
};

} // namespace tuk::ui
