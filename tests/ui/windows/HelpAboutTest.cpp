/*
 * Qt Test cases check that help lives in fixed locations beside the executable, and that every
 * topic the windows ask for and every relative link in the help pages resolves to a page on disk.
 * They also check that help paths reduce to a bare file name inside the help folder plus an
 * anchor. Further cases call ShowHelpTopic, find the resulting window among the top-level widgets,
 * then drive its home, back and forward actions and confirm it is reused for a second request. The
 * last case checks the about form's name label against the build's file version.
 */
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

#include "platform/Version.h"
#include "ui/windows/AboutForm.h"
#include "ui/windows/HelpTopics.h"
#include "ui/windows/HelpWindow.h"

using namespace quenvar::ui;

namespace {

// Returns the first visible HelpWindow among the top-level widgets, or null when none is shown, so
// hidden windows left by earlier cases are skipped.
HelpWindow* OpenHelpWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<HelpWindow*>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

QString ShownPage(HelpWindow* window) {
    // Reduces the browser's current source URL to a bare file name, so comparisons do not depend
    // on where the help folder sits.
    return QFileInfo(window->Browser()->source().toLocalFile()).fileName();
}

}  // namespace

class HelpAboutTest : public QObject {
    Q_OBJECT
private slots:
    void helpFolderLiesBesideTheExecutable() {
        // The current folder is moved and then restored, so equal results show the paths come from
        // the application directory and not from a relative lookup.
        const QString previous = QDir::currentPath();
        QDir::setCurrent(QDir::tempPath());  // wherever the current folder is
        QCOMPARE(HelpTopics::Folder(), QCoreApplication::applicationDirPath() + "/Quenvar.help");
        QCOMPARE(HelpTopics::HelpFilePath(), QCoreApplication::applicationDirPath() + "/Quenvar.chm");
        QDir::setCurrent(previous);
    }

    void everyTopicTheWindowsOpenIsAPage() {
        QStringList topics = HelpTopics::WindowTopics();
        topics.prepend(QString());  // the help file itself: its start page
        for (const QString& topic : topics) {
            // Each topic goes through HelpPath and then PageFile, the same route the windows use,
            // and the result must be an existing file.
            const QString page = HelpTopics::PageFile(HelpTopics::HelpPath(topic));
            QVERIFY2(QFileInfo(page).isFile(), qPrintable(topic + " -> " + page));
        }
    }

    void everyLinkOfEveryPageLeadsToAPage() {
        const QDir folder(HelpTopics::Folder());
        const QStringList pages = folder.entryList({"*.htm"}, QDir::Files);
        // Requiring at least ten pages stops an empty or wrong folder from passing with nothing
        // checked.
        QVERIFY(pages.size() >= 10);
        // Captures the double-quoted value of each href attribute; single-quoted attributes are
        // not matched.
        static const QRegularExpression link("href=\"([^\"]*)\"");
        for (const QString& page : pages) {
            QFile file(folder.filePath(page));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString html = QString::fromUtf8(file.readAll());
            QVERIFY2(html.contains("<title>"), qPrintable(page));
            for (const auto& match : link.globalMatch(html)) {
                const QUrl target(match.captured(1));
                // Web links and links with no path part, such as a bare '#anchor', are skipped;
                // any other target is resolved relative to the help folder.
                if (target.scheme() == "http" || target.scheme() == "https" || target.path().isEmpty())
                    continue;
                QVERIFY2(QFileInfo(folder.filePath(target.path())).isFile(),
                         qPrintable(page + " links to " + match.captured(1)));
            }
        }
    }

