/*
 * Builds a status bar of nine sunken label panels, numbered 1 to 9 for callers and laid out by
 * hand from right to left using designed widths in twips. Panel 1 stretches into whatever width
 * remains. Panels 5 and 6 show the date and time, refreshed every second. A control placed in
 * panel 9 supplies its minimum width in place of the label's text width. needs_ caches each
 * panel's need at the last layout, so setPanelText lays out again only when a need changes.
 * laidOutFor_ lets panelRect lay out lazily after a resize. A left click on any panel emits
 * panelClicked with its number.
 */
#include "status_bar.h"

#include "twips.h"

#include <QDateTime>
#include <QEvent>
#include <QMouseEvent>
#include <algorithm>

namespace tuk::ui {

namespace {
constexpr std::array<int, StatusBar::kPanels> kDesignTwips{4966, 2117, 2117, 2540, 2117,
                                                           1411, 2540, 2540, 2822};
constexpr int kPanelOneMinimumTwips = 706;
} // namespace

int StatusBar::designWidth(int panel) {
    // Panels are numbered from 1; an out-of-range number gives 0.
    return panel >= 1 && panel <= kPanels ? kDesignTwips[panel - 1] : 0;
}

StatusBar::StatusBar(QWidget* parent) : QWidget(parent) {
    setObjectName("sBAR");
    setAutoFillBackground(true);
    static const char* const tips[kPanels] = {"",
                                              "documenti",
                                              "righe",
                                              "in stampa",
                                              "",
                                              "",
                                              "spool aperto",
                                              "",
                                              "imposta la data dei documenti da eleborare"};
    static const char* const texts[kPanels] = {"", "...", "...", "...", "", "", "...", "...", "oggi"};
    for (int i = 0; i < kPanels; ++i) {
        auto* label = new QLabel(QString::fromUtf8(texts[i]), this);
        label->setObjectName(QString("sBAR_%1").arg(i + 1));
        label->setToolTip(QString::fromUtf8(tips[i]));
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        label->setContentsMargins(4, 0, 4, 0);
        // Only panel 1 is left-aligned; the rest are centred.
        label->setAlignment((i == 0 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
        label->setTextFormat(Qt::PlainText);
        label->installEventFilter(this);
        panels_[i] = label;
    }
    clock_.setInterval(1000);
    connect(&clock_, &QTimer::timeout, this, &StatusBar::refreshClock);
    clock_.start();
    // Fills the date and time now rather than after the first second.
    refreshClock();
}

QSize StatusBar::sizeHint() const {
    // Width px(17100); height px(345), or the font height plus 8 if that is larger.
    return {px(17100), std::max(px(345), fontMetrics().height() + 8)};
}

void StatusBar::refreshClock() {
    const QDateTime now = QDateTime::currentDateTime();
    const QString date = now.toString("dd/MM/yyyy"), time = now.toString("HH:mm");
    // Each text is set only when it changes, so the labels are not redrawn every second.
    if (panels_[4]->text() != date) panels_[4]->setText(date);
    if (panels_[5]->text() != time) panels_[5]->setText(time);
}

QLabel* StatusBar::panel(int panel) const {
    return panel >= 1 && panel <= kPanels ? panels_[panel - 1] : nullptr;
}

void StatusBar::setPanelText(int panel, const QString& text) {
    auto* label = this->panel(panel);
    if (!label || label->text() == text) return;
    label->setText(text);
    if (panel == 1) label->setToolTip(text); // the whole activity text, also when the panel cuts it
    // Panel 1 takes the width the others leave: lay out again when a panel needs another width.
    if (needs_[panel - 1] != neededWidth(panel)) layoutPanels();
}

QString StatusBar::panelText(int panel) const {
    auto* label = this->panel(panel);
    return label ? label->text() : QString();
}

QRect StatusBar::panelRect(int panel) const {
    // Lays out first if the size changed since the last layout, so the rectangle is current.
    // Laying out changes state, hence the const_cast.
    if (laidOutFor_ != size()) const_cast<StatusBar*>(this)->layoutPanels();
    auto* label = this->panel(panel);
    return label ? label->geometry() : QRect();
}

int StatusBar::neededWidth(int panel) const {
    const QLabel* label = panels_[panel - 1];
    // When panel 9 hosts a control, the control's minimum width stands in for the label text.
    if (panel == 9 && panel9Control_) return panel9Control_->minimumSizeHint().width();
    const QMargins m = label->contentsMargins();
    const int text = label->text().isEmpty() ? 0 : label->fontMetrics().horizontalAdvance(label->text());
    // Text width, plus margins, a frame on each side and 4 spare pixels. Empty text needs only the
    // frame and margins.
    return text + m.left() + m.right() + 2 * label->frameWidth() + 4;
}

void StatusBar::layoutPanels() {
    // Panel 1 (the activity) stretches: panels 2 to 9 keep their designed widths while panel 1's text fits
    // beside them; otherwise they give up width down to what their own texts need, and panel 1 takes the
    // rest. Only when even that does not fit do all of them shrink, panel 1 keeping its minimum.
    laidOutFor_ = size();
    const int total = width();
    std::array<int, kPanels> design{}, least{}, widths{};
    int sumDesign = 0, sumLeast = 0;
    for (int i = 1; i <= kPanels; ++i)
        needs_[i - 1] = neededWidth(i);
    for (int i = 2; i <= kPanels; ++i) {
        design[i - 1] = px(designWidth(i));
        // A panel never goes below a quarter of its design or below its text's need, and never
        // above its design. Example: design 200 and need 30 give 50; need 260 gives 200.
        least[i - 1] = std::min(design[i - 1], std::max(needs_[i - 1], design[i - 1] / 4));
        sumDesign += design[i - 1];
        sumLeast += least[i - 1];
    }
    const int minFirst = px(kPanelOneMinimumTwips);
    // Panel 1 wants the largest of its minimum, its text's need, and its design width capped at a
    // third of the bar.
    const int wantFirst = std::max({minFirst, needs_[0], std::min(px(designWidth(1)), total / 3)});
    for (int i = 2; i <= kPanels; ++i) {
        if (total - sumDesign >= wantFirst) {
            widths[i - 1] = design[i - 1];
        } else if (total - sumLeast >= wantFirst) {
            // Every panel gives up the same share of its slack. Example: total 1000, wantFirst
            // 200, sumDesign 900 and sumLeast 500 give give = (900-800)/400 = 0.25, so a panel
            // with design 200 and least 50 loses ceil(37.5) = 38 and ends at 162. The max(1,...)
            // avoids dividing by zero when no panel has slack.
            const double give = double(sumDesign - (total - wantFirst)) / std::max(1, sumDesign - sumLeast);
            widths[i - 1] = design[i - 1] - static_cast<int>((design[i - 1] - least[i - 1]) * give + 0.999);
        } else {
            // Scales every least width by the room left after panel 1's minimum, between 0 and 1.
            // Example: total 400, minFirst 100 and sumLeast 600 give 0.5.
            const double scale = std::max(0.0, double(total - minFirst) / std::max(1, sumLeast));
            widths[i - 1] = static_cast<int>(least[i - 1] * std::min(1.0, scale));
        }
    }
    // Placement runs from the right edge leftward; panel 1 gets whatever lies left of x, never
    // negative.
    int x = total;
    for (int i = kPanels; i >= 2; --i) {
        x -= widths[i - 1];
        panels_[i - 1]->setGeometry(x, 0, widths[i - 1], height());
    }
    panels_[0]->setGeometry(0, 0, std::max(x, 0), height());
    // The layout moved panel 9, so its control follows.
    if (panel9Control_) placeInPanel(9, panel9Control_);
}

void StatusBar::placeInPanel(int panel, QWidget* control, int marginTwips) {
    if (!control) return;
    const QRect r = panelRect(panel);
    if (r.width() <= 0 || r.height() <= 0) return;
    if (control->parentWidget() != this) control->setParent(this);
    // The first placement of a new control in panel 9 records it and lays out again. That layout
    // calls back here, and the recorded control stops the recursion.
    if (panel == 9 && panel9Control_ != control) {
        panel9Control_ = control;
        layoutPanels(); // the control's own need joins the layout; it places the control again
    }
    const int m = px(marginTwips);
    // The control is inset by the margin on every side.
    control->setGeometry(r.adjusted(m, m, -m, -m));
    control->show();
    control->raise();
}

void StatusBar::resizeEvent(QResizeEvent*) {
    layoutPanels();
}

bool StatusBar::eventFilter(QObject* watched, QEvent* event) {
    // A left release on a panel reports the click. The event is not consumed, so the label still
    // receives it.
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int i = 0; i < kPanels; ++i)
            if (watched == panels_[i] && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                emit panelClicked(i + 1);
                break;
            }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tuk::ui
