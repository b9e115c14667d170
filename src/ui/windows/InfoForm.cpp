/*
 * Shows a fixed-size modal message box: a white band holding a 32-pixel icon and a bold title, an
 * optional message line, a read-only details box and an OK button. Controls are placed by absolute
 * geometry from the constants below. Fill sets the text, picks the icon and moves the details box
 * up into the message line's place when there is no message; ShowInfo calls Fill and then blocks
 * in exec until OK closes the dialog.
 */
#include "ui/windows/InfoForm.h"

#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "ui/windows/Icons.h"

namespace quenvar::ui {

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 320;
constexpr int kBandHeight = 55;
constexpr int kMargin = 12;

// Details box: under the message line, or in its place when there is no message.
constexpr int kDetailsTopUnderMessage = 94;
// Both layouts end at the same height, 94 + 180 = 64 + 210 = 274, so the button fits either way.
constexpr int kDetailsHeightUnderMessage = 180;
constexpr int kDetailsTopAlone = 64;
constexpr int kDetailsHeightAlone = 210;

// Removes only one trailing line break, with "\r\n" counting as one: "a\n\n" becomes "a\n".
QString WithoutEmptyLastLine(QString details) {
    if (details.endsWith(QLatin1String("\r\n")))
        details.chop(2);
    else if (details.endsWith(QLatin1Char('\n')) || details.endsWith(QLatin1Char('\r')))
        details.chop(1);
    return details;
}

}  // namespace

TInfoForm::TInfoForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TInfoForm"));
    setWindowTitle(QStringLiteral("Server Problem with ..."));
    setFixedSize(kWidth, kHeight);

    auto* shape = new QWidget(this);
    shape->setObjectName(QStringLiteral("Shape"));
    shape->setGeometry(0, 0, kWidth, kBandHeight);
    shape->setAutoFillBackground(true);
    QPalette band = shape->palette();
    band.setColor(QPalette::Window, Qt::white);
    shape->setPalette(band);

    infoIcon_ = new QLabel(shape);
    infoIcon_->setObjectName(QStringLiteral("InfoIcon"));
    // Centred in the band: (55 - 32) / 2 = 11.
    infoIcon_->setGeometry(kMargin, (kBandHeight - 32) / 2, 32, 32);

    titleLabel_ = new QLabel(shape);
    titleLabel_->setObjectName(QStringLiteral("TitleLabel"));
    // Starts at 12 + 32 + 12 = 56 and is 480 - 24 - 44 = 412 wide, so it ends at 468, one margin
    // from the right edge.
    titleLabel_->setGeometry(kMargin + 32 + kMargin, 0, kWidth - 2 * kMargin - 44, kBandHeight);
    QFont titleFont = titleLabel_->font();
    titleFont.setPixelSize(15);
    titleFont.setBold(true);
    titleLabel_->setFont(titleFont);
    QPalette titlePalette = titleLabel_->palette();
    titlePalette.setColor(QPalette::WindowText, QColor(0x1f, 0x2d, 0x3d));
    titleLabel_->setPalette(titlePalette);

    infoLabel_ = new QLabel(kDefaultMessage, this);
    infoLabel_->setObjectName(QStringLiteral("InfoLabel"));
    // Spans 64 to 88, leaving space above the details box, which then starts at 94.
    infoLabel_->setGeometry(kMargin, kBandHeight + 9, kWidth - 2 * kMargin, 24);

    messageEdit_ = new QPlainTextEdit(this);
    messageEdit_->setObjectName(QStringLiteral("MessageEdit"));
    messageEdit_->setReadOnly(true);

    btnClose_ = new QPushButton(QStringLiteral("&OK"), this);
    btnClose_->setObjectName(QStringLiteral("btnClose"));
    btnClose_->setDefault(true);
    // 64 + 210 + 8 = 282; the button is 320 - 282 - 8 = 30 high and starts at 480 - 12 - 88 = 380.
    const int buttonTop = kDetailsTopAlone + kDetailsHeightAlone + 8;
    btnClose_->setGeometry(kWidth - kMargin - 88, buttonTop, 88, kHeight - buttonTop - 8);
    // accept ends exec in ShowInfo.
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::accept);
}

void TInfoForm::ShowInfo(const QString& caption, const QString& title, const QString& message,
                         int iconIndex, const QString& details) {
    Fill(caption, title, message, iconIndex, details);
    // Focus is set before exec so OK has it when the dialog appears.
    btnClose_->setFocus();
    exec();
}

void TInfoForm::Fill(const QString& caption, const QString& title, const QString& message,
                     int iconIndex, const QString& details) {
    setWindowTitle(caption);
    // An unknown icon index gives a null icon and so an empty pixmap; the widget's pixel ratio
    // keeps the icon sharp on high-density screens.
    infoIcon_->setPixmap(Icons::Info(iconIndex).pixmap(QSize(32, 32), devicePixelRatioF()));

    const bool hasMessage = !message.isEmpty();
    const int top = hasMessage ? kDetailsTopUnderMessage : kDetailsTopAlone;
    const int height = hasMessage ? kDetailsHeightUnderMessage : kDetailsHeightAlone;
    // Geometry is set on every fill because the same dialog can be filled with and without a
    // message.
    messageEdit_->setGeometry(kMargin, top, kWidth - 2 * kMargin, height);

    infoLabel_->setText(message);
    titleLabel_->setText(title);
    messageEdit_->setPlainText(WithoutEmptyLastLine(details));
}

}  // namespace quenvar::ui