    void topicsAreFileNamesInsideTheFolder_data() {
        QTest::addColumn<QString>("helpPath");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("anchor");
        // A help path is the help file, then optionally '::/' and a page, then optionally '#' and
        // an anchor; with no page the start page is expected.
        QTest::newRow("file only") << "/opt/q/Quenvar.chm" << "Welcome.htm" << "";
        QTest::newRow("topic") << "/opt/q/Quenvar.chm::/Reporting.htm" << "Reporting.htm" << "";
        QTest::newRow("anchor") << "/opt/q/Quenvar.chm::/Reporting.htm#export" << "Reporting.htm"
                                << "export";
        // This row and the next two expect an empty result: a path climbing out with '..', a page
        // in a sub folder, and a bare '..' are all refused.
        QTest::newRow("climbs out") << "/opt/q/Quenvar.chm::/../../etc/passwd" << "" << "";
        QTest::newRow("sub folder") << "/opt/q/Quenvar.chm::/pages/a.htm" << "" << "";
        QTest::newRow("dot dot") << "/opt/q/Quenvar.chm::/.." << "" << "";
    }
    void topicsAreFileNamesInsideTheFolder() {
        QFETCH(QString, helpPath);
        QFETCH(QString, page);
        QFETCH(QString, anchor);
        const QString file = HelpTopics::PageFile(helpPath);
        QCOMPARE(file.isEmpty() ? QString() : QFileInfo(file).fileName(), page);
        // A non-empty result must sit directly in the help folder, which together with the
        // file-name check rules out sub folders.
        if (!file.isEmpty())
            QCOMPARE(QFileInfo(file).absolutePath(), QFileInfo(HelpTopics::Folder()).absoluteFilePath());
        QCOMPARE(HelpTopics::Anchor(helpPath), anchor);
    }

    void helpWindowOpensTheTopicAndNavigates() {
        QWidget owner;
        // ShowHelpTopic gives 1 when the page exists and 0 otherwise, as the missing-topic case
        // shows.
        QCOMPARE(ShowHelpTopic(&owner, HelpTopics::HelpPath(HelpTopics::kManagingGroups)), 1);
        HelpWindow* window = OpenHelpWindow();
        QVERIFY(window);
        QCOMPARE(ShownPage(window), QString("Managing SQL Server Groups.htm"));
        QVERIFY(window->windowTitle().contains("Groups"));

        auto* home = window->findChild<QAction*>("actHelpHome");
        auto* back = window->findChild<QAction*>("actHelpBack");
        auto* forward = window->findChild<QAction*>("actHelpForward");
        // Going home adds a history entry, so back becomes enabled; going back returns to the
        // groups page and in turn enables forward.
        home->trigger();
        QCOMPARE(ShownPage(window), HelpTopics::kStartPage);
        QVERIFY(back->isEnabled());
        back->trigger();
        QCOMPARE(ShownPage(window), QString("Managing SQL Server Groups.htm"));
        QVERIFY(forward->isEnabled());

        // The same window serves the next request.
        QCOMPARE(ShowHelpTopic(&owner, HelpTopics::HelpPath(HelpTopics::kReporting)), 1);
        // The same pointer proves the existing window served the request instead of a second one
        // being opened.
        QCOMPARE(OpenHelpWindow(), window);
        QCOMPARE(ShownPage(window), QString("Reporting.htm"));
    }

    void missingTopicSaysSoInTheWindow() {
        QWidget owner;
        QCOMPARE(ShowHelpTopic(&owner, HelpTopics::HelpPath("::/No Such Page.htm")), 0);
        HelpWindow* window = OpenHelpWindow();
        QVERIFY(window);
        // A missing page still opens the window, and its text names the page that was asked for.
        QVERIFY(window->Browser()->toPlainText().contains("No Such Page.htm"));
    }

    void aboutShowsTheFullVersionOfTheBuild() {
        TAboutForm about;
        about.show();
        const QString name = about.findChild<QLabel*>("ProgramNameLabel")->text();
        QCOMPARE(name, "Ostrel Quenvar " + QString::fromStdString(quenvar::FileVersion()));
        // The pattern demands four dot-separated numbers, so a version with fewer parts fails even
        // when the exact comparison above matches.
        QVERIFY(QRegularExpression("^Ostrel Quenvar \\d+\\.\\d+\\.\\d+\\.\\d+$").match(name).hasMatch());
        QCOMPARE(about.windowTitle(), QString("About"));
        QVERIFY(about.findChild<QPushButton*>("OkBitBtn")->isDefault());
        QVERIFY(!about.findChild<QLabel*>("LogoImage")->pixmap().isNull());
    }
};

QTEST_MAIN(HelpAboutTest)
#include "HelpAboutTest.moc"
