#pragma once
// The pages of a letter one under the other in a scrolled view, drawn by PagePainter: fitted to the width
// or at a zoom factor, with a current page that scrolling and page steps move.

#include "page_painter.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <vector>

namespace tuk::ui {

class PageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    PageView(const QString& fontFolder, QWidget* parent = nullptr);

    // Shows these pages from page `first` (0 when out of range).
    void setPages(std::vector<pdf::PageContent> pages, int first = 0);
    void clear() { setPages({}); }
    int pageCount() const { return static_cast<int>(pages_.size()); }
    const pdf::PageContent& page(int index) const { return pages_[static_cast<size_t>(index)]; }
    int currentPage() const { return current_; }
    void jump(int page);

    bool fitsWidth() const { return fit_; }
    void fitWidth();
    // 1: a point is a point of the screen (its logical dots an inch).
    double zoomFactor() const;
    void setZoomFactor(double zoom);
    // Pixels a point at which the pages are drawn now.
    double scale() const;

    // Top-left corner of a page in the scrolled content, in pixels.
    QPoint pageOrigin(int page) const;

signals:
    void currentPageChanged(int page);
    // The view has painted pages set by setPages.
    void painted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void relayout();
    void setCurrent(int page);
    QSize pagePixels(int page) const;

    PagePainter painter_;
    std::vector<pdf::PageContent> pages_;
    std::vector<QImage> images_; // drawn at imageScale_, made when first shown
    double imageScale_ = 0;
    std::vector<int> tops_;
    int contentWidth_ = 0, contentHeight_ = 0;
    bool fit_ = true;
    double zoom_ = 1;
    int current_ = 0;
    bool jumping_ = false;
    bool announce_ = false;
};

} // namespace tuk::ui
