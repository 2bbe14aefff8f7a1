#pragma once
// `picTEXT`: the in-place cell editor with its edit box, drag handle, confirm and cancel glyphs.

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <functional>

namespace tuk::ui {

class CellEditor : public QFrame {
    Q_OBJECT
public:
    explicit CellEditor(QWidget* parent = nullptr);

    QLineEdit* txtEDIT() const { return edit_; }
    QLabel* moveGlyph() const { return move_; }
    QLabel* okGlyph() const { return ok_; }
    QLabel* cancelGlyph() const { return cancel_; }

    // Decides each typed character: returns the character to insert, or 0 to drop it.
    std::function<int(int code)> keyFilter;

    // Typing never makes the text longer than `maxLength`; a longer value stays whole unless shortened.
    void setTypingLimit(int maxLength) { typingLimit_ = maxLength; }
    int typingLimit() const { return typingLimit_; }

    // Places the glyphs at the right edge and lets the edit box end before them.
    void placeChildren();

signals:
    void confirmed();
    void cancelled();

protected:
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edit_;
    QLabel *move_, *ok_, *cancel_;
    QPoint dragOffset_;
    bool dragging_ = false;
    int typingLimit_ = 32767;
};

} // namespace tuk::ui
