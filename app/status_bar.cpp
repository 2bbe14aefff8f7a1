#include "status_bar.h"

#include "twips.h"

#include <QDateTime>
#include <QEvent>
#include <QMouseEvent>

namespace tuk::ui {

namespace {
constexpr std::array<int, StatusBar::kPanels> kDesignTwips{4966, 2117, 2117, 2540, 2117,
                                                           1411, 2540, 2540, 2822};
constexpr int kPanelOneMinimumTwips = 706;
} // namespace

int StatusBar::designWidth(int panel) {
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
        label->setAlignment((i == 0 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
        label->setTextFormat(Qt::PlainText);
        label->installEventFilter(this);
        panels_[i] = label;
    }
    clock_.setInterval(1000);
    connect(&clock_, &QTimer::timeout, this, &StatusBar::refreshClock);
    clock_.start();
    refreshClock();
}

QSize StatusBar::sizeHint() const {
    return {px(17100), std::max(px(345), fontMetrics().height() + 8)};
}

void StatusBar::refreshClock() {
    const QDateTime now = QDateTime::currentDateTime();
    const QString date = now.toString("dd/MM/yyyy"), time = now.toString("HH:mm");
    if (panels_[4]->text() != date) panels_[4]->setText(date);
    if (panels_[5]->text() != time) panels_[5]->setText(time);
}

QLabel* StatusBar::panel(int panel) const {
    return panel >= 1 && panel <= kPanels ? panels_[panel - 1] : nullptr;
}

void StatusBar::setPanelText(int panel, const QString& text) {
    if (auto* label = this->panel(panel)) label->setText(text);
}

QString StatusBar::panelText(int panel) const {
    auto* label = this->panel(panel);
    return label ? label->text() : QString();
}

QRect StatusBar::panelRect(int panel) const {
    if (laidOutFor_ != size()) const_cast<StatusBar*>(this)->layoutPanels();
    auto* label = this->panel(panel);
    return label ? label->geometry() : QRect();
}

void StatusBar::layoutPanels() {
    // Designed widths while they fit. A narrower bar keeps panel 1 (the activity) readable, at least its
    // minimum and up to its designed width or a third of the bar, and shrinks panels 2 to 9 in proportion,
    // so that the date picker stays reachable.
    laidOutFor_ = size();
    const int total = width();
    int fixed = 0;
    for (int i = 2; i <= kPanels; ++i)
        fixed += px(designWidth(i));
    const int minFirst = std::max(px(kPanelOneMinimumTwips), std::min(px(designWidth(1)), total / 3));
    const double scale = total - minFirst >= fixed ? 1.0 : std::max(0.0, double(total - minFirst) / fixed);
    int x = total;
    for (int i = kPanels; i >= 2; --i) {
        const int w = static_cast<int>(px(designWidth(i)) * scale);
        x -= w;
        panels_[i - 1]->setGeometry(x, 0, w, height());
    }
    panels_[0]->setGeometry(0, 0, std::max(x, 0), height());
    if (panel9Control_) placeInPanel(9, panel9Control_);
}

void StatusBar::placeInPanel(int panel, QWidget* control, int marginTwips) {
    if (!control) return;
    const QRect r = panelRect(panel);
    if (r.width() <= 0 || r.height() <= 0) return;
    if (control->parentWidget() != this) control->setParent(this);
    if (panel == 9) panel9Control_ = control;
    const int m = px(marginTwips);
    control->setGeometry(r.adjusted(m, m, -m, -m));
    control->show();
    control->raise();
}

void StatusBar::resizeEvent(QResizeEvent*) {
    layoutPanels();
}

bool StatusBar::eventFilter(QObject* watched, QEvent* event) {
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
