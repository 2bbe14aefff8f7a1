/*
 * Builds the docked preview: a control row above a stack that shows either a page view or a label
 * giving a reason. The page view is QPdfView or the program's PageView, chosen at build time. Row
 * changes in the list and tree, and edits to the rows model, go through request, which gives each
 * Job a rising serial and hands it to post. A single worker thread takes only the latest pending
 * job, composes the letter (and, without Qt PDF, reads its pages back), then queues finished onto
 * the GUI thread. finished ignores any result whose serial is not the latest, and keeps the
 * current page when the same document comes back. mutex_ guards pending_ and stop_, which the
 * worker shares with the GUI thread.
 */
#include "preview_pane.h"

#include "list_views.h"
#include "main_window.h"
#include "qt_text.h"
#include "service/kinds.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#if TUK_PREVIEW_PDF
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfPageRenderer>
#include <QPdfView>
#else
#include "common/fs_name.h"
#include "page_view.h"
#include "pdf/pdf_reader.h"
#endif

namespace tuk::ui {

namespace {

const QString kTitle = QStringLiteral("anteprima");

// Creates an auto-raised tool button that has an object name, a text and a tooltip.
QToolButton* smallButton(QWidget* parent, const char* name, const QString& text, const QString& tip) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

} // namespace

PreviewPane::PreviewPane(MainWindow* window) : QDockWidget(kTitle, window), window_(window) {
    setObjectName("picPREVIEW");
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(buildControls());
    stack_ = new QStackedWidget(body);
#if TUK_PREVIEW_PDF
    document_ = new QPdfDocument(this);
    view_ = new QPdfView(stack_);
    view_->setObjectName("pdfPREVIEW");
    view_->setDocument(document_);
    view_->setPageMode(QPdfView::PageMode::MultiPage);
    view_->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    // A scroll bar that comes and goes changes the width the pages are fitted to, which can make it go and
    // come again without end: the multi-page view keeps it.
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The viewport is filtered so that Ctrl+wheel zooms, and so that the paint following a
    // rendered page image can emit shown.
    view_->viewport()->installEventFilter(this);
#else
    // The page painter takes its fonts from a folder under the application path.
    pageView_ = new PageView(qs(window->context().appPATH + "__font" + kSep), stack_);
    pageView_->setObjectName("pagesPREVIEW");
    // The filter is for Ctrl+wheel zooming.
    pageView_->viewport()->installEventFilter(this);
#endif
    reason_ = new QLabel(stack_);
    reason_->setObjectName("lblPREVIEW");
    reason_->setAlignment(Qt::AlignCenter);
    reason_->setWordWrap(true);
    reason_->setMargin(12);
#if TUK_PREVIEW_PDF
    stack_->addWidget(view_);
#else
    stack_->addWidget(pageView_);
#endif
    stack_->addWidget(reason_);
    layout->addWidget(stack_, 1);
    setWidget(body);
    // The pane starts on the reason label until a row is followed.
    showReason("nessun documento");

#if TUK_PREVIEW_PDF
    connect(document_, &QPdfDocument::pageCountChanged, this, &PreviewPane::updatePageText);
    connect(view_->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this,
            &PreviewPane::updatePageText);
    // Only a Ready status acts. It jumps back to keepPage_ when that page exists; page 0 is
    // skipped because a fresh load starts there. keepPage_ is then cleared so no later load jumps.
    connect(document_, &QPdfDocument::statusChanged, this, [this](QPdfDocument::Status s) {
        if (s != QPdfDocument::Status::Ready) return;
        if (keepPage_ > 0 && keepPage_ < document_->pageCount())
            view_->pageNavigator()->jump(keepPage_, {}, 0);
        keepPage_ = -1;
        updatePageText();
        // From now on, the next rendered page image marks the letter as on the screen.
        awaitingImage_ = true;
    });
    // The view renders pages on threads of its own: a letter is on the screen once a page image has come
    // back and the viewport has painted after it.
    if (auto* renderer = view_->findChild<QPdfPageRenderer*>()) {
        connect(renderer, &QPdfPageRenderer::pageRendered, this, [this] {
            // Only the first image after a load counts. The update forces a paint, which
            // eventFilter sees while paintPending_ is set.
            if (!awaitingImage_) return;
            awaitingImage_ = false;
            paintPending_ = true;
            view_->viewport()->update();
        });
    }
#else
    connect(pageView_, &PageView::currentPageChanged, this, &PreviewPane::updatePageText);
    // Queued, so shown is delivered after paintEvent has returned.
    connect(pageView_, &PageView::painted, this, &PreviewPane::shown, Qt::QueuedConnection);
#endif

    toggle_ = new QAction(kTitle, this);
    toggle_->setObjectName("vPREVIEW");
    toggle_->setCheckable(true);
    toggle_->setShortcut(QKeySequence(Qt::Key_F4));
    toggle_->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    toggle_->setToolTip(QString::fromUtf8("mostra la lettera del documento selezionato (F4)"));
    connect(toggle_, &QAction::toggled, this, &PreviewPane::setOpen);

    auto* menu = new QMenu("Visuali&zza", window);
    menu->setObjectName("mVIEW");
    menu->addAction(toggle_);
    // The view menu goes before the menu named mINFO when the window has one, otherwise at the end
    // of the bar.
    if (auto* info = window->findChild<QMenu*>("mINFO"))
        window->menuBar()->insertMenu(info->menuAction(), menu);
    else
        window->menuBar()->addMenu(menu);
    if (auto* bar = window->findChild<QToolBar*>("bBAR")) {
        auto* b = new QToolButton(bar);
        b->setObjectName("bBAR_8");
        b->setDefaultAction(toggle_);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        bar->addWidget(b);
    }

    // Ctrl+plus and Ctrl+minus zoom the letter while the pane is open, wherever the focus is.
    auto zoomKey = [this, window](const QKeySequence& keys, double factor) {
        auto* key = new QShortcut(keys, window);
        key->setContext(Qt::WindowShortcut);
        connect(key, &QShortcut::activated, this, [this, factor] {
            if (isVisible()) zoomBy(factor);
        });
    };
    zoomKey(QKeySequence::ZoomIn, 1.25);
    // A second key sequence for zooming in.
    zoomKey(QKeySequence(Qt::CTRL | Qt::Key_Equal), 1.25);
    zoomKey(QKeySequence::ZoomOut, 1 / 1.25);

    window->addDockWidget(Qt::RightDockWidgetArea, this);
    setMinimumWidth(kMinimumWidth);
    resize(openingWidth(window->width()), height());
    // The pane stays hidden until its toggle is checked.
    hide();
    // This needs the window's list views to exist already.
    wireViews();
    // The worker starts last, once every member it uses is built, and waits until post gives it a
    // job.
    worker_ = std::thread([this] { workerLoop(); });
}

PreviewPane::~PreviewPane() {
    {
        // stop_ and the cleared job are set under the lock, so the worker ends at its next check
        // instead of composing. join then waits for any composition already running.
        std::lock_guard lock(mutex_);
        stop_ = true;
        pending_ = {};
    }
    wake_.notify_one();
    worker_.join();
#if TUK_PREVIEW_PDF
    // The document goes with the children, after the buffer it reads; nothing of it reaches this pane then.
    document_->disconnect(this);
    // These disconnects mean that closing the document calls no slot of this pane, which is half
    // destroyed.
    view_->pageNavigator()->disconnect(this);
    if (auto* renderer = view_->findChild<QPdfPageRenderer*>()) renderer->disconnect(this);
    document_->close();
#endif
}

QWidget* PreviewPane::buildControls() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    QToolButton* fit = smallButton(bar, "cmdPREVIEW_FIT", "adatta", "adatta alla larghezza");
    QToolButton* out = smallButton(bar, "cmdPREVIEW_OUT", QString::fromUtf8("\u2212"), "riduci");
    QToolButton* in = smallButton(bar, "cmdPREVIEW_IN", "+", "ingrandisci");
    QToolButton* up = smallButton(bar, "cmdPREVIEW_UP", QString::fromUtf8("\u25b2"), "pagina precedente");
    QToolButton* down = smallButton(bar, "cmdPREVIEW_DOWN", QString::fromUtf8("\u25bc"), "pagina successiva");
    pages_ = new QLabel(bar);
    pages_->setObjectName("lblPREVIEW_PAGES");
    for (QWidget* w : std::initializer_list<QWidget*>{fit, out, in, up, down})
        row->addWidget(w);
    row->addSpacing(6);
    row->addWidget(pages_, 1);
#if TUK_PREVIEW_PDF
    // Fit returns the view to fit-to-width mode; zoomBy has switched it to custom.
    connect(fit, &QToolButton::clicked, this, [this] { view_->setZoomMode(QPdfView::ZoomMode::FitToWidth); });
#else
    connect(fit, &QToolButton::clicked, this, [this] { pageView_->fitWidth(); });
#endif
    connect(out, &QToolButton::clicked, this, [this] { zoomBy(1 / 1.25); });
    connect(in, &QToolButton::clicked, this, [this] { zoomBy(1.25); });
    // Up and down move one page, clamped at either end.
    connect(up, &QToolButton::clicked, this, [this] { stepPage(-1); });
    connect(down, &QToolButton::clicked, this, [this] { stepPage(1); });
    return bar;
}

