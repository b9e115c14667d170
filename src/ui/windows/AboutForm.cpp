/*
 * Builds the fixed-width About dialog from a banner strip, the application icon, the program name
 * with its version, a purpose line, the wrapped legal notice, a sunken rule and an OK button that
 * accepts the dialog. The name and notice labels are filled in showEvent rather than in the
 * constructor, so every showing sets them again. After the base show handling, focus goes to OK.
 */
#include "ui/windows/AboutForm.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include "platform/Version.h"
#include "ui/windows/Icons.h"

namespace quenvar::ui {

namespace {

// Height of the banner strip in pixels; its width follows the dialog's fixed width of 440.
constexpr int kBannerHeight = 72;

const QString kLegalNotice = QStringLiteral(
    "Copyright \u00A9 Ostrel Software. All rights reserved.\n"
    "This program is protected by copyright law. Microsoft and SQL Server are trademarks of "
    "Microsoft Corporation.");

// The banner, stretched to the window's width and drawn sharp at any scale.
class Banner : public QWidget {
public:
    // Only the height is fixed, so the layout stretches the banner across the full width.
    explicit Banner(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("BGImage"));
        setFixedHeight(kBannerHeight);
    }

protected:
    // The SVG is loaded on every paint and scaled to the whole widget with its aspect ratio
    // ignored, so it fills the strip at any width and screen scale.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QSvgRenderer renderer(QStringLiteral(":/icons/about-banner.svg"));
        renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
        renderer.render(&painter, QRectF(rect()));
    }
};

// Returns a fixed side x side label with the icon rendered at the parent's device pixel ratio, so
// a 48-pixel logo on a 2x screen uses a 96-pixel image.
QLabel* MakeImage(QWidget* parent, const QString& name, const QIcon& icon, int side) {
    auto* image = new QLabel(parent);
    image->setObjectName(name);
    image->setFixedSize(side, side);
    image->setPixmap(icon.pixmap(QSize(side, side), parent->devicePixelRatioF()));
    return image;
}

}  // namespace

TAboutForm::TAboutForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("TAboutForm"));
    setWindowTitle(QStringLiteral("About"));
    Icons::Get(Icons::Id::Application);  // registers the resources the banner needs

    auto* banner = new Banner(this);
    QLabel* logo = MakeImage(this, QStringLiteral("LogoImage"),
                             Icons::Get(Icons::Id::Application), 48);

    programNameLabel_ = new QLabel(this);
    programNameLabel_->setObjectName(QStringLiteral("ProgramNameLabel"));
    QFont nameFont = programNameLabel_->font();
    // The name is bold at 1.3 times the label's default point size, so a 9-point default gives
    // 11.7 points; it can be selected with the mouse.
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.3);
    nameFont.setBold(true);
    programNameLabel_->setFont(nameFont);
    programNameLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* purpose = new QLabel(QStringLiteral("Blocking monitor for Microsoft SQL Server"), this);
    purpose->setObjectName(QStringLiteral("PurposeLabel"));

    noticeLabel_ = new QLabel(this);
    noticeLabel_->setObjectName(QStringLiteral("NoticeLabel"));
    noticeLabel_->setWordWrap(true);

    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);

    QLabel* decoration = MakeImage(this, QStringLiteral("Image1"),
                                   Icons::Get(Icons::Id::PageMonitor), 24);

    okBitBtn_ = new QPushButton(QStringLiteral("&OK"), this);
    okBitBtn_->setObjectName(QStringLiteral("OkBitBtn"));
    okBitBtn_->setDefault(true);
    // OK is also the default button, so Enter accepts the dialog as well.
    connect(okBitBtn_, &QPushButton::clicked, this, &QDialog::accept);

    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    names->addWidget(programNameLabel_);
    names->addWidget(purpose);
    // The stretch keeps the name and purpose lines at the top of the heading when the logo is
    // taller than they are.
    names->addStretch(1);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(14);
    heading->addWidget(logo, 0, Qt::AlignTop);
    heading->addLayout(names, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(decoration);
    buttons->addStretch(1);
    buttons->addWidget(okBitBtn_);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 14, 16, 12);
    body->setSpacing(10);
    body->addLayout(heading);
    body->addSpacing(4);
    body->addWidget(noticeLabel_);
    // The stretch pushes the rule and the button row to the bottom when the body has spare height.
    body->addStretch(1);
    body->addWidget(bevel);
    body->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(banner);
    // The banner sits flush at the top with no margins; the padded body below it takes any extra
    // height.
    layout->addLayout(body, 1);

    // Only the width is fixed; the height comes from the layout.
    setFixedWidth(440);
}

// Joins the fixed name prefix with FileVersion, converted from a std::string.
QString TAboutForm::ProgramName() {
    return QStringLiteral("Ostrel Quenvar ") + QString::fromStdString(FileVersion());
}

void TAboutForm::showEvent(QShowEvent* event) {
    programNameLabel_->setText(ProgramName());
    noticeLabel_->setText(kLegalNotice);
    QDialog::showEvent(event);
    // Focus is set after the base handler, so OK has it when the dialog appears.
    okBitBtn_->setFocus();
}

}  // namespace quenvar::ui
