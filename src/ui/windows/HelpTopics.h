#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

class QWidget;

namespace quenvar::ui {

// The help pages and the help paths the windows ask for. A help path is the help file beside the
// executable, "<folder of the executable>/Quenvar.chm", optionally followed by "::/" and a page
// name: "<...>/Quenvar.chm::/Reporting.htm". The pages themselves are HTML files in the folder
// "Quenvar.help" beside the executable.
class HelpTopics {
public:
    static inline const QString kStartPage = QStringLiteral("Welcome.htm");

    static inline const QString kOptionsGeneral =
        QStringLiteral("::/Settings and Options - General.htm");
    static inline const QString kOptionsMonitor =
        QStringLiteral("::/Settings and Options - Monitor.htm");
    static inline const QString kOptionsData = QStringLiteral("::/Settings and Options - Data.htm");
    static inline const QString kOptionsAlerts =
        QStringLiteral("::/Settings and Options - Alerts.htm");
    static inline const QString kOptionsMail = QStringLiteral("::/Settings and Options - Mail.htm");
    static inline const QString kReporting = QStringLiteral("::/Reporting.htm");
    static inline const QString kAddingServers =
        QStringLiteral("::/Adding SQL Server Instances.htm");
    static inline const QString kManagingGroups =
        QStringLiteral("::/Managing SQL Server Groups.htm");
    static inline const QString kDropZone = QStringLiteral("::/Drop Zone Window.htm");

    // Every topic the windows open, in the form above.
    static QStringList WindowTopics();

    // "<folder of the executable>/Quenvar.chm".
    static QString HelpFilePath();
    // HelpFilePath() + topic, e.g. HelpPath(kReporting).
    static QString HelpPath(const QString& topic = QString());

    // "<folder of the executable>/Quenvar.help" when it exists; otherwise the help folder of the
    // source tree, which programs run from the build tree use.
    static QString Folder();

    // The page file a help path names: the part after "::/" (without any "#anchor"), or the start
    // page when there is none. Only file names inside the help folder are answered: a topic that
    // climbs out of it gives an empty string.
    static QString PageFile(const QString& helpPath);
    // The "#anchor" of a help path's topic, without "#"; empty when none.
    static QString Anchor(const QString& helpPath);
};

// Opens the help window on the page of helpPath. command and data are accepted for the callers'
// sake and must be 0 (show a topic). Returns 1 when the window shows the page, 0 when the page
// does not exist (the window then says so).
int ShowHelpTopic(QWidget* owner, const QString& helpPath, int command = 0, qintptr data = 0);

}  // namespace quenvar::ui
