/*
 * Lays out a list of page contents one under the other in a scroll area and paints only the pages
 * that meet the exposed area. Each page is drawn once into a cached image at the current scale.
 * relayout works out the page tops, the content size and the scroll ranges whenever the pages, the
 * zoom or the viewport width change, and it drops the cached images when the scale changes. The
 * current page follows the scroll position through scrollContentsBy, except while jump moves the
 * scroll bar itself. painted is emitted once, at the first paint after setPages is given pages.
 */
#include "page_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace tuk::ui {

namespace {
constexpr int kMargin = 6; // around and between the pages
}

PageView::PageView(const QString& fontFolder, QWidget* parent)
    : QAbstractScrollArea(parent), painter_(fontFolder) {
    // A scroll bar that comes and goes would change the width the pages are fitted to.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The dark fill shows in the margins around and between the white page images.
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

// relayout must run before jump, because jump reads the tops_ that relayout fills; announce_ makes
// the next paint emit painted, but only when there are pages.
void PageView::setPages(std::vector<pdf::PageContent> pages, int first) {
    pages_ = std::move(pages);
    images_.assign(pages_.size(), QImage());
    painter_.forgetDocument();
    announce_ = !pages_.empty();
    relayout();
    // A `first` out of range falls back to 0: with 3 pages, first = 5 or -1 shows page 0.
    jump(first >= 0 && first < pageCount() ? first : 0);
    viewport()->update();
}

double PageView::zoomFactor() const {
    // The inverse of scale's zoom formula, so it also reports the zoom that fitting produced: at
    // 96 dots an inch, a scale of 2 gives 2 * 72 / 96 = 1.5.
    return scale() * 72 / logicalDpiX();
}

void PageView::setZoomFactor(double zoom) {
    fit_ = false;
    // Leaving fit mode; the factor is held between 0.1 and 8.
    zoom_ = std::clamp(zoom, 0.1, 8.0);
    relayout();
}

void PageView::fitWidth() {
    fit_ = true;
    relayout();
}

double PageView::scale() const {
    // Zoom 1 at 96 dots an inch gives 96 / 72 = 1.333 pixels a point.
    if (!fit_) return zoom_ * logicalDpiX() / 72;
    double widest = 0;
    for (const pdf::PageContent& p : pages_)
        widest = std::max(widest, PagePainter::pageSize(p).width());
    // A fallback width for when there are no pages or none has a width.
    if (widest <= 0) widest = 596;
    // For example, a viewport 612 pixels wide and a widest page of 600 points give (612 - 12) /
    // 600 = 1.0; the scale never drops below 0.05, even in a tiny viewport.
    return std::max(0.05, (viewport()->width() - 2 * kMargin) / widest);
}

QSize PageView::pagePixels(int page) const {
    // Each side is rounded to whole pixels and kept at least 1, so every page has a non-empty area
    // to paint.
    const QSizeF size = PagePainter::pageSize(pages_[static_cast<size_t>(page)]) * scale();
    return QSize(std::max(1, static_cast<int>(std::lround(size.width()))),
                 std::max(1, static_cast<int>(std::lround(size.height()))));
}

QPoint PageView::pageOrigin(int page) const {
    if (page < 0 || page >= pageCount()) return {};
    // The page is centred in the wider of the content and the viewport, but never closer than the
    // margin to the left edge: a viewport 800 wide and a page 600 wide give x = 100.
    const int x =
        std::max(kMargin, (std::max(contentWidth_, viewport()->width()) - pagePixels(page).width()) / 2);
    return QPoint(x, tops_[static_cast<size_t>(page)]);
}

void PageView::relayout() {
    const double s = scale();
    // The cached images are valid only at imageScale_; any change of scale empties them all, and
    // paintEvent redraws them when they are next shown.
    if (s != imageScale_) {
        images_.assign(pages_.size(), QImage());
        imageScale_ = s;
    }
    tops_.clear();
    // Tops accumulate page height plus margin: two pages 842 pixels high give tops 6 and 854, and
    // a content height of 1702.
    int y = kMargin, widest = 0;
    for (int p = 0; p < pageCount(); ++p) {
        tops_.push_back(y);
        const QSize size = pagePixels(p);
        y += size.height() + kMargin;
        widest = std::max(widest, size.width());
    }
    contentWidth_ = widest + 2 * kMargin;
    contentHeight_ = y;
    // current_ is saved before the ranges change, because a clamped scroll value calls
    // scrollContentsBy, which can move current_ to another page.
    const int keep = current_;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, contentHeight_ - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth_ - viewport()->width()));
    // After clear there are no pages, so keep (0) is not below pageCount and no jump is made.
    if (keep < pageCount()) jump(keep);
    viewport()->update();
}

void PageView::jump(int page) {
    // With no pages the current page is 0, and nothing is scrolled.
    if (pageCount() == 0) {
        setCurrent(0);
        return;
    }
    page = std::clamp(page, 0, pageCount() - 1);
    // jumping_ stops scrollContentsBy from working out the page from the scroll value. Near the
    // end that value is clamped, so the top-most page would be an earlier one than the page asked
    // for.
    jumping_ = true;
    // Subtracting the margin puts the gap above the page at the top of the view.
    verticalScrollBar()->setValue(tops_[static_cast<size_t>(page)] - kMargin);
    jumping_ = false;
    setCurrent(page);
}

void PageView::setCurrent(int page) {
    // currentPageChanged is emitted only on a real change.
    if (page == current_) return;
    current_ = page;
    emit currentPageChanged(page);
}

void PageView::scrollContentsBy(int, int) {
    // Page positions are derived from the scroll bars at paint time, so every scroll repaints.
    viewport()->update();
    if (jumping_ || pageCount() == 0) return;
    // The page at the top of the view.
    const int y = verticalScrollBar()->value() + kMargin;
    int page = 0;
    while (page + 1 < pageCount() && tops_[static_cast<size_t>(page) + 1] <= y)
        ++page;
    setCurrent(page);
}

void PageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A width change alters the fitted scale and the centring.
    relayout();
}

void PageView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // The exposed rectangle is in viewport coordinates; shifting it by the scroll gives content
    // coordinates, which can be compared with page areas.
    const QRect visible = event->rect().translated(scroll);
    for (int p = 0; p < pageCount(); ++p) {
        const QRect area(pageOrigin(p), pagePixels(p));
        if (!area.intersects(visible)) continue;
        QImage& image = images_[static_cast<size_t>(p)];
        // A null image (after a scale change or setPages) or an image of another size is drawn
        // again, on a white background, at imageScale_.
        if (image.size() != area.size()) {
            image = QImage(area.size(), QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter onImage(&image);
            painter_.paint(onImage, pages_[static_cast<size_t>(p)], imageScale_);
        }
        painter.drawImage(area.topLeft() - scroll, image);
        painter.setPen(palette().color(QPalette::Shadow));
        // The outline sits one pixel outside the page's top and left edges.
        painter.drawRect(area.translated(-scroll).adjusted(-1, -1, 0, 0));
    }
    // announce_ is cleared here, so painted fires once per setPages.
    if (announce_) {
        announce_ = false;
        emit painted();
    }
}

} // namespace tuk::ui
