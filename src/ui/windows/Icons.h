#pragma once

#include <QIcon>
#include <QList>
#include <QString>

namespace quenvar::ui {

// The program's own icon set (SVG resources under ":/icons/") and the image numbers by which the
// windows speak of them.
class Icons {
public:
    enum class Id {
        Application,
        // Server tree
        Group, Server, ServerReady, ServerPasswordNeeded, ServerNotSysadmin, ServerFailed,
        PathArrow, PageMonitor, PageBlocking, PageHistory, PageReporting, PageAlerts,
        // Menus and toolbars
        AddServer, AddGroup, Edit, Delete, Import, Export, Clear, Start, Stop, Options, Help, Exit,
        Refresh, Kill, Details, Print, ExportReport, SendMail, ZoomIn, ZoomOut, Find, PriorDate,
        NextDate, Today, ClearDate, Report, BlockedEvent, OpenMessage, Setting,
        // Grid rows
        HeadBlocker, BlockedProcess, Alert,
        // Information window
        Information, Warning, Error, Question, ServerProblem, LoginFailure,
    };

    // Tree images: 0 group; 1 server (ready and monitored, or connecting); 2 not a sysadmin;
    // 3 failed; 4 password needed; 9 ready, not monitored; 11 the path bar's separator arrow;
    // 12 to 16 the page nodes Monitor, Process Blocking, History, Reporting, Alerts. The busy
    // animation's frames follow the base images: kTreeBaseImageCount + frame.
    static constexpr int kTreeBaseImageCount = 19;
    static QIcon Tree(int imageIndex);
    // Menu images: 0 add group, 1 add server, 2 import, 3 export, 4 start, 5 stop, 6 options,
    // 7 help contents, 8 edit, 9 delete.
    static QIcon Menu(int imageIndex);
    // Grid row images: 0 a process that blocks others, 1 a blocked process, 2 an alert.
    static QIcon Row(int imageIndex);
    // Information images (32 pixels): 0 information, 1 warning, 2 error, 3 question,
    // 9 a server problem, 10 a login failure.
    static QIcon Info(int imageIndex);

    static QIcon Get(Id id);
    static QString ResourcePath(Id id);  // ":/icons/<name>.svg"
    static QString Name(Id id);
    static QList<Id> All();

    // A frame of the busy animation (0 to 25) drawn at size pixels.
    static QIcon BusyFrame(int frame, int size = 16);
};

}  // namespace quenvar::ui
