/*
 * Checks the auxiliary windows through Qt Test: message boxes that take queued answers and record
 * what they showed, the information window's layout and details trimming, the shared busy
 * animation that repaints registered boxes, the executing panel that centres itself over its
 * parent, and the closing window. The animation is a single instance shared by all test functions,
 * so the tests remove or destroy the boxes they register, and several later checks expect its
 * timer to be stopped when nothing is registered. initTestCase starts it once before any test, and
 * cleanup empties the record of shown message texts after each test so counts start from zero.
 */
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <memory>

#include "ui/windows/BusyFrames.h"
#include "ui/windows/BusyPaintBox.h"
#include "ui/windows/ExecutingPanel.h"
#include "ui/windows/InProgressAnimation.h"
#include "ui/windows/InfoForm.h"
#include "ui/windows/MessageBox.h"
#include "ui/windows/WaitForCloseForm.h"

using namespace quenvar::ui;

class AuxWindowsTest : public QObject {
    Q_OBJECT
private slots:
    // Started once for the whole run; the timer test later still expects IsRunning to be false
    // while no box is registered.
    void initTestCase() { TInProgressAnimation::Instance().Start(); }
    // Without this, shown() would keep the texts of earlier tests and the size check below would
    // count them.
    void cleanup() { MessageBox::clearShown(); }

    // ---- message boxes ----

    void queuedAnswersAreUsedInOrderAndTextsRecorded() {
        // Answers are queued and taken in call order whatever the kind of box: the question gets
        // No and the error gets Ok, and no real dialog opens.
        MessageBox::setNextAnswer(QMessageBox::No);
        MessageBox::setNextAnswer(QMessageBox::Ok);
        QCOMPARE(MessageBox::question(nullptr, "Do you want to clear all data?"), QMessageBox::No);
        QCOMPARE(MessageBox::error(nullptr, "Inavalid file format or file is corrupt!"),
                 QMessageBox::Ok);
        // Both queued answers are used up, and both texts are kept in the order the boxes were
        // asked for.
        QVERIFY(!MessageBox::hasPendingAnswers());
        QCOMPARE(MessageBox::shown().size(), 2);
        QCOMPARE(MessageBox::shown()[0].kind, MessageBox::Kind::Question);
        QCOMPARE(MessageBox::shown()[0].text, QString("Do you want to clear all data?"));
        QCOMPARE(MessageBox::lastText(), QString("Inavalid file format or file is corrupt!"));
    }

