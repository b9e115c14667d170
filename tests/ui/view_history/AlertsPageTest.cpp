// The Alerts page on a history file written by the monitor's writer: the grid's merge with the
// stored alerts, Clear, Open Message in the details window, the jump to the History page; and
// the details window's SQL colouring.
#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <memory>

#include "RecordedHistory.h"
#include "engine/history/HistoryReader.h"
#include "view/history/AlertsPage.h"
#include "view/history/DateEditBox.h"
#include "view/history/HistoryChart.h"
#include "view/live/ProcessGridModel.h"
#include "view/history/HistoryPage.h"
#include "view/track/SqlHighlighter.h"
#include "view/track/TrackForm.h"
#include "windows/MessageBox.h"

using namespace quenvar;
using namespace quenvar::test;
using namespace quenvar::ui;

namespace {

// The character format at position of a document, as typed and as coloured by a highlighter.
QTextCharFormat FormatAt(QTextDocument* document, int position) {
    // A syntax highlighter stores its colours in the block layout's format ranges, so those are
    // searched first by the offset within the block.
    const QTextBlock block = document->findBlock(position);
    const int inBlock = position - block.position();
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        if (inBlock >= range.start && inBlock < range.start + range.length)
            return range.format;
    // Text that no highlighter touched falls back to the typed format. QTextCursor::charFormat
    // gives the format of the character before the cursor, which is why the cursor is placed one
    // past the position.
    QTextCursor cursor(document);
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

}  // namespace

class AlertsPageTest : public QObject {
    Q_OBJECT

private:
    // init creates both members again for each test, and cleanup destroys them.
    std::unique_ptr<RecordedHistory> history_;
    std::unique_ptr<TAlertsPage> page_;

    // Reads the ID column, which the grid hides, so that row identity can be checked apart from
    // the message text.
    QList<qint64> GridIds() const {
        QList<qint64> ids;
        QTableWidget* grid = page_->GridViewAlert();
        for (int row = 0; row < grid->rowCount(); ++row)
            ids.append(grid->item(row, TAlertsPage::ID)->text().toLongLong());
        return ids;
    }

    QString Cell(int row, int column) const {
        return page_->GridViewAlert()->item(row, column)->text();
    }

    // Counts alerts through a separate reader on the same file, so it shows what is stored no
    // matter what the grid shows.
    long long StoredAlerts() {
        return static_cast<long long>(THistoryReader(history_->view).Alerts().size());
    }

private slots:
    // The source lambda returns the view of whatever history_ holds at call time, so each test's
    // fresh file is the one the page reads.
    void init() {
        history_ = std::make_unique<RecordedHistory>();
        page_ = std::make_unique<TAlertsPage>();
        page_->SetHistorySource([this] { return &history_->view; });
        page_->resize(900, 400);
        page_->show();
        MessageBox::clearShown();
        TTrackForm::SetShowWithoutWaiting(true);
    }

    // The page is destroyed before the history it reads from. Any answer queued with setNextAnswer
    // must have been used by a message box.
    void cleanup() {
        page_.reset();
        history_.reset();
        QVERIFY(!MessageBox::hasPendingAnswers());
        MessageBox::clearShown();
    }

    // Alerts get IDs 1, 2 and 3 in the order they are written. The Time cell shows the date and
    // time to the second.
    void theGridMergesTheStoredAlerts() {
        history_->writer.WriteAlert("first", 0, "", At(9, 8, 0, 0));
        history_->writer.WriteAlert("second", 1, "", At(9, 9, 0, 0));
        history_->writer.WriteAlert("third", 2, "550 relay denied", At(9, 10, 2, 30));
        page_->EnsureLoaded();
        QCOMPARE(GridIds(), (QList<qint64>{1, 2, 3}));
        QCOMPARE(Cell(0, TAlertsPage::Message), QStringLiteral("first"));
        QCOMPARE(Cell(2, TAlertsPage::Time), QStringLiteral("2024-03-09 10:02:30"));
        QCOMPARE(Cell(2, TAlertsPage::Result), QStringLiteral("550 relay denied"));
        // This item is kept so the test can check that later refreshes reuse the same item objects
        // instead of rebuilding the rows.
        QTableWidgetItem* third = page_->GridViewAlert()->item(2, TAlertsPage::Message);

        // A new alert is appended; the rows shown stay as they are.
        history_->writer.WriteAlert("fourth", 7, "", At(9, 11, 0, 0));
        page_->RefreshAlerts();
        QCOMPARE(GridIds(), (QList<qint64>{1, 2, 3, 4}));
        QCOMPARE(page_->GridViewAlert()->item(2, TAlertsPage::Message), third);

        // The purge of old alerts removes their rows.
        history_->writer.Purge(At(9, 9, 30, 0));
        page_->RefreshAlerts();
        QCOMPARE(GridIds(), (QList<qint64>{3, 4}));
        QCOMPARE(page_->GridViewAlert()->item(0, TAlertsPage::Message), third);

        // Alerts cleared elsewhere leave no rows.
        THistoryReader(history_->view).DeleteAllAlerts();
        page_->RefreshAlerts();
        QCOMPARE(page_->GridViewAlert()->rowCount(), 0);
    }

