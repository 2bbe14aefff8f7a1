#pragma once
// `sBAR`: nine panels from left to right; panel 1 stretches, 5 and 6 keep the date and time current,
// panel 9 holds a child control (the date picker). Panels are numbered from 1.

#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <array>

namespace tuk::ui {

class StatusBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPanels = 9;

    explicit StatusBar(QWidget* parent = nullptr);

    void setPanelText(int panel, const QString& text);
    QString panelText(int panel) const;
    QLabel* panel(int panel) const;
    // The panel's rectangle in pixels, relative to the status bar.
    QRect panelRect(int panel) const;
    // Designed widths in twips.
    static int designWidth(int panel);

    // `sbarPANELS` in fill mode: the control becomes a child of the bar and covers the panel less the margin.
    void placeInPanel(int panel, QWidget* control, int marginTwips = 0);

    // Re-reads date and time into panels 5 and 6.
    void refreshClock();

    QSize sizeHint() const override;

signals:
    void panelClicked(int panel);

protected:
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutPanels();
    // The width a panel's present content needs, in pixels.
    int neededWidth(int panel) const;

    std::array<QLabel*, kPanels> panels_{};
    QTimer clock_;
    QWidget* panel9Control_ = nullptr;
    QSize laidOutFor_;
    std::array<int, kPanels> needs_{}; // the needed widths of the last layout
};

} // namespace tuk::ui
