// quenvar: the desktop program.
#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstring>
#include <iostream>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

#include "DemoProfile.h"
#include "DesktopDemo.h"
#include "dropzone/DropZoneInstaller.h"
#include "dropzone/SuspendForm.h"
#include "dialogs/InstallDialogs.h"
#include "engine/clock/EngineClock.h"
#include "engine/options/Options.h"
#include "engine/serverlist/ServerListFile.h"
#include "platform/instance/SingleInstanceLock.h"
#include "registry/MainForm.h"
#include "update/CheckUpdatesForm.h"
#include "windows/MessageBox.h"
#include "windows/TrayIcon.h"

namespace {

// A socket pair linking the signal handler to the Qt event loop; it stays at -1 when socketpair
// fails.
int signalPipe[2] = {-1, -1};

// Only writes one byte, which is safe in a signal handler; the real work runs in the event loop
// when the notifier fires.
void OnTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
}

// Needs an exact match at any position after the program name.
bool HasFlag(int argc, char** argv, const char* flag) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], flag) == 0)
            return true;
    return false;
}

void PrintUsage() {
    std::cout << "Usage: quenvar [--demo]\n"
                 "  --demo   run on built-in simulated SQL Servers, in a profile of its own\n";
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quenvar;
    if (HasFlag(argc, argv, "--help") || HasFlag(argc, argv, "-h")) {
        PrintUsage();
        return 0;
    }
    const bool demo = HasFlag(argc, argv, "--demo");
    // The demo's profile takes over the folder variables before anything reads them.
    std::optional<DemoProfile> demoProfile;
    if (demo) {
        try {
            // Only DemoProfileError is caught here; the program exits with 1 before Qt starts.
            demoProfile.emplace();
        } catch (const DemoProfileError& error) {
            std::cerr << "quenvar: " << error.what() << std::endl;
            return 1;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quenvar"));
    // No display name: on X11 Qt would append it to every window title ("Ostrel Quenvar 1 —
    // Quenvar").
    QApplication::setQuitOnLastWindowClosed(false);

    // A second copy ends silently.
    SingleInstanceLock instance;
    // A second copy ends with 0.
    if (!instance.Acquired())
        return 0;

    QString optionsProblem;
    try {
        // A failure keeps the defaults. The reason is shown in a message box only after the main
        // window exists.
        Options.Load();
    } catch (const std::exception& error) {
        optionsProblem = QString::fromStdString(error.what());
    }

    // Declared before mainForm, so it is destroyed after the form and the simulators outlive it.
    ui::DesktopDemo desktopDemo;
    if (demo) {
        try {
            // Runs before the main form is built, so the form reads the demo's new list.
            desktopDemo.Start(ServerListFilePath());
        } catch (const std::exception& error) {
            std::cerr << "quenvar: the demo could not start: " << error.what() << std::endl;
            return 1;
        }
    }

    ui::TMainForm mainForm(EngineClock::System(), ServerListFilePath());
    // The form's Closed signal ends the event loop.
    QObject::connect(&mainForm, &ui::TMainForm::Closed, &app, &QApplication::exit);
    ui::MainFormDialogs dialogs;
    dialogs.CheckForUpdates = [](QWidget* parent) { ui::TCheckUpdatesForm::ShowModal(parent); };
    const std::unique_ptr<ui::TSuspendForm> dropZone = ui::InstallDropZone(mainForm, dialogs);
    ui::InstallDialogs(dialogs, &mainForm, demo);
    // Moved in only after InstallDropZone and InstallDialogs have both filled it.
    mainForm.SetDialogs(std::move(dialogs));

    // The desktop session ending (SIGTERM, SIGINT, SIGHUP) ends the program in order without
    // asking: pause, wait, save, exit 0.
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        // Parented to app, so it lives as long as the event loop; it watches the read end.
        auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &mainForm, [&mainForm] {
            char byte;
            // Draining the byte stops the notifier from firing again for the same signal.
            [[maybe_unused]] const ssize_t read = ::read(signalPipe[0], &byte, 1);
            mainForm.ExitProcedure(true);
        });
        struct sigaction action {};
        action.sa_handler = OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        // SA_RESTART lets system calls interrupted by these signals resume. When socketpair fails,
        // no handlers are installed and the signals keep their default action.
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGHUP, &action, nullptr);
    }
    // The session manager's request to save is answered by saving the server list.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &mainForm,
                     [&mainForm](QSessionManager&) { mainForm.SaveServerList(); });

    const TOption options = Options.Snapshot();
    if (options.ShowMonitorWindow)
        dropZone->show();
    // Starts hidden only when a tray icon can bring the window back; otherwise the window is
    // shown.
    if (options.AutoMinimize && ui::TTrayIcon::IsAvailable()) {
        mainForm.FirstActivation();
    } else {
        mainForm.show();
        // Queued until the event loop runs, so FirstActivation comes after the window is shown.
        QTimer::singleShot(0, &mainForm, [&mainForm] { mainForm.FirstActivation(); });
    }
    if (!optionsProblem.isEmpty())
        ui::MessageBox::warning(&mainForm, QStringLiteral("The options could not all be read (%1); "
                                                          "the rest keep their defaults.")
                                               .arg(optionsProblem));
    // Returns the code given to QApplication::exit, such as the one from Closed.
    return app.exec();
}