    // Status 0, 1 and 2 map to "Disabled", "Successful" and "Fail". Any other value, negative
    // values included, leaves the cell empty.
    void theMailStatusIsShownAsText_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("disabled") << 0 << QStringLiteral("Disabled");
        QTest::newRow("sent") << 1 << QStringLiteral("Successful");
        QTest::newRow("failed") << 2 << QStringLiteral("Fail");
        QTest::newRow("unknown") << 3 << QString();
        QTest::newRow("negative") << -1 << QString();
    }

    void theMailStatusIsShownAsText() {
        QFETCH(int, status);
        QFETCH(QString, text);
        history_->writer.WriteAlert("alert", status, "", At(9, 8, 0, 0));
        page_->RefreshAlerts();
        QCOMPARE(Cell(0, TAlertsPage::Status), text);
        QVERIFY(page_->GridViewAlert()->isColumnHidden(TAlertsPage::ID));
        QVERIFY(page_->GridViewAlert()->isColumnHidden(TAlertsPage::Result));
    }

    // The alert is written after the refresh, so the grid is still empty. Clear therefore asks
    // nothing and deletes nothing, because it goes by the grid's rows and not by the store.
    void clearAsksFirstAndDeletesOnlyOnOk() {
        // An empty grid: nothing is asked, nothing deleted.
        page_->RefreshAlerts();
        history_->writer.WriteAlert("not shown yet", 0, "", At(9, 8, 0, 0));
        page_->btnAlertClearClick();
        QVERIFY(MessageBox::shown().isEmpty());
        QCOMPARE(StoredAlerts(), 1LL);

        page_->RefreshAlerts();
        // A Cancel answer leaves both the stored alert and its row in place.
        MessageBox::setNextAnswer(QMessageBox::Cancel);
        page_->btnAlertClearClick();
        QCOMPARE(MessageBox::lastText(), QStringLiteral("Do you want to clear all alert message?"));
        QCOMPARE(MessageBox::shown().last().kind, MessageBox::Kind::Question);
        QCOMPARE(StoredAlerts(), 1LL);
        QCOMPARE(page_->GridViewAlert()->rowCount(), 1);

        // An Ok answer to the second question deletes the stored alert and empties the grid.
        MessageBox::setNextAnswer(QMessageBox::Ok);
        page_->btnAlertClearClick();
        QCOMPARE(MessageBox::shown().size(), 2);
        QCOMPARE(StoredAlerts(), 0LL);
        QCOMPARE(page_->GridViewAlert()->rowCount(), 0);
    }

