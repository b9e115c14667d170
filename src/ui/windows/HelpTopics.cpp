/*
 * Turns help paths of the form "<help file>::/<page>#<anchor>" into a page file inside the help
 * folder plus an anchor, and opens one shared help window on them. TopicOf takes the text after
 * the first "::/", PageFile drops the anchor, falls back to the start page and refuses names that
 * leave the folder, and Anchor keeps what follows "#". ShowHelpTopic reuses a single HelpWindow
 * across calls and moves it under the window that asks.
 */
#include "ui/windows/HelpTopics.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include "ui/windows/HelpWindow.h"

namespace quenvar::ui {

namespace {

const QString kTopicMarker = QStringLiteral("::/");

// Only the first "::/" counts, e.g. "C:/q/Quenvar.chm::/Reporting.htm#top" gives
// "Reporting.htm#top"; a path without it gives an empty topic.
QString TopicOf(const QString& helpPath) {
    const qsizetype marker = helpPath.indexOf(kTopicMarker);
    return marker < 0 ? QString() : helpPath.mid(marker + kTopicMarker.size());
}

// Section 0 is everything before the first '#', or the whole topic when there is no '#'.
QString WithoutAnchor(const QString& topic) { return topic.section(QLatin1Char('#'), 0, 0); }

// An empty application folder falls back to the current directory.
QString ExecutableFolder() {
    QString folder = QCoreApplication::applicationDirPath();
    return folder.isEmpty() ? QDir::currentPath() : folder;
}

}  // namespace

QStringList HelpTopics::WindowTopics() {
    return {kOptionsGeneral, kOptionsMonitor, kOptionsData,   kOptionsAlerts, kOptionsMail,
            kReporting,      kAddingServers,  kManagingGroups, kDropZone};
}

QString HelpTopics::HelpFilePath() { return ExecutableFolder() + QStringLiteral("/Quenvar.chm"); }

QString HelpTopics::HelpPath(const QString& topic) { return HelpFilePath() + topic; }

QString HelpTopics::Folder() {
    const QString beside = ExecutableFolder() + QStringLiteral("/Quenvar.help");
    if (QFileInfo(beside).isDir())
        return beside;
#ifdef QUENVAR_SOURCE_HELP_DIR
    // Used only when the build defines the macro and that folder exists; otherwise the missing
    // folder beside the executable is still returned, so the notice names it.
    if (QFileInfo(QStringLiteral(QUENVAR_SOURCE_HELP_DIR)).isDir())
        return QStringLiteral(QUENVAR_SOURCE_HELP_DIR);
#endif
    return beside;
}

QString HelpTopics::PageFile(const QString& helpPath) {
    QString page = WithoutAnchor(TopicOf(helpPath));
    if (page.isEmpty())
        page = kStartPage;
    // A topic such as "::/../x.htm" contains '/' and yields an empty string, which the window
    // reports as "(no page)".
    if (page.contains(QLatin1Char('/')) || page.contains(QLatin1Char('\\')) ||
        page == QLatin1String("..") || page == QLatin1String("."))
        return {};
    return Folder() + QLatin1Char('/') + page;
}

QString HelpTopics::Anchor(const QString& helpPath) {
    // Section 1 onward is everything after the first '#', so later '#' characters stay in the
    // anchor.
    return TopicOf(helpPath).section(QLatin1Char('#'), 1);
}

int ShowHelpTopic(QWidget* owner, const QString& helpPath, int, qintptr) {
    // The QPointer turns null once the window is destroyed, for example with its parent, so the
    // next call builds a new one.
    static QPointer<HelpWindow> window;
    QWidget* parent = owner ? owner->window() : nullptr;
    if (!window) {
        window = new HelpWindow(parent);
    } else if (window->parentWidget() != parent) {
        // Stays usable above whichever modal dialog asked for it.
        window->setParent(parent, window->windowFlags());
    }
    // The window is shown even when the page is missing, so its notice is seen.
    bool found = window->ShowPage(HelpTopics::PageFile(helpPath), HelpTopics::Anchor(helpPath));
    window->show();
    window->raise();
    window->activateWindow();
    return found ? 1 : 0;
}

}  // namespace quenvar::ui
