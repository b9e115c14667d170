/*
 * Builds the help window as a text browser under a toolbar with Back, Forward and Home. The Back
 * and Forward actions call the browser's history and are enabled by its backwardAvailable and
 * forwardAvailable signals. The window title follows the loaded page's title on each source
 * change. ShowPage either loads the page file as a local URL with an optional fragment, or writes
 * a generated notice into the browser when the file is absent.
 */
#include "ui/windows/HelpWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QKeySequence>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include "ui/windows/HelpTopics.h"
#include "ui/windows/Icons.h"

namespace quenvar::ui {

namespace {

// The notice's Contents link is a file URL of the start page, so clicking it loads that page in
// the same browser; the file name and folder are HTML-escaped before being inserted.
QString MissingPageHtml(const QString& pageFile) {
    QString name = pageFile.isEmpty() ? QStringLiteral("(no page)") : QFileInfo(pageFile).fileName();
    return QStringLiteral("<h2>Page not found</h2><p>The help page <b>%1</b> is not in the help "
                          "folder <tt>%2</tt>.</p><p><a href=\"%3\">Contents</a></p>")
        .arg(name.toHtmlEscaped(), HelpTopics::Folder().toHtmlEscaped(),
             QUrl::fromLocalFile(HelpTopics::Folder() + QLatin1Char('/') + HelpTopics::kStartPage)
                 .toString());
}

}  // namespace

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Quenvar Help"));
    setWindowIcon(Icons::Get(Icons::Id::Help));

    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    browser_->setOpenExternalLinks(true);
    // Relative links between pages are resolved against the help folder.
    browser_->setSearchPaths({HelpTopics::Folder()});
    browser_->document()->setDocumentMargin(14);

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("HelpToolBar"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar->setIconSize(QSize(16, 16));
    actBack_ = toolbar->addAction(Icons::Get(Icons::Id::PriorDate), QStringLiteral("&Back"));
    actBack_->setObjectName(QStringLiteral("actHelpBack"));
    actBack_->setShortcut(QKeySequence::Back);
    actForward_ = toolbar->addAction(Icons::Get(Icons::Id::NextDate), QStringLiteral("&Forward"));
    actForward_->setObjectName(QStringLiteral("actHelpForward"));
    actForward_->setShortcut(QKeySequence::Forward);
    actHome_ = toolbar->addAction(Icons::Get(Icons::Id::Help), QStringLiteral("&Home"));
    actHome_->setToolTip(QStringLiteral("Contents"));
    actHome_->setObjectName(QStringLiteral("actHelpHome"));
    // Both start disabled; the browser's history signals enable them once there is a page to go
    // back or forward to.
    actBack_->setEnabled(false);
    actForward_->setEnabled(false);

    connect(actBack_, &QAction::triggered, browser_, &QTextBrowser::backward);
    connect(actForward_, &QAction::triggered, browser_, &QTextBrowser::forward);
    connect(actHome_, &QAction::triggered, this, &HelpWindow::GoHome);
    connect(browser_, &QTextBrowser::backwardAvailable, actBack_, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, actForward_, &QAction::setEnabled);
    // Each new source updates the title from that page's document title.
    connect(browser_, &QTextBrowser::sourceChanged, this, &HelpWindow::UpdateTitle);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(browser_, 1);
    resize(760, 600);
}

HelpWindow::~HelpWindow() = default;

bool HelpWindow::ShowPage(const QString& pageFile, const QString& anchor) {
    // An empty pageFile is how PageFile answers a topic it refuses.
    if (pageFile.isEmpty() || !QFileInfo(pageFile).isFile()) {
        browser_->setHtml(MissingPageHtml(pageFile));
        // The notice has no page title, so the plain title is set here.
        setWindowTitle(QStringLiteral("Quenvar Help"));
        return false;
    }
    // An absolute file URL lets relative links and the search path work; the fragment scrolls the
    // browser to the anchor.
    QUrl url = QUrl::fromLocalFile(QFileInfo(pageFile).absoluteFilePath());
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    browser_->setSource(url);
    return true;
}

void HelpWindow::GoHome() {
    // The result is not used: a missing start page simply shows the notice.
    ShowPage(HelpTopics::Folder() + QLatin1Char('/') + HelpTopics::kStartPage);
}

void HelpWindow::UpdateTitle() {
    // The title comes from the page's <title>, e.g. "Reporting" gives "Reporting - Quenvar Help";
    // an empty title gives the plain title.
    const QString title = browser_->documentTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Quenvar Help")
                                   : title + QStringLiteral(" - Quenvar Help"));
}

}  // namespace quenvar::ui
