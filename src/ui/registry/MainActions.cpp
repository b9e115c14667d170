/*
 * Creates the main window's actions and hands them out as fields of one struct. Each action is
 * built by MakeAction, owned by the owner widget and added to it. It gets its caption, an optional
 * menu icon and shortcut, and a tip derived from the caption unless one is given. After all fields
 * are set, the constructor tags Start and Stop with data values and makes the two window toggles
 * checkable.
 */
#include "MainActions.h"

#include <QAction>
#include <QWidget>

#include "windows/Icons.h"

namespace quenvar::ui {

namespace {

// Passed as the image to mean that no icon is set on the action.
constexpr int kNoImage = -1;

// The hint repeats the caption without "&" and without " ...".
QString HintOf(const QString& caption) {
    // Example: "Check for &Updates ..." gives "Check for Updates". Only " ..." with its leading
    // space is removed, so "Add &Group" simply becomes "Add Group".
    QString hint = caption;
    hint.remove('&');
    hint.remove(QStringLiteral(" ..."));
    return hint;
}

QAction* MakeAction(QWidget* owner, const char* name, const QString& caption, int image,
                    const QKeySequence& shortcut = {}, const QString& hint = QString()) {
    auto* action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    if (image != kNoImage)
        action->setIcon(Icons::Menu(image));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    // Only a null hint falls back to the caption. An explicitly empty string, as passed for Main
    // and Monitor, is not null, so those actions get empty tool and status tips.
    const QString tip = hint.isNull() ? HintOf(caption) : hint;
    action->setToolTip(tip);
    action->setStatusTip(tip);
    owner->addAction(action);  // short cuts work wherever the focus is in the window
    return action;
}

}  // namespace

// Members are initialised in their declaration order in the struct, which this list follows; that
// is also the order in which the actions are added to owner.
MainActions::MainActions(QWidget* owner)
    : actAddGroup(MakeAction(owner, "actAddGroup", QStringLiteral("Add &Group"), 0)),
      actAddServer(MakeAction(owner, "actAddServer", QStringLiteral("Add &Server"), 1)),
      actEdit(MakeAction(owner, "actEdit", QStringLiteral("&Edit"), kNoImage)),
      actDelete(MakeAction(owner, "actDelete", QStringLiteral("&Delete"), kNoImage)),
      actImport(MakeAction(owner, "actImport", QStringLiteral("&Import"), 2)),
      actExport(MakeAction(owner, "actExport", QStringLiteral("&Export"), 3)),
      actClear(MakeAction(owner, "actClear", QStringLiteral("C&lear"), kNoImage)),
      actStart(MakeAction(owner, "actStart", QStringLiteral("&Start"), 4,
                          QKeySequence(Qt::CTRL | Qt::Key_S))),
      actStop(MakeAction(owner, "actStop", QStringLiteral("S&top"), 5,
                         QKeySequence(Qt::CTRL | Qt::Key_T))),
      actOption(MakeAction(owner, "actOption", QStringLiteral("&Options"), kNoImage, {},
                           QStringLiteral("Option"))),
      actHelpContents(MakeAction(owner, "actHelpContents", QStringLiteral("&Contents"), 7,
                                 QKeySequence(Qt::Key_F1))),
      actHelpHomePage(MakeAction(owner, "actHelpHomePage", QStringLiteral("&Home Page"), kNoImage)),
      actHelpSupport(MakeAction(owner, "actHelpSupport", QStringLiteral("&Support"), kNoImage)),
      actHelpUpdate(
          MakeAction(owner, "actHelpUpdate", QStringLiteral("Check for &Updates ..."), kNoImage)),
      actHelpAbout(MakeAction(owner, "actHelpAbout", QStringLiteral("&About"), kNoImage)),
      actFileExit(MakeAction(owner, "actFileExit", QStringLiteral("E&xit"), kNoImage)),
      actOpenMainWindow(MakeAction(owner, "actOpenMainWindow", QStringLiteral("Main"), kNoImage,
                                   {}, QStringLiteral(""))),
      actShowMonitorWindow(MakeAction(owner, "actShowMonitorWindow", QStringLiteral("Monitor"),
                                      kNoImage, {}, QStringLiteral(""))) {
    // Start carries 0 and Stop carries 1 in QAction::data.
    actStart->setData(0);
    actStop->setData(1);
    // Checkable, so triggered(bool) reports the new checked state; the main window reads that
    // state to show or hide itself and the monitor strip.
    actOpenMainWindow->setCheckable(true);
    actShowMonitorWindow->setCheckable(true);
}

}  // namespace quenvar::ui
