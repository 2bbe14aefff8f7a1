#pragma once
// The "anteprima" pane: the letter of the document under the selected row or tree node, composed in memory
// as a run composes it and shown with Qt PDF. Letters are composed on a worker thread from copies of the
// document's rows; while one is being composed only the latest request waits, so the lists never wait.
// A build without Qt PDF (TUK_PREVIEW_PDF 0: Windows) reads the letter back on the worker thread and
// draws its pages itself (PageView).

#include "compose/single_document.h"
#include "pdf/page_content.h"
#include "service/preview.h"

#include <QBuffer>
#include <QDockWidget>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class QAction;
class QLabel;
class QPdfDocument;
class QPdfView;
class QStackedWidget;
class QToolButton;

namespace tuk::ui {

class MainWindow;
class PageView;

class PreviewPane : public QDockWidget {
    Q_OBJECT
public:
    // Docks itself at the window's right, hidden, and adds its toggle to the menu and the toolbar.
    explicit PreviewPane(MainWindow* window);
    ~PreviewPane() override;

    QAction* toggle() const { return toggle_; }
    // Qt PDF builds: the document and its view; null otherwise.
    QPdfDocument* document() const { return document_; }
    QPdfView* view() const { return view_; }
    // Builds without Qt PDF: the pages drawn by the program; null otherwise.
    PageView* pageView() const { return pageView_; }
    // The reason shown instead of a letter, empty while a letter is shown.
    QString reason() const;
    QString pageText() const;
    // The start row of the document shown; npos when none.
    size_t shownDocument() const { return shownStart_; }

    // Shows the document of a row of lstSRC.
    void followRow(size_t row);

    // The width the pane opens with the first time: a third of the window, within reason.
    static int openingWidth(int windowWidth);
    // The operator can make the pane narrower down to this; the window keeps the rest for the lists.
    static constexpr int kMinimumWidth = 300;

signals:
    // A letter or a reason has been put on the screen and painted.
    void shown();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Job {
        std::unique_ptr<PreviewSource> source;
        quint64 serial = 0;
        size_t start = 0;
    };
    QWidget* buildControls();
    void wireViews();
    void setOpen(bool open);
    // Composes the document of `row` when the pane is open; `edited`: the same document again after an edit.
    void request(size_t row, bool edited);
    void post(Job job);
    void workerLoop();
    // `pages`: the letter read back, for the pane's own drawing.
    void finished(LetterPreview letter, std::vector<pdf::PageContent> pages, quint64 serial, size_t start);
    void showReason(const QString& text);
    void zoomBy(double factor);
    void stepPage(int delta);
    void updatePageText();

    MainWindow* window_;
    QAction* toggle_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QPdfDocument* document_ = nullptr;
    QPdfView* view_ = nullptr;
    PageView* pageView_ = nullptr;
    QLabel* reason_ = nullptr;
    QLabel* pages_ = nullptr;
    QBuffer buffer_;

    size_t row_ = std::string::npos;        // the row followed
    size_t shownStart_ = std::string::npos; // the document on screen
    size_t loggedStart_ = std::string::npos;
    quint64 requested_ = 0;      // serial of the latest request
    bool opened_ = false;        // shown once: later it keeps the width the operator gave it
    bool awaitingImage_ = false; // the letter is loaded, its first page image not yet rendered
    bool paintPending_ = false;  // a page image has come: the next paint shows it
    int keepPage_ = -1;          // page to return to when the same document is shown again

    std::mutex mutex_;
    std::condition_variable wake_;
    Job pending_;
    bool stop_ = false;
    std::thread worker_;
};

} // namespace tuk::ui
