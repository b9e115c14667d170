/*
 * Builds the closing dialog from a white title band holding a busy paint box, a one-column
 * read-only task table and a Cancel button. The paint box joins the shared TInProgressAnimation on
 * every show and leaves it in done(). Every end passes through done(), which also clears waiting_.
 * reject() lets QDialog::reject through only while finishing_ is set, and only FinishWaiting sets
 * it, so Esc and the close command are dropped.
 */
#include "ui/windows/WaitForCloseForm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/windows/BusyPaintBox.h"
#include "ui/windows/InProgressAnimation.h"

namespace quenvar::ui {

namespace {

constexpr int kBandHeight = 52;
constexpr int kTaskColumnWidth = 400;

// Returns the band and hands back the paint box through the reference, so the constructor can keep
// it in imageExecuting_.
QWidget* MakeTitleBand(QWidget* parent, BusyPaintBox*& paintBox) {
    auto* band = new QFrame(parent);
    band->setObjectName(QStringLiteral("TitleShape"));
    band->setFixedHeight(kBandHeight);
    band->setAutoFillBackground(true);
    QPalette palette = band->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, QColor(0x1f, 0x2d, 0x3d));
    band->setPalette(palette);

    paintBox = new BusyPaintBox(band, 32);
    paintBox->setObjectName(QStringLiteral("ImageExecuting"));

    auto* title = new QLabel(TWaitForCloseForm::TitleText(), band);
    title->setObjectName(QStringLiteral("LabelTitle"));
    title->setWordWrap(true);

    auto* layout = new QHBoxLayout(band);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(12);
    layout->addWidget(paintBox);
    layout->addWidget(title, 1);
    return band;
}

// Header sections are fixed with the last one stretched, so the Task column starts at
// kTaskColumnWidth and grows with the window. The table is read-only and takes no focus.
QTableWidget* MakeTaskGrid(QWidget* parent) {
    auto* grid = new QTableWidget(0, 1, parent);
    grid->setObjectName(QStringLiteral("GridViewProgress"));
    grid->setHorizontalHeaderLabels({QStringLiteral("Task")});
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setColumnWidth(0, kTaskColumnWidth);
    grid->verticalHeader()->hide();
    grid->setShowGrid(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setFocusPolicy(Qt::NoFocus);
    // A selected row looks like any other: the list only informs.
    QPalette palette = grid->palette();
    palette.setColor(QPalette::Highlight, palette.color(QPalette::Base));
    palette.setColor(QPalette::HighlightedText, palette.color(QPalette::Text));
    grid->setPalette(palette);
    return grid;
}

}  // namespace

// The placeholder is replaced case-insensitively, so the returned title never contains it in any
// spelling.
QString TWaitForCloseForm::TitleText() {
    QString text = QStringLiteral(
        "[Product Name] is finishing the following tasks, and will the close.");
    return text.replace(QStringLiteral("[Product Name]"), QStringLiteral("Quenvar"),
                        Qt::CaseInsensitive);
}

TWaitForCloseForm::TWaitForCloseForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TWaitForCloseForm"));
    setWindowTitle(QStringLiteral("Quenvar - Closing"));
    setModal(true);

    QWidget* band = MakeTitleBand(this, imageExecuting_);
    gridViewProgress_ = MakeTaskGrid(this);

    btnCancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    // cancelled is emitted before accept(), so listeners run while the dialog is still open.
    // accept() then ends it Accepted through the overridden done().
    connect(btnCancel_, &QPushButton::clicked, this, [this] {
        emit cancelled();
        accept();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnCancel_);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 10, 10, 10);
    body->addWidget(gridViewProgress_, 1);
    body->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(band);
    layout->addLayout(body, 1);

    // The initial size is the column width plus 40, that is 440 x 300.
    resize(kTaskColumnWidth + 40, 300);
}

void TWaitForCloseForm::BeginWaiting() {
    waiting_ = true;
    open();
}

// finishing_ is true only for the span of the done(Rejected) call, and reject() passes through to
// QDialog only while it is set. Lowering it afterwards makes later Esc presses and close commands
// ignored again.
void TWaitForCloseForm::FinishWaiting() {
    finishing_ = true;
    done(QDialog::Rejected);
    finishing_ = false;
}

// Dropping to zero rows first deletes every old item, so each call rebuilds the list from
// displayNames. An empty list leaves the table with no rows.
void TWaitForCloseForm::SetTasks(const QStringList& displayNames) {
    gridViewProgress_->setRowCount(0);
    gridViewProgress_->setRowCount(int(displayNames.size()));
    for (int row = 0; row < displayNames.size(); ++row)
        gridViewProgress_->setItem(row, 0, new QTableWidgetItem(displayNames[row]));
}

// Reads column 0 of every row. SetTasks gives each row an item, so item() is never null here.
QStringList TWaitForCloseForm::Tasks() const {
    QStringList names;
    for (int row = 0; row < gridViewProgress_->rowCount(); ++row)
        names.append(gridViewProgress_->item(row, 0)->text());
    return names;
}

// Esc and the window's close command arrive here and are dropped unless finishing_ is set.
void TWaitForCloseForm::reject() {
    if (finishing_)
        QDialog::reject();
}

// Runs on every showing, so the animation starts again when the dialog is reopened.
void TWaitForCloseForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    TInProgressAnimation::Instance().AddPaintBox(imageExecuting_);
}

// Cancel's accept(), FinishWaiting's done(Rejected) and a finishing reject() all pass here. The
// paint box therefore leaves the animation and waiting_ drops before QDialog ends the dialog.
void TWaitForCloseForm::done(int result) {
    waiting_ = false;
    TInProgressAnimation::Instance().RemovePaintBox(imageExecuting_);
    QDialog::done(result);
}

}  // namespace quenvar::ui
