// Shows the auxiliary windows with sample content and writes a PNG of each, and a sheet of every
// icon, into the folder given as the first argument. Used to look at them at several scales.
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include "WidgetTestTools.h"
#include "ui/windows/AboutForm.h"
#include "ui/windows/BusyFrames.h"
#include "ui/windows/ExecutingPanel.h"
#include "ui/windows/HelpTopics.h"
#include "ui/windows/HelpWindow.h"
#include "ui/windows/Icons.h"
#include "ui/windows/InProgressAnimation.h"
#include "ui/windows/InfoForm.h"
#include "ui/windows/WaitForCloseForm.h"

using namespace quenvar::ui;

namespace {

void Save(QWidget& widget, const QString& folder, const QString& name) {
    quenvar::test::SaveWidgetShot(widget, folder, name);
    widget.hide();  // the next window is shot alone
}

QImage IconSheet(qreal ratio) {
    const QList<Icons::Id> ids = Icons::All();
    const int columns = 4;
    const int cellWidth = 250;
    const int cellHeight = 40;
    const int busyRowHeight = 44;
    // Rounds up, so 21 icons over 4 columns give (21 + 3) / 4 = 6 rows.
    const int rows = int((ids.size() + columns - 1) / columns);
    // The busy row and a 10-pixel margin go below the icon rows; with 6 rows the sheet is 1000 by
    // 294 logical pixels.
    const QSize size(columns * cellWidth, rows * cellHeight + busyRowHeight + 10);
    // The buffer is scaled by the ratio while the device pixel ratio keeps drawing coordinates
    // logical, so a 2.0 sheet 1000 logical pixels wide is 2000 pixels wide.
    QImage sheet(size * ratio, QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(ratio);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    for (int i = 0; i < ids.size(); ++i) {
        // Icon i goes to column i modulo 4 and row i divided by 4; icon 5 lands in column 1, row
        // 1, at x 256 and y 44.
        const int x = (i % columns) * cellWidth + 6;
        const int y = (i / columns) * cellHeight + 4;
        const QIcon icon = Icons::Get(ids[i]);
        // The icon is drawn at 16, 24 and 32 pixels side by side, each at the sheet's ratio, with
        // offsets of 8, 4 and 0 that put all three centers 16 pixels below y.
        painter.drawPixmap(x, y + 8, icon.pixmap(QSize(16, 16), ratio));
        painter.drawPixmap(x + 22, y + 4, icon.pixmap(QSize(24, 24), ratio));
        painter.drawPixmap(x + 52, y, icon.pixmap(QSize(32, 32), ratio));
        painter.setPen(Qt::black);
        painter.drawText(QRect(x + 90, y, cellWidth - 96, 32), Qt::AlignVCenter,
                         Icons::Name(ids[i]));
    }
    const int busyTop = rows * cellHeight + 6;
    for (int frame = 0; frame < BusyFrames::kCount; ++frame)
        BusyFrames::Paint(painter, QRectF(6 + frame * 38, busyTop, 32, 32), frame);
    return sheet;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Quenvar");
    // The folder defaults to the current one; an optional second argument is appended to every
    // output name, so several runs can share one folder.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    const QString suffix = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QDir().mkpath(folder);
    TInProgressAnimation::Instance().Start();

    TInfoForm info;
    info.Fill("Server Problem with SQL01\\SALES", "Server Problem with SQL01\\SALES",
              TInfoForm::kDefaultMessage, 9,
              "Error No: Connect  [FreeTDS][SQL Server]Unable to connect: Adaptive Server is "
              "unavailable or does not exist\n[FreeTDS][SQL Server]Unable to connect to data "
              "source\n");
    Save(info, folder, "info" + suffix);
    // The same form is refilled and shot again, this time with an empty message argument.
    info.Fill("Login Failure with SQL02", "Login Failure with SQL02", QString(), 10,
              "The login 'monitor' is not a member of the sysadmin role.");
    Save(info, folder, "info-no-message" + suffix);

    TWaitForCloseForm wait;
    wait.SetTasks({"SQL01\\SALES", "Accounting (SQL02)"});
    Save(wait, folder, "wait" + suffix);

    TAboutForm about;
    Save(about, folder, "about" + suffix);

    HelpWindow help;
    help.GoHome();
    Save(help, folder, "help-start" + suffix);
    // The second help shot reaches its page through HelpPath and PageFile, the same route the
    // windows' topics take.
    help.ShowPage(HelpTopics::PageFile(HelpTopics::HelpPath(HelpTopics::kAddingServers)));
    Save(help, folder, "help-adding" + suffix);

    QWidget page;
    page.resize(480, 260);
    page.setAutoFillBackground(true);
    page.setPalette(QPalette(Qt::white));
    // The panel is a child of a white page, so the shot shows it against a plain background.
    TExecutingPanel panel(&page, -10);
    panel.SetText("Report is being generated");
    panel.SetActive(true);
    Save(page, folder, "busy-panel" + suffix);

    IconSheet(1.0).save(folder + "/icons-1x" + suffix + ".png");
    IconSheet(2.0).save(folder + "/icons-2x" + suffix + ".png");
    // The event loop is never run; every shot is taken directly as the windows are shown.
    return 0;
}