void PreviewPane::wireViews() {
    ListViews* views = window_->views();
    QTreeView* lst = views->lstSRC();
    connect(lst->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
        // A current row of the flat list is followed directly.
        if (i.isValid()) followRow(static_cast<size_t>(i.row()));
    });
    QTreeView* tree = views->tvwSRC();
    connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, views](const QModelIndex& i) {
                if (!i.isValid()) return;
                // A tree node maps to a model row; a node index beyond the model's count is
                // ignored.
                const size_t node = views->tree().nodeOf(i);
                if (node < views->model().nodeCount()) followRow(views->model().node(node).row);
            });
    // A confirmed cell edit or a tick changes the rows a letter is made of: it is composed again.
    connect(&views->rows(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last) {
                // Nothing is recomposed when no row is followed or no document is shown.
                if (row_ == std::string::npos || shownStart_ == std::string::npos) return;
                const size_t from = documentStartOf(window_->model(), static_cast<size_t>(first.row()));
                // The letter is recomposed when the changed range reaches the shown document and
                // the first changed row's document starts at or before it. For example, with shown
                // start 10, an edit of row 12 gives from = 10 and recomposes; an edit of row 20 in
                // a document starting at 20 does not.
                if (static_cast<size_t>(last.row()) >= shownStart_ &&
                    (from == std::string::npos || from <= shownStart_))
                    request(row_, true);
            });
    connect(&views->rows(), &QAbstractItemModel::modelReset, this, [this] {
        // The old row indices no longer mean anything; raising requested_ makes finished drop any
        // result still on its way.
        row_ = shownStart_ = loggedStart_ = std::string::npos;
        ++requested_;
        showReason("nessun documento");
        setWindowTitle(kTitle);
    });
}

