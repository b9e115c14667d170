/*
 * Builds and fills the details dialog: a stacked widget holds a read-only, unwrapped SQL editor
 * with a TSqlHighlighter attached, and a rich-text memo. ShowSQL and ShowText each pick a page,
 * set the caption and fill that page's editor, then call ShowModally. ShowModally centres the
 * window on the primary screen and either runs the modal loop or, when the file-level test switch
 * is on, just shows the window and counts the call. That switch and its counter are shared by
 * every instance in the process.
 */
#include "TrackForm.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "SqlHighlighter.h"
#include "view/QtDateTime.h"

namespace quenvar::ui {

namespace {

// Shared by all instances and set only through SetShowWithoutWaiting, which also resets shownCount
// to zero; shownCount grows only on the no-wait path of ShowModally.
bool showWithoutWaiting = false;
int shownCount = 0;

// Sizes the font in pixels rather than points; the style hint picks a fallback of the same kind
// when the named family is not installed.
QFont PixelFont(const QString& family, QFont::StyleHint hint, int pixelSize) {
    QFont font(family);
    font.setStyleHint(hint);
    font.setPixelSize(pixelSize);
    return font;
}

// The system's short date and long time, without a time zone name.
QString LocalTimeText(TDateTime time) {
    const QLocale locale = QLocale::system();
    const QDateTime value = QDateTimeFromDayNumber(time);
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // Strips a time-zone field from the locale's long time format, together with any spaces before
    // it and optional parentheses around it: for example "HH:mm:ss t" becomes "HH:mm:ss".
    timeFormat.remove(QRegularExpression(QStringLiteral("\\s*\\(?t+\\)?")));
    return locale.toString(value.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(value.time(), timeFormat.trimmed());
}

// Writes label in bold, then a space and value in the plain format. An empty value leaves just the
// label and a trailing space, which ShowText uses before it writes the status in pieces.
void AppendLabelled(QTextCursor& cursor, const QString& label, const QString& value,
                    const QTextCharFormat& plain) {
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(label, bold);
    cursor.insertText(QLatin1Char(' ') + value, plain);
}

}  // namespace

// cxPageControl_ is parented to the dialog at once; the two editors are created without a parent
// and take one when the constructor adds them to the page layouts.
TTrackForm::TTrackForm(QWidget* parent)
    : QDialog(parent),
      cxPageControl_(new QStackedWidget(this)),
      synEditor_(new QPlainTextEdit),
      infoMemo_(new QTextEdit) {
    setObjectName(QStringLiteral("TrackForm"));
    setWindowTitle(QStringLiteral("Details"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumSize(400, 300);
    resize(640, 420);

    cxPageControl_->setObjectName(QStringLiteral("cxPageControl"));
    auto* sqlPage = new QWidget;
    sqlPage->setObjectName(QStringLiteral("cxTabSQL"));
    auto* textPage = new QWidget;
    textPage->setObjectName(QStringLiteral("cxTabText"));

    synEditor_->setObjectName(QStringLiteral("SynEditor"));
    synEditor_->setReadOnly(true);
    synEditor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    synEditor_->setFont(PixelFont(QStringLiteral("Courier New"), QFont::Monospace, 13));
    synEditor_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The highlighter is created on the editor's document, which becomes its parent; it recolours
    // the blocks each time setPlainText replaces the text.
    highlighter_ = new TSqlHighlighter(synEditor_->document());

    infoMemo_->setObjectName(QStringLiteral("InfoMemo"));
    infoMemo_->setReadOnly(true);
    infoMemo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    infoMemo_->setFont(PixelFont(QStringLiteral("Arial"), QFont::SansSerif, 11));
    QPalette memoPalette = infoMemo_->palette();
    memoPalette.setColor(QPalette::Text, Qt::black);
    infoMemo_->setPalette(memoPalette);

    // Pages are added in the order SQL, then Text, so their stack indexes match the SqlPage (0)
    // and TextPage (1) values that the Show methods pass to setCurrentIndex.
    for (auto [page, editor] : {std::pair<QWidget*, QWidget*>{sqlPage, synEditor_},
                                std::pair<QWidget*, QWidget*>{textPage, infoMemo_}}) {
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(editor);
        cxPageControl_->addWidget(page);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cxPageControl_);
}

TTrackForm::~TTrackForm() = default;

void TTrackForm::ShowSQL(const QString& caption, const QString& text) {
    cxPageControl_->setCurrentIndex(SqlPage);
    setWindowTitle(caption);
    synEditor_->setPlainText(text);
    ShowModally();
}

void TTrackForm::ShowText(const QString& caption, const QString& message, const QString& statusText,
                          const QString& result, TDateTime time) {
    cxPageControl_->setCurrentIndex(TextPage);
    setWindowTitle(caption);
    // Every insertion below passes this plain format explicitly, so text written after the bold
    // label or the red part goes back to the memo's font in black.
    infoMemo_->clear();

    QTextCharFormat plain;
    plain.setFont(infoMemo_->font());
    plain.setForeground(QColor(Qt::black));
    QTextCursor cursor(infoMemo_->document());
    // The first block gets the plain format too, so the memo's empty first line matches the text
    // inserted into it.
    cursor.setBlockCharFormat(plain);
    AppendLabelled(cursor, QStringLiteral("Time:"), LocalTimeText(time), plain);
    cursor.insertText(QStringLiteral("\n\n"), plain);
    AppendLabelled(cursor, QStringLiteral("Message:"), message, plain);
    cursor.insertText(QStringLiteral("\n\n"), plain);
    AppendLabelled(cursor, QStringLiteral("Mail Status:"), QString(), plain);
    // The status itself, with a failed mail's "Fail" in red; a "Fail" inside the message text
    // stays as it is.
    const qsizetype fail = statusText.indexOf(QStringLiteral("Fail"));
    if (fail < 0) {
        cursor.insertText(statusText, plain);
    } else {
        QTextCharFormat red = plain;
        red.setForeground(QColor(255, 0, 0));
        cursor.insertText(statusText.left(fail), plain);
        // Only the first occurrence is coloured, exactly four characters long: for "Send Failed",
        // fail is 5, so "Send " is plain, "Fail" is red and "ed" is plain.
        cursor.insertText(statusText.mid(fail, 4), red);
        cursor.insertText(statusText.mid(fail + 4), plain);
    }
    // The mail result goes on its own line under the status.
    cursor.insertText(QStringLiteral("\n") + result, plain);

    // Moves the view back to the top, so the window opens on the Time line rather than at the end
    // of the inserted text.
    infoMemo_->moveCursor(QTextCursor::Start);
    ShowModally();
}

int TTrackForm::CurrentPage() const {
    return cxPageControl_->currentIndex();
}

// Resetting the count here gives each test a fresh tally.
void TTrackForm::SetShowWithoutWaiting(bool on) {
    showWithoutWaiting = on;
    shownCount = 0;
}

int TTrackForm::ShownCount() {
    return shownCount;
}

// Centres the dialog on the primary screen's available area at its current size each time it is
// shown; with no primary screen the position is left as it is. exec blocks until the dialog
// closes, while the test path returns right after show.
void TTrackForm::ShowModally() {
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    if (showWithoutWaiting) {
        ++shownCount;
        show();
        return;
    }
    exec();
}

}  // namespace quenvar::ui