    // Alert 2 has a failed mail status and a result text. Alert 1 was sent successfully, but its
    // message begins with "Failover".
    void openMessageShowsTheAlertWithBoldLabelsAndAFailedMailInRed() {
        history_->writer.WriteAlert("Failover job 12 blocked 3 processes", 1, "", At(9, 8, 0, 0));
        history_->writer.WriteAlert("Process 61 blocked for 30 seconds", 2,
                                    "Failure sending mail: 550 relay denied", At(9, 10, 2, 30));
        page_->RefreshAlerts();

        page_->btnAlertOpenClick();  // no row selected: nothing
        QCOMPARE(TTrackForm::ShownCount(), 0);

        page_->GridViewAlert()->setCurrentCell(1, TAlertsPage::Message);
        page_->btnAlertOpenClick();
        TTrackForm* form = page_->TrackForm();
        QCOMPARE(TTrackForm::ShownCount(), 1);
        QCOMPARE(form->windowTitle(), QStringLiteral("Alert Message"));
        QCOMPARE(form->CurrentPage(), int(TTrackForm::TextPage));
        QTextDocument* memo = form->InfoMemo()->document();
        // The details text has six lines. This test checks the time, message, mail status and
        // result lines.
        const QStringList lines = memo->toPlainText().split('\n');
        QCOMPARE(lines.size(), 6);
        QVERIFY(lines[0].startsWith(QStringLiteral("Time: ")));
        QVERIFY(lines[0].contains(QStringLiteral("10:02:30")));
        QCOMPARE(lines[2], QStringLiteral("Message: Process 61 blocked for 30 seconds"));
        QCOMPARE(lines[4], QStringLiteral("Mail Status: Fail"));
        QCOMPARE(lines[5], QStringLiteral("Failure sending mail: 550 relay denied"));

        const QString text = memo->toPlainText();
        // Each label's first and last characters are bold. At label size past its start is the
        // space, so one further is the value's first character, which is not bold.
        for (const QString& label : {QStringLiteral("Time:"), QStringLiteral("Message:"),
                                     QStringLiteral("Mail Status:")}) {
            const int at = int(text.indexOf(label));
            QCOMPARE(FormatAt(memo, at).fontWeight(), int(QFont::Bold));
            QCOMPARE(FormatAt(memo, at + int(label.size()) - 1).fontWeight(), int(QFont::Bold));
            QVERIFY(FormatAt(memo, at + int(label.size()) + 1).fontWeight() != int(QFont::Bold));
        }
        // 13 is the length of "Mail Status: ", so the position lands on the "F" of "Fail", and
        // three further is its "l". Both are red.
        const int fail = int(text.indexOf(QStringLiteral("Mail Status: Fail"))) + 13;
        QCOMPARE(FormatAt(memo, fail).foreground().color(), QColor(255, 0, 0));
        QCOMPARE(FormatAt(memo, fail + 3).foreground().color(), QColor(255, 0, 0));
        // The result line under the status is not red, even though it starts with "Failure".
        const int result = int(text.indexOf(QStringLiteral("Failure")));
        QVERIFY(FormatAt(memo, result).foreground().color() != QColor(255, 0, 0));

        // A "Fail" inside the message is the message's own word, not the mail's status.
        page_->GridViewAlert()->setCurrentCell(0, TAlertsPage::Message);
        page_->btnAlertOpenClick();
        const QString first = memo->toPlainText();
        QCOMPARE(first.split('\n')[4], QStringLiteral("Mail Status: Successful"));
        QVERIFY(
            FormatAt(memo, int(first.indexOf(QStringLiteral("Failover")))).foreground().color() !=
            QColor(255, 0, 0));

        // Escape hides the details window.
        QVERIFY(form->isVisible());
        QTest::keyClick(form, Qt::Key_Escape);
        QVERIFY(!form->isVisible());
    }

    // With no row selected, Blocked Event emits nothing. With a row selected, JumpToMoment carries
    // that alert's time.
    void blockedEventAndSettingAskTheView() {
        history_->writer.WriteAlert("alert", 0, "", At(9, 10, 2, 30));
        page_->RefreshAlerts();
        QSignalSpy jumps(page_.get(), &TAlertsPage::JumpToMoment);
        QSignalSpy settings(page_.get(), &TAlertsPage::SettingRequested);

        page_->btnAlertBlockEventClick();  // no row selected
        QCOMPARE(jumps.size(), 0);

        page_->GridViewAlert()->setCurrentCell(0, TAlertsPage::Message);
        page_->btnAlertBlockEventClick();
        QCOMPARE(jumps.size(), 1);
        QCOMPARE(jumps.first().first().value<TDateTime>(), At(9, 10, 2, 30));

        // The toolbar's order, with Setting and Clear each starting a group.
        const QList<QAction*> actions = page_->ToolbarActions();
        // There are six entries, and the null ones at 2 and 4 stand for separators. Setting emits
        // SettingRequested. The popup menu lists Open Message before Blocked Event.
        QCOMPARE(actions.size(), 6);
        QCOMPARE(actions[0]->text(), QStringLiteral("Blocked Event"));
        QCOMPARE(actions[1]->text(), QStringLiteral("Open Message"));
        QVERIFY(actions[2] == nullptr && actions[4] == nullptr);
        actions[3]->trigger();
        QCOMPARE(settings.size(), 1);
        QCOMPARE(actions[5]->text(), QStringLiteral("Clear"));
        QCOMPARE(page_->PopupAlert()->actions(), (QList<QAction*>{actions[1], actions[0]}));
    }