    void realBoxCarriesTheApplicationCaption() {
        // The caption checked below is taken from the application name.
        QCoreApplication::setApplicationName("Quenvar");
        QString seenCaption;
        // With no queued answer a real modal box opens and question blocks; the zero-timeout timer
        // fires inside its event loop, reads the caption and clicks No so the call can return.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            seenCaption = box->windowTitle();
            box->button(QMessageBox::No)->click();
        });
        QCOMPARE(MessageBox::question(nullptr, "Sure?"), QMessageBox::No);
        QCOMPARE(seenCaption, QString("Quenvar"));
    }

    // ---- information window ----

    void detailsBoxTakesTheMessagePlaceWithoutAMessage_data() {
        // With a message the details box sits at y 94 and is 180 high; without one it moves up 30
        // to y 64 and grows by 30 to 210, so its bottom edge stays at 274.
        QTest::addColumn<QString>("message");
        QTest::addColumn<QRect>("detailsGeometry");
        QTest::newRow("with message") << TInfoForm::kDefaultMessage << QRect(12, 94, 456, 180);
        QTest::newRow("without message") << QString() << QRect(12, 64, 456, 210);
    }
    void detailsBoxTakesTheMessagePlaceWithoutAMessage() {
        QFETCH(QString, message);
        QFETCH(QRect, detailsGeometry);
        TInfoForm form;
        form.Fill("Server Problem with SQL01", "Server Problem with SQL01", message, 9, "details");
        auto* details = form.findChild<QPlainTextEdit*>("MessageEdit");
        QCOMPARE(details->geometry(), detailsGeometry);
        QCOMPARE(form.findChild<QLabel*>("InfoLabel")->text(), message);
        QCOMPARE(form.windowTitle(), QString("Server Problem with SQL01"));
        QCOMPARE(form.findChild<QLabel*>("TitleLabel")->text(), QString("Server Problem with SQL01"));
        QVERIFY(!form.findChild<QLabel*>("InfoIcon")->pixmap().isNull());
    }

    void detailsLoseOnlyOneTrailingLineBreak_data() {
        // One trailing line break, LF or CRLF, is removed: "a\nb\n" becomes "a\nb", its inner
        // break kept, and an empty text stays empty.
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "Login failed." << "Login failed.";
        QTest::newRow("line feed") << "Login failed.\n" << "Login failed.";
        QTest::newRow("crlf") << "Login failed.\r\n" << "Login failed.";
        QTest::newRow("inner breaks kept") << "a\nb\n" << "a\nb";
        QTest::newRow("empty") << "" << "";
    }
    void detailsLoseOnlyOneTrailingLineBreak() {
        QFETCH(QString, details);
        QFETCH(QString, shown);
        TInfoForm form;
        form.Fill("c", "t", "m", 10, details);
        QCOMPARE(form.findChild<QPlainTextEdit*>("MessageEdit")->toPlainText(), shown);
    }

    void escapeClosesTheInformationWindow() {
        TInfoForm form;
        // ShowInfo runs modally, so Escape is sent from a timer that fires inside its loop; once
        // ShowInfo returns the form must be hidden.
        QTimer::singleShot(0, [&] { QTest::keyClick(&form, Qt::Key_Escape); });
        form.ShowInfo("c", "t", "m", 9, "d");
        QVERIFY(!form.isVisible());
    }

    // ---- busy animation ----

    void registeredBoxesShowTheSameFrameAndRemovalStopsOnlyOne() {
        auto& animation = TInProgressAnimation::Instance();
        BusyPaintBox first;
        BusyPaintBox second;
        // Adding the same box twice leaves it registered once, since one removal below is enough
        // for IsRegistered to be false.
        animation.AddPaintBox(&first);
        animation.AddPaintBox(&first);
        animation.AddPaintBox(&second);
        animation.AdvanceFrame();
        QCOMPARE(first.Frame(), animation.Frame());
        QCOMPARE(second.Frame(), animation.Frame());

        animation.RemovePaintBox(&first);
        QVERIFY(!animation.IsRegistered(&first));
        // After removal the box keeps its last frame while the one still registered follows the
        // animation.
        const int stopped = first.Frame();
        animation.AdvanceFrame();
        QCOMPARE(first.Frame(), stopped);
        QCOMPARE(second.Frame(), animation.Frame());
        animation.RemovePaintBox(&second);
    }

    void framesWrapAfterTheLastOfTwentySix() {
        auto& animation = TInProgressAnimation::Instance();
        // Steps to the last index, kCount - 1; one more advance must wrap to frame 0.
        while (animation.Frame() != BusyFrames::kCount - 1)
            animation.AdvanceFrame();
        animation.AdvanceFrame();
        QCOMPARE(animation.Frame(), 0);
    }

    void timerRunsOnlyWhileBoxesAreRegisteredAndAdvances() {
        auto& animation = TInProgressAnimation::Instance();
        QVERIFY(!animation.IsRunning());
        BusyPaintBox box;
        animation.AddPaintBox(&box);
        QVERIFY(animation.IsRunning());
        const int start = box.Frame();
        // QTRY_VERIFY spins the event loop until its timeout, so the frame can change only if the
        // running timer advances it.
        QTRY_VERIFY(box.Frame() != start);
        animation.RemovePaintBox(&box);
        QVERIFY(!animation.IsRunning());
    }

    void destroyedBoxLeavesTheAnimation() {
        auto& animation = TInProgressAnimation::Instance();
        auto box = std::make_unique<BusyPaintBox>();
        animation.AddPaintBox(box.get());
        // Destroying the box must unregister it; with nothing left the timer stops, and the next
        // advance must not reach the freed pointer.
        box.reset();
        QVERIFY(!animation.IsRunning());
        animation.AdvanceFrame();  // must not touch the destroyed box
    }

    // ---- busy panel ----

    void panelCentresAndAnimatesOnlyWhileActive() {
        QWidget page;
        page.resize(600, 400);
        page.show();
        // The second argument shifts the centred position vertically; the panel stays hidden until
        // activated.
        TExecutingPanel panel(&page, -10);
        panel.SetText("Report is being generated");
        QVERIFY(!panel.isVisibleTo(&page));

        panel.SetActive(true);
        QVERIFY(panel.isVisibleTo(&page));
        QVERIFY(panel.width() >= 210);
        QCOMPARE(panel.height(), 50);
        // The panel is at least 210 wide and 50 high; in the 600 by 400 page its y is (400 - 50) /
        // 2 - 10 = 165.
        QCOMPARE(panel.pos(), QPoint((600 - panel.width()) / 2, (400 - 50) / 2 - 10));
        auto* label = panel.findChild<QLabel*>("ExecutingLabel");
        QVERIFY(label->geometry().right() < panel.width());
        // The label lies inside the panel and is wide enough for its whole text.
        QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(label->text()));
        QCOMPARE(panel.findChild<QLabel*>("ExecutingLabel")->text(),
                 QString("Report is being generated"));
        QVERIFY(TInProgressAnimation::Instance().IsRegistered(panel.PaintBox()));

        panel.SetText("Data is being generated");
        panel.SetActive(true);  // no change: the label keeps its text
        QCOMPARE(panel.findChild<QLabel*>("ExecutingLabel")->text(),
                 QString("Report is being generated"));

        page.resize(800, 500);
        // Re-centring after the page is resized happens through events, hence QTRY; the new y is
        // (500 - 50) / 2 - 10 = 215.
        QTRY_COMPARE(panel.pos(), QPoint((800 - panel.width()) / 2, (500 - 50) / 2 - 10));

        panel.SetActive(false);
        QVERIFY(!panel.isVisibleTo(&page));
        QVERIFY(!TInProgressAnimation::Instance().IsRegistered(panel.PaintBox()));
    }

    void destroyingAnActivePanelStopsItsAnimation() {
        QWidget page;
        auto panel = std::make_unique<TExecutingPanel>(&page);
        panel->SetActive(true);
        // Destroying a panel while active unregisters its box, so the timer stops.
        panel.reset();
        QVERIFY(!TInProgressAnimation::Instance().IsRunning());
    }

    // ---- closing window ----

    void closingWindowListsTasksAndFinishesWithoutBlocking() {
        TWaitForCloseForm form;
        QCOMPARE(form.windowTitle(), QString("Quenvar - Closing"));
        QCOMPARE(form.findChild<QLabel*>("LabelTitle")->text(),
                 QString("Quenvar is finishing the following tasks, and will the close."));
        QSignalSpy finished(&form, &QDialog::finished);

        // BeginWaiting shows the form without blocking and registers its ImageExecuting box with
        // the animation.
        form.BeginWaiting();  // returns at once
        QVERIFY(form.Waiting());
        QVERIFY(form.isVisible());
        QVERIFY(TInProgressAnimation::Instance().IsRegistered(
            form.findChild<BusyPaintBox*>("ImageExecuting")));

        // Each call replaces the whole task list instead of adding to it.
        form.SetTasks({"SQL01", "SQL02\\SALES"});
        form.SetTasks({"SQL02\\SALES"});
        QCOMPARE(form.Tasks(), QStringList{"SQL02\\SALES"});
        auto* grid = form.findChild<QTableWidget*>("GridViewProgress");
        QCOMPARE(grid->horizontalHeaderItem(0)->text(), QString("Task"));

        // While waiting, neither Escape nor close() hides the form; only FinishWaiting ends it,
        // with Rejected and a single finished signal.
        QTest::keyClick(&form, Qt::Key_Escape);  // Esc neither cancels nor finishes
        QVERIFY(form.isVisible());
        form.close();
        QVERIFY(form.isVisible());

        form.FinishWaiting();
        QVERIFY(!form.isVisible());
        QVERIFY(!form.Waiting());
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].toInt(), int(QDialog::Rejected));
        QVERIFY(!TInProgressAnimation::Instance().IsRunning());
    }

    void cancelEndsTheClosingWindowWithOk() {
        TWaitForCloseForm form;
        QSignalSpy cancelled(&form, &TWaitForCloseForm::cancelled);
        QSignalSpy finished(&form, &QDialog::finished);
        form.BeginWaiting();
        // The cancel button emits cancelled once and ends the dialog with Accepted instead of the
        // Rejected that FinishWaiting gives.
        form.findChild<QPushButton*>("btnCancel")->click();
        QCOMPARE(cancelled.size(), 1);
        QCOMPARE(finished[0][0].toInt(), int(QDialog::Accepted));
        QVERIFY(!form.Waiting());
        QVERIFY(!form.isVisible());

        // Shown again for the next exit, it works the same.
        form.BeginWaiting();
        QVERIFY(form.isVisible());
        form.FinishWaiting();
        QCOMPARE(finished.size(), 2);
    }
};

QTEST_MAIN(AuxWindowsTest)
#include "AuxWindowsTest.moc"