void PreviewPane::setOpen(bool open) {
    const bool first = open && !opened_;
    // Focus is read before hiding, which would move it; if it was inside the pane, it goes back to
    // the list.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    setVisible(open);
    if (first) {
        opened_ = true;
        // Only the first opening sets the width; later openings keep the width the operator left.
        window_->resizeDocks({this}, {openingWidth(window_->width())}, Qt::Horizontal);
    }
    // Reopening on the same document emits shown without composing, since request compares the
    // start with shownStart_.
    if (open && row_ != std::string::npos) request(row_, false);
    if (!open && hadFocus) window_->focusList();
}

int PreviewPane::openingWidth(int windowWidth) {
    // A window 1200 wide gives 400, one 600 wide gives 300 (the minimum), and one 2400 wide gives
    // 640.
    return std::clamp(windowWidth / 3, kMinimumWidth, 640);
}

void PreviewPane::closeEvent(QCloseEvent* event) {
    QDockWidget::closeEvent(event);
    // The dock's own close button unchecks the toggle, so the menu and toolbar stay in step and
    // setOpen(false) runs.
    toggle_->setChecked(false);
}

void PreviewPane::followRow(size_t row) {
    row_ = row;
    request(row, false);
}

void PreviewPane::request(size_t row, bool edited) {
    // While closed nothing is composed; followRow has still recorded row_ for when the pane opens.
    if (!toggle_->isChecked()) return;
    const Model& model = window_->model();
    const KindRow* loaded = kindOfMode(window_->appMode());
    // No kind for the current mode means no document.
    const size_t start = loaded ? documentStartOf(model, row) : std::string::npos;
    if (start == std::string::npos) {
        // Raising the serial discards any composition still in flight.
        ++requested_;
        shownStart_ = std::string::npos;
        showReason("nessun documento");
        setWindowTitle(kTitle);
        emit shown();
        return;
    }
    // The same document, unedited and already shown as a letter rather than a reason, needs only
    // the signal.
    if (!edited && start == shownStart_ && stack_->currentWidget() != reason_) {
        emit shown();
        return; // the letter on screen is this document's
    }
    Job job;
    // The source is built here on the GUI thread; the worker only calls compose on it.
    job.source = std::make_unique<PreviewSource>(window_->context(), model, loaded->kind, start);
    // After requests with serials 5 and 6 in quick succession, only 6 passes finished, and 5 may
    // never be composed at all.
    job.serial = ++requested_;
    job.start = start;
    post(std::move(job));
}

