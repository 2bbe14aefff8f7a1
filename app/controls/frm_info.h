#pragma once
// `frmINFO`: the About window with the version, the trembling logo and the links to the site and to support.

#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <QUrl>
#include <functional>

namespace tuk::ui {

class FrmInfo : public QDialog {
    Q_OBJECT
public:
    // `userLabel` is the main window's `lblUSR` (logon server, "\", user name).
    explicit FrmInfo(const QString& userLabel, QWidget* owner = nullptr);

    static QString caption();
    static QString versionText();
    // The support e-mail address with its subject naming the user.
    QUrl mailTarget() const;

    QLabel* lblAPP() const { return lblAPP_; }
    QLabel* productLabel() const { return product_; }
    QLabel* makerLabel() const { return maker_; }
    QLabel* lblMAIL() const { return lblMAIL_; }
    QLabel* logo() const { return logo_; }
    bool trembling() const { return timTRICK_.isActive(); }

    // Opens a link target; the desktop's default handler unless replaced (tests).
    std::function<void(const QUrl&)> openTarget;

protected:
    void showEvent(QShowEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void underline(QLabel* link);
    void tremble();
    void placeChildren();

    QString user_;
    QLabel *lblAPP_, *product_, *maker_, *lblMAIL_, *logo_;
    QTimer timTRICK_;
};

} // namespace tuk::ui
