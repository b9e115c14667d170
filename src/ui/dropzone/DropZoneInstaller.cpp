/*
 * Connects the drop zone strip to the main window. ServerBands takes a snapshot of every server
 * that has a live record. InstallDropZone gives the strip a band source that calls ServerBands on
 * each paint, fills the window's hooks and wires the signals. QPointers on both objects make any
 * call after either one is gone do nothing. The strip itself is returned to the caller.
 */
#include "dropzone/DropZoneInstaller.h"

#include <QAction>
#include <QPointer>

#include "dropzone/SuspendForm.h"
#include "engine/monitor/ServerInfo.h"
#include "engine/monitor/ServerList.h"
#include "registry/MainActions.h"
#include "registry/MainForm.h"
#include "view/ServerLiveRecord.h"

namespace quenvar::ui {

QList<TDropZoneBand> ServerBands(TMainForm& mainForm) {
    QList<TDropZoneBand> bands;
    const TServerList& servers = mainForm.Servers();
    bands.reserve(servers.Count());
    for (int i = 0; i < servers.Count(); ++i) {
        const TServerInfo* server = servers.Items(i);
        const TServerLiveRecord* record = mainForm.LiveRecordOf(server);
        // Servers without a live record are skipped, so there can be fewer bands than servers.
        if (!record)
            continue;
        // The values are copied into the band, and a server that is still refreshing shows as
        // Connecting.
        const auto& values = record->DropZone().Values();
        bands.push_back(TDropZoneBand{QString::fromStdString(server->DisplayName()),
                                      server->Refreshing(),
                                      {values.begin(), values.end()}});
    }
    return bands;
}

std::unique_ptr<TSuspendForm> InstallDropZone(TMainForm& mainForm, MainFormDialogs& dialogs) {
    auto strip = std::make_unique<TSuspendForm>();
    const QPointer<TSuspendForm> form(strip.get());
    const QPointer<TMainForm> main(&mainForm);
    // Once the main window is gone, the source returns an empty list.
    form->SetBandSource([main] { return main ? ServerBands(*main) : QList<TDropZoneBand>(); });

    // Each hook captures the QPointer, so calling it after the strip is destroyed does nothing.
    dialogs.SetRowCount = [form](int servers) {
        if (form)
            form->SetRowCount(servers);
    };
    dialogs.ShowMonitorWindow = [form](bool show) {
        if (form)
            form->setVisible(show);
    };
    dialogs.SetMonitorOpacity = [form](int opacity) {
        if (form)
            form->SetOpacity(opacity);
    };

    QAction* btnMonitorWindow = mainForm.Actions().actShowMonitorWindow;
    // The action's checked state follows every show and hide of the strip.
    QObject::connect(form, &TSuspendForm::VisibilityChanged, btnMonitorWindow,
                     &QAction::setChecked);
    QObject::connect(form, &TSuspendForm::DblClick, &mainForm, &TMainForm::TrayIconDblClick);
    QObject::connect(&mainForm, &TMainForm::Closed, form, [form] {
        // Tag 1 is the only value closeEvent accepts, so it is set just before close; the form as
        // context drops this connection if the strip goes first.
        form->SetTag(1);
        form->close();
    });
    return strip;
}

}  // namespace quenvar::ui