void PreviewPane::post(Job job) {
    {
        std::lock_guard lock(mutex_);
        pending_ = std::move(job); // an older request still waiting is dropped
    }
    // The worker is woken after the lock is released.
    wake_.notify_one();
}

void PreviewPane::workerLoop() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            // The predicate ignores wakeups that bring neither a stop nor a job with a source.
            wake_.wait(lock, [this] { return stop_ || pending_.source; });
            // Stopping wins over a pending job.
            if (stop_) return;
            job = std::move(pending_);
            // Resetting pending_ makes the wait above block until the next post.
            pending_ = {};
        }
        // A failure of the composition shows as the pane's reason, never ends the program.
        LetterPreview letter;
        std::vector<pdf::PageContent> pages;
        try {
            letter = job.source->compose();
#if !TUK_PREVIEW_PDF
            // Read back here, so that the window only paints.
            if (letter.reason.empty()) {
                pdf::PdfFile file;
                std::string error;
                // The PDF bytes are parsed and each page's content is read; a file that will not
                // open becomes the reason shown.
                if (file.open(std::move(letter.pdf), error)) {
                    pdf::PageContentReader reader(file);
                    for (size_t p = 0; p < file.pages().size(); ++p)
                        pages.push_back(reader.page(p));
                } else {
                    letter.reason = W("anteprima non riuscita: ") + error;
                }
            }
            // Only the pages cross to the GUI thread in this build.
            letter.pdf.clear();
#endif
        } catch (const std::exception& e) {
            // Partial results are dropped; the exception's UTF-8 message is turned into
            // Windows-1252, the encoding of the reason text.
            letter.pdf.clear();
            pages.clear();
            letter.reason = W("anteprima non riuscita: ") + utf8ToCp1252(e.what());
        }
        // The source is destroyed here, on the worker, before the result is queued.
        job.source.reset();
        // finished runs on the GUI thread, with the letter and pages moved into the call.
        QMetaObject::invokeMethod(
            this,
            [this, letter = std::move(letter), pages = std::move(pages), serial = job.serial,
             start = job.start]() mutable { finished(std::move(letter), std::move(pages), serial, start); },
            Qt::QueuedConnection);
    }
}

void PreviewPane::finished(LetterPreview letter, std::vector<pdf::PageContent> pages, quint64 serial,
                           size_t start) {
    if (serial != requested_) return; // a newer request is on its way
    // The same document coming back keeps its current page.
    const bool same = start == shownStart_;
    shownStart_ = start;
    setWindowTitle(kTitle + " - " + qs(letter.title));
    // Each document is logged once, not on every recomposition.
    if (start != loggedStart_) {
        loggedStart_ = start;
        window_->context().logWRITE("    anteprima [" + letter.title + "]");
    }
    if (!letter.reason.empty()) {
        showReason(qs(letter.reason));
        emit shown();
        return;
    }
#if TUK_PREVIEW_PDF
    (void)pages;
    // keepPage_ is applied by the statusChanged handler once the document is Ready.
    keepPage_ = same ? view_->pageNavigator()->currentPage() : -1;
    awaitingImage_ = paintPending_ = false;
    stack_->setCurrentWidget(view_);
    // Taken off the view while it changes, so the view keeps no page image of the letter before.
    view_->setDocument(nullptr);
    document_->close();
    // The buffer is refilled while the document is closed, and the document then reads the letter
    // from the buffer.
    buffer_.close();
    buffer_.setData(QByteArray(letter.pdf.data(), static_cast<qsizetype>(letter.pdf.size())));
    buffer_.open(QIODevice::ReadOnly);
    view_->setDocument(document_);
    document_->load(&buffer_);
#else
    keepPage_ = same ? pageView_->currentPage() : -1;
    stack_->setCurrentWidget(pageView_);
    // keepPage_ of -1 is out of range for setPages, which then shows page 0.
    pageView_->setPages(std::move(pages), keepPage_);
    keepPage_ = -1;
    updatePageText();
#endif
}

