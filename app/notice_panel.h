#pragma once
// `picMSG`: the timed notice panel. `msgSHOW` shows it for a given time, `hideMSG` hides it; hovering the
// close glyph hides it at once.

#include <QFrame>
#include <QLabel>
#include <QTimer>

namespace tuk::ui {

class NoticePanel : public QFrame {
    Q_OBJECT
public:
    explicit NoticePanel(QWidget* parent = nullptr);

    void msgSHOW(const QString& coSA, const QString& tmTIME, const QString& tmFILE, int quaNTO);
    void hideMSG();

    QLabel* lblMSG() const { return lblMSG_; }
    QLabel* closeGlyph() const { return close_; }
    const QTimer& timer() const { return timMSG_; }
    // Puts the close glyph `m` pixels from the top and right edges.
    void placeCloseGlyph(int m);

protected:
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel *lblMSG_, *time_, *file_, *close_;
    QTimer timMSG_;
};

} // namespace tuk::ui
