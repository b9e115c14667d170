#pragma once

#include <QString>
#include <QWidget>

class QAction;
class QTextBrowser;

namespace quenvar::ui {

// The help window: the help pages in a browser with Back, Forward and Home (the start page).
// Links to other pages open here; web addresses open in the desktop's browser.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);
    ~HelpWindow() override;

    // Shows the page file (scrolled to anchor when given). A missing page shows a short notice
    // instead; the answer is then false.
    bool ShowPage(const QString& pageFile, const QString& anchor = QString());
    void GoHome();

    QTextBrowser* Browser() const { return browser_; }

private:
    void UpdateTitle();

    QTextBrowser* browser_;
    QAction* actBack_;
    QAction* actForward_;
    QAction* actHome_;
};

}  // namespace quenvar::ui