void PreviewPane::showReason(const QString& text) {
#if TUK_PREVIEW_PDF
    // Showing a reason empties the document or the pages as well as the buffer.
    document_->close();
#else
    pageView_->clear();
#endif
    buffer_.close();
    buffer_.setData({});
    reason_->setText(text);
    stack_->setCurrentWidget(reason_);
    updatePageText();
}

QString PreviewPane::reason() const {
    return stack_->currentWidget() == reason_ ? reason_->text() : QString();
}

QString PreviewPane::pageText() const {
    return pages_->text();
}

void PreviewPane::updatePageText() {
#if TUK_PREVIEW_PDF
    // The label is empty while a reason shows; the zero-based current page 0 of 3 reads as page 1
    // of 3.
    const int count = stack_->currentWidget() != reason_ ? document_->pageCount() : 0;
    pages_->setText(count > 0
                        ? QString("pagina %1 di %2").arg(view_->pageNavigator()->currentPage() + 1).arg(count)
                        : QString());
#else
    const int count = stack_->currentWidget() != reason_ ? pageView_->pageCount() : 0;
    pages_->setText(count > 0 ? QString("pagina %1 di %2").arg(pageView_->currentPage() + 1).arg(count)
                              : QString());
#endif
}

void PreviewPane::zoomBy(double factor) {
#if TUK_PREVIEW_PDF
    double zoom = view_->zoomFactor();
    // For example, page 0 at 595 points and 96 dots an inch is 793.3 pixels; a viewport 412 wide
    // gives (412 - 12) / 793.3 ≈ 0.504, and zooming in then gives 0.63.
    if (view_->zoomMode() != QPdfView::ZoomMode::Custom && document_->pageCount() > 0) {
        // Start from the fitted size: the page's width in pixels at zoom 1 against the viewport's.
        const double pageWidth = document_->pagePointSize(0).width() * logicalDpiX() / 72.0;
        if (pageWidth > 0) zoom = (view_->viewport()->width() - 12) / pageWidth;
    }
    view_->setZoomMode(QPdfView::ZoomMode::Custom);
    // The range matches the one PageView uses, 0.1 to 8.
    view_->setZoomFactor(std::clamp(zoom * factor, 0.1, 8.0));
#else
    // PageView clamps the result itself.
    pageView_->setZoomFactor(pageView_->zoomFactor() * factor);
#endif
}

void PreviewPane::stepPage(int delta) {
#if TUK_PREVIEW_PDF
    const int count = document_->pageCount();
    if (count <= 0) return;
    // On page 0 a step of -1 stays on page 0.
    const int page = std::clamp(view_->pageNavigator()->currentPage() + delta, 0, count - 1);
    view_->pageNavigator()->jump(page, {}, 0);
    updatePageText();
#else
    // jump clamps the page itself.
    pageView_->jump(pageView_->currentPage() + delta);
    updatePageText();
#endif
}

bool PreviewPane::eventFilter(QObject* watched, QEvent* event) {
#if TUK_PREVIEW_PDF
    QWidget* viewport = view_->viewport();
#else
    QWidget* viewport = pageView_->viewport();
#endif
    if (event->type() == QEvent::Wheel && watched == viewport) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // Any vertical wheel movement is one zoom step, whatever its size; a wheel event with
            // no vertical movement is still consumed, without zooming.
            const int steps = wheel->angleDelta().y();
            if (steps != 0) zoomBy(steps > 0 ? 1.25 : 1 / 1.25);
            return true;
        }
    }
#if TUK_PREVIEW_PDF
    // The first paint after a page image has rendered announces the letter; queued, so shown
    // follows this paint.
    if (event->type() == QEvent::Paint && watched == view_->viewport() && paintPending_) {
        paintPending_ = false;
        QMetaObject::invokeMethod(this, &PreviewPane::shown, Qt::QueuedConnection);
    }
#endif
    return QDockWidget::eventFilter(watched, event);
}

} // namespace tuk::ui