    // The view wires "Blocked Event" to the History page; the alert's moment comes to view.
    void theJumpFromAnAlertShowsItsMomentOnTheHistoryPage() {
        // Polls at 10:00:00 and 10:02:30 record three processes each, and a poll with no processes
        // at 10:04:00 closes the interval.
        history_->Poll(3, At(9, 10, 0, 0), 51);
        history_->Poll(3, At(9, 10, 2, 30), 61);
        history_->Poll(0, At(9, 10, 4, 0));
        history_->writer.WriteAlert("Process 62 blocked for 150 seconds", 0, "", At(9, 10, 2, 30));
        THistoryPage historyPage;
        historyPage.SetHistorySource([this] { return &history_->view; });
        historyPage.resize(900, 500);
        historyPage.show();
        // The History page first shows 1 March, so the jump has to change the day.
        historyPage.DateBox()->SetValue(QDate(2024, 3, 1));
        connect(page_.get(), &TAlertsPage::JumpToMoment, &historyPage, &THistoryPage::ShowMoment);

        page_->RefreshAlerts();
        page_->GridViewAlert()->setCurrentCell(0, TAlertsPage::Message);
        page_->btnAlertBlockEventClick();

        // 10:02:30 is second 36150 of the day, and whole second divided by 600 gives page 60. The
        // grid shows the 10:02:30 poll, whose first spid is 61.
        QCOMPARE(historyPage.DateBox()->Value(), QDate(2024, 3, 9));
        QCOMPARE(historyPage.ScrollBar()->value(), 60);
        QCOMPARE(historyPage.Chart()->Marker(), std::optional<int>(36150));
        QCOMPARE(historyPage.Chart()->MarkerText(), QStringLiteral("10:02:30"));
        QCOMPARE(historyPage.GridModel()->rowCount(), 3);
        QCOMPARE(historyPage.GridModel()->Process(0).spid, 61);
    }

    // indexOf finds each token's first occurrence. "s 7" and "7'" lie inside N'it''s 7', so the
    // doubled quote must not end the string and the 7 must not be coloured as a number. The first
    // "AND @" comes after the two-line block comment.
    void theStatementIsColouredAsTSql_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QColor>("colour");
        const QString statement = QStringLiteral(
            "SELECT name, [order id] FROM dbo.accounts -- balance check\n"
            "WHERE id = 42 AND note = N'it''s 7' /* two\nlines */ AND @limit > 1.5");
        QTest::newRow("keyword") << statement << "SELECT" << TSqlHighlighter::kKeywordColour;
        QTest::newRow("keyword lower case") << "select 1"
                                            << "select" << TSqlHighlighter::kKeywordColour;
        QTest::newRow("identifier")
            << statement << "accounts" << TSqlHighlighter::kIdentifierColour;
        QTest::newRow("bracketed identifier")
            << statement << "order id" << TSqlHighlighter::kIdentifierColour;
        QTest::newRow("variable") << statement << "@limit" << TSqlHighlighter::kIdentifierColour;
        QTest::newRow("number") << statement << "42" << TSqlHighlighter::kNumberColour;
        QTest::newRow("decimal") << statement << "1.5" << TSqlHighlighter::kNumberColour;
        QTest::newRow("line comment") << statement << "balance" << TSqlHighlighter::kCommentColour;
        QTest::newRow("string with a doubled quote")
            << statement << "s 7" << TSqlHighlighter::kStringColour;
        QTest::newRow("digit inside a string")
            << statement << "7'" << TSqlHighlighter::kStringColour;
        QTest::newRow("block comment's second line")
            << statement << "lines" << TSqlHighlighter::kCommentColour;
        QTest::newRow("after the block comment")
            << statement << "AND @" << TSqlHighlighter::kKeywordColour;
    }

    // ShowSQL sets the window title, turns to the read-only SQL page and shows the statement
    // unchanged. The token must be coloured, but not bold.
    void theStatementIsColouredAsTSql() {
        QFETCH(QString, sql);
        QFETCH(QString, token);
        QFETCH(QColor, colour);
        TTrackForm form;
        form.ShowSQL(QStringLiteral("Process 61"), sql);
        QCOMPARE(form.windowTitle(), QStringLiteral("Process 61"));
        QCOMPARE(form.CurrentPage(), int(TTrackForm::SqlPage));
        QVERIFY(form.SynEditor()->isReadOnly());
        QCOMPARE(form.SynEditor()->toPlainText(), sql);
        const int at = int(sql.indexOf(token));
        QTextDocument* document = form.SynEditor()->document();
        QCOMPARE(FormatAt(document, at).foreground().color(), colour);
        QVERIFY(FormatAt(document, at).fontWeight() != int(QFont::Bold));
    }
};

QTEST_MAIN(AlertsPageTest)
#include "AlertsPageTest.moc"
