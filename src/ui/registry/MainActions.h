#pragma once

#include <QObject>

class QAction;
class QWidget;

namespace quenvar::ui {

// The main window's actions with their captions, short cuts, hints and images. Each action
// carries its name as objectName; the window connects what they do and when they are enabled.
struct MainActions {
    explicit MainActions(QWidget* owner);

    QAction* actAddGroup;
    QAction* actAddServer;
    QAction* actEdit;
    QAction* actDelete;
    QAction* actImport;
    QAction* actExport;
    QAction* actClear;
    QAction* actStart;
    QAction* actStop;
    QAction* actOption;
    QAction* actHelpContents;
    QAction* actHelpHomePage;
    QAction* actHelpSupport;
    QAction* actHelpUpdate;
    QAction* actHelpAbout;
    QAction* actFileExit;
    QAction* actOpenMainWindow;
    QAction* actShowMonitorWindow;
};

}  // namespace quenvar::ui
