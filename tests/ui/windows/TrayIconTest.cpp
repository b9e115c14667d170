/*
 * Tests drive TTrayIcon through its child QSystemTrayIcon by emitting activated directly, as the
 * desktop would, and watch which of the wrapper's Click, DblClick and RightClick signals follow.
 * Other cases check that the tool tip is cut to 62 UTF-16 units without splitting a surrogate
 * pair, and that a right click shows the popup menu before RightClick is emitted. The last case
 * checks that the activation state is kept when no notification area exists.
 */
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include "ui/windows/Icons.h"
#include "ui/windows/TrayIcon.h"

using quenvar::ui::Icons;
using quenvar::ui::TTrayIcon;

namespace {

// What the desktop reports when the user acts on the icon.
void Activate(TTrayIcon& tray, QSystemTrayIcon::ActivationReason reason) {
    // Finds the wrapped system tray icon as a child; a failing QVERIFY returns from this helper,
    // not from the calling test.
    auto* icon = tray.findChild<QSystemTrayIcon*>();
    QVERIFY(icon);
    emit icon->activated(reason);
}

}  // namespace

class TrayIconTest : public QObject {
    Q_OBJECT
private slots:
    void toolTipIsCutToSixtyTwoCharacters_data() {
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("kept");
        // Seventy characters whose last eight differ show that exactly the first 62 are kept.
        const QString seventy = QString(62, 'a') + QString(8, 'b');
        QTest::newRow("70 characters") << seventy << QString(62, 'a');
        QTest::newRow("exactly 62") << QString(62, 'c') << QString(62, 'c');
        QTest::newRow("short") << "Quenvar" << "Quenvar";
        QTest::newRow("empty") << "" << "";
        // A character of two UTF-16 units across the cut is dropped whole, never halved.
        const QString emoji = QString::fromUtf8("\xF0\x9F\x94\x92");
        // 61 plain characters plus a two-unit character make 63 units, so the pair straddles the
        // limit and is dropped, leaving 61.
        QTest::newRow("pair across the cut") << QString(61, 'd') + emoji + "tail" << QString(61, 'd');
        // 60 characters plus two units is exactly 62, so the whole character stays and only the
        // tail is cut.
        QTest::newRow("pair before the cut") << QString(60, 'e') + emoji + "tail"
                                             << QString(60, 'e') + emoji;
    }
    void toolTipIsCutToSixtyTwoCharacters() {
        QFETCH(QString, toolTip);
        QFETCH(QString, kept);
        TTrayIcon tray;
        tray.SetToolTip(toolTip);
        QCOMPARE(tray.ToolTip(), kept);
    }

    void mouseActionsBecomeEvents_data() {
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("event");
        QTest::newRow("left click") << int(QSystemTrayIcon::Trigger) << "Click";
        QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << "DblClick";
        QTest::newRow("right click") << int(QSystemTrayIcon::Context) << "RightClick";
        // A middle click maps to no signal, so all three spies must stay empty.
        QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick) << "";
    }
    void mouseActionsBecomeEvents() {
        QFETCH(int, reason);
        QFETCH(QString, event);
        TTrayIcon tray;
        QSignalSpy click(&tray, &TTrayIcon::Click);
        QSignalSpy doubleClick(&tray, &TTrayIcon::DblClick);
        QSignalSpy rightClick(&tray, &TTrayIcon::RightClick);
        Activate(tray, QSystemTrayIcon::ActivationReason(reason));
        // Each spy expects one emission only when the row names its own event, and zero otherwise.
        QCOMPARE(click.size(), event == "Click" ? 1 : 0);
        QCOMPARE(doubleClick.size(), event == "DblClick" ? 1 : 0);
        QCOMPARE(rightClick.size(), event == "RightClick" ? 1 : 0);
    }

    void rightClickOpensTheMenuBeforeTheEvent() {
        TTrayIcon tray;
        QMenu menu;
        menu.addAction("Exit");
        tray.SetPopupMenu(&menu);
        QStringList order;
        connect(&menu, &QMenu::aboutToHide, [&] { order << "menu closed"; });
        connect(&tray, &TTrayIcon::RightClick, [&] { order << "RightClick"; });
        // This zero-delay timer fires during Activate only if showing the menu runs an event loop;
        // it records that the menu is open and closes it so the call can return.
        QTimer::singleShot(0, [&] {
            order << (menu.isVisible() ? "menu open" : "menu not open");
            menu.close();
        });
        Activate(tray, QSystemTrayIcon::Context);
        // The expected order shows RightClick is emitted only after the menu has closed.
        QCOMPARE(order, (QStringList{"menu open", "menu closed", "RightClick"}));
    }

    void withoutANotificationAreaActivatingShowsNothing() {
        // The offscreen platform, like a bare X server, has no notification area: the caller
        // asks first and keeps its main window reachable.
        QVERIFY(!TTrayIcon::IsAvailable());
        TTrayIcon tray;
        tray.SetIcon(Icons::Get(Icons::Id::Application));
        // Activating twice in a row is accepted and leaves the state simply true.
        tray.SetActive(true);
        tray.SetActive(true);
        QVERIFY(tray.Active());
        // Active but not shown: the requested state is kept apart from actual visibility.
        QVERIFY(!tray.IsShown());
        tray.SetActive(false);
        QVERIFY(!tray.Active());
    }
};

QTEST_MAIN(TrayIconTest)
#include "TrayIconTest.moc"
