/*
 * Implements the online update dialog: a title band, a read-only text box, a progress bar and two
 * buttons. A single action button switches between check, install and stop roles, and a worker
 * thread runs the upgrader's check or download. Results and upgrader events come back to the UI
 * thread through PostToUi. A finished download accepts the dialog and passes the last file to
 * openFile_. The destructor stops the upgrader and joins the worker before the dialog goes away.
 */
#include "ui/update/CheckUpdatesForm.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "engine/update/DownloadInfo.h"
#include "engine/update/UpdateAddress.h"
#include "platform/Version.h"

namespace quenvar::ui {

namespace {

const char* const kTitleText =
    "We are going to check for updates or notifications for your product. Please make sure you "
    "are connected to the internet.";
const char* const kNoUpdates = "There are no updates available";
constexpr int kTitleHeight = 57;
constexpr int kLogoSize = 32;

QString FromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

// The product's logo: a blue tile with the initial, drawn so that it is sharp at any scale.
QPixmap ProductLogo(qreal devicePixelRatio) {
    // The pixmap is sized in device pixels, and the ratio keeps it at 32 logical pixels; at ratio
    // 2 it is 64 by 64.
    QPixmap logo(QSize(kLogoSize, kLogoSize) * devicePixelRatio);
    logo.setDevicePixelRatio(devicePixelRatio);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1F, 0x5F, 0xA8));
    painter.drawRoundedRect(QRectF(1, 1, kLogoSize - 2, kLogoSize - 2), 6, 6);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(20);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, kLogoSize, kLogoSize), Qt::AlignCenter, "Q");
    return logo;
}

}  // namespace

TCheckUpdatesForm::TCheckUpdatesForm(QWidget* parent) : QDialog(parent) {
    setObjectName("CheckUpdatesForm");
    setWindowTitle("Online Update");
    BuildControls();
    FormCreate();
    // Without a parent, the dialog is centred on its screen's available area.
    if (!parent) {
        if (QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
    }
}

TCheckUpdatesForm::~TCheckUpdatesForm() {
    // A transfer in progress ends at its next progress report, within about a second.
    upgrader_.Stop();
    worker_.Wait();
}

int TCheckUpdatesForm::ShowModal(QWidget* parent) {
    TCheckUpdatesForm form(parent);
    // The dialog lives on the stack; exec returns Accepted after a finished download and Rejected
    // from Close.
    return form.exec();
}

void TCheckUpdatesForm::BuildControls() {
    auto* titleShape = new QFrame(this);
    titleShape->setObjectName("TitleShape");
    titleShape->setFixedHeight(kTitleHeight);
    titleShape->setStyleSheet(
        "#TitleShape { background: white; border: 1px solid white; }"
        "#LabelTitle { color: black; }");

    labelTitle_ = new QLabel(kTitleText, titleShape);
    labelTitle_->setObjectName("LabelTitle");
    labelTitle_->setWordWrap(true);

    auto* logoImage = new QLabel(titleShape);
    logoImage->setObjectName("LogoImage");
    logoImage->setFixedSize(kLogoSize, kLogoSize);
    logoImage->setPixmap(ProductLogo(devicePixelRatioF()));

    auto* titleLayout = new QHBoxLayout(titleShape);
    titleLayout->setContentsMargins(12, 4, 12, 4);
    titleLayout->addWidget(labelTitle_, 1);
    titleLayout->addWidget(logoImage, 0, Qt::AlignVCenter);

    auto* bevel = new QFrame(this);
    bevel->setObjectName("Bevel");
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);

    memoInfo_ = new QPlainTextEdit(this);
    memoInfo_->setObjectName("MemoInfo");
    memoInfo_->setReadOnly(true);
    memoInfo_->setMinimumSize(460, 170);

    progressBarDownload_ = new QProgressBar(this);
    progressBarDownload_->setObjectName("ProgressBarDownload");
    progressBarDownload_->setRange(0, 100);
    progressBarDownload_->setValue(0);

    buttonCheck_ = new QPushButton(this);
    buttonCheck_->setObjectName("ButtonCheck");
    buttonCheck_->setDefault(true);
    // Wide enough for every caption, so the buttons do not move when the role changes.
    int captionWidth = 0;
    for (const char* caption : {"Check for Updates", "Install", "Stop"})
        captionWidth =
            std::max(captionWidth, buttonCheck_->fontMetrics().horizontalAdvance(caption));
    // The width is the widest caption plus two average characters plus 16 pixels.
    buttonCheck_->setMinimumWidth(captionWidth +
                                  2 * buttonCheck_->fontMetrics().averageCharWidth() + 16);
    SetRole(RoleCheck, "Check for Updates");
    connect(buttonCheck_, &QPushButton::clicked, this, &TCheckUpdatesForm::ButtonCheckClick);

    buttonClose_ = new QPushButton("&Close", this);
    buttonClose_->setObjectName("ButtonClose");
    buttonClose_->setMinimumWidth(buttonClose_->sizeHint().width() + 16);
    // Close only rejects; a running job is ended by the destructor.
    connect(buttonClose_, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(buttonCheck_);
    buttons->addWidget(buttonClose_);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 10, 12, 12);
    body->setSpacing(8);
    body->addWidget(memoInfo_, 1);
    body->addWidget(progressBarDownload_);
    body->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(titleShape);
    layout->addWidget(bevel);
    layout->addLayout(body, 1);
    // The dialog takes the layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TCheckUpdatesForm::FormCreate() {
    upgrader_.UpdateInfoURL = UpdateManifestUrl();
    upgrader_.CurrentVersion = FileVersion();
    openFile_ = [](const QString& localFile) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(localFile));
    };
    // The upgrader raises its events on the worker thread; each is carried over to this one.
    upgrader_.OnProgress2 = [this](int singleProgress, int, uint32_t, uint32_t, uint32_t,
                                   const std::string&) {
        // A report is posted only when the percent differs from the last one posted; for example
        // 37, 37, 38 posts 37 and 38.
        if (lastPercentPosted_.exchange(singleProgress) != singleProgress)
            PostToUi([this, singleProgress] { UpgraderProgress2(singleProgress); });
    };
    upgrader_.OnFileEnd = [this](const std::string&, const std::string& localfile, int64_t) {
        // Each file replaces the last one, so only the final file is opened.
        PostToUi([this, file = FromUtf8(localfile)] { UpgraderFileEnd(file); });
    };
    upgrader_.OnFinish = [this] { PostToUi([this] { UpgraderFinish(); }); };
}

void TCheckUpdatesForm::ButtonCheckClick() {
    // The button's role is read back from its "Tag" property, which SetRole writes.
    switch (buttonCheck_->property("Tag").toInt()) {
        case RoleCheck:
            StartCheck();
            break;
        case RoleInstall:
            StartInstall();
            break;
        case RoleStop:
            // The button is disabled so Stop cannot be pressed twice; InstallDone follows when the
            // worker returns.
            buttonCheck_->setEnabled(false);
            upgrader_.Stop();
            break;
    }
}

void TCheckUpdatesForm::StartCheck() {
    buttonCheck_->setEnabled(false);
    SetBusy(true);
    // The results are copied into values on the worker thread, so the queued call carries no
    // reference into the upgrader.
    worker_.Run([this] {
        try {
            bool found = upgrader_.CheckForUpdate();
            QString latest = FromUtf8(upgrader_.LatestVersion);
            QString info = FromUtf8(upgrader_.Info);
            PostToUi([this, found, latest, info] { CheckDone(found, latest, info); });
        } catch (const std::exception& error) {
            PostToUi([this, message = FromUtf8(error.what())] { OperationFailed(message); });
        }
    });
}

void TCheckUpdatesForm::CheckDone(bool updateFound, const QString& latestVersion,
                                  const QString& info) {
    SetBusy(false);
    if (updateFound) {
        // TDownloadInfo is used here only to format the details text.
        TDownloadInfo details;
        details.Details = info.toStdString();
        memoInfo_->setPlainText("Current version: " + FromUtf8(upgrader_.CurrentVersion) +
                                "      Latest version: " + latestVersion + "\n\n" +
                                FromUtf8(details.DetailsText()));
        // Without an update the role stays Check, so the user can try again.
        SetRole(RoleInstall, "Install");
    } else {
        memoInfo_->setPlainText(kNoUpdates);
    }
    buttonCheck_->setEnabled(true);
}

// The check could not reach the manifest: the button stays disabled, only Close is left.
void TCheckUpdatesForm::OperationFailed(const QString& message) {
    SetBusy(false);
    memoInfo_->setPlainText(message);
    buttonCheck_->setEnabled(false);
}

void TCheckUpdatesForm::StartInstall() {
    SetRole(RoleStop, "Stop");
    progressBarDownload_->setValue(0);
    // Resetting to -1 lets the first report, even 0, get through.
    lastPercentPosted_ = -1;
    SetBusy(true);
    // Failures of the check and of the install both end in OperationFailed.
    worker_.Run([this] {
        try {
            TUpgradeOutcome outcome = upgrader_.Start();
            PostToUi([this, outcome] { InstallDone(outcome); });
        } catch (const std::exception& error) {
            PostToUi([this, message = FromUtf8(error.what())] { OperationFailed(message); });
        }
    });
}

// After OnFinish the dialog is closed already; otherwise tell what went wrong. Nothing is left
// to stop, so the button stays "Stop" but disabled.
void TCheckUpdatesForm::InstallDone(const TUpgradeOutcome& outcome) {
    SetBusy(false);
    if (outcome.kind == TUpgradeOutcome::Kind::Finished)
        return;
    // The outcome's message replaces the text box contents.
    memoInfo_->setPlainText(FromUtf8(outcome.message));
    buttonCheck_->setEnabled(false);
}

void TCheckUpdatesForm::UpgraderProgress2(int singleProgress) {
    progressBarDownload_->setValue(singleProgress);
}

void TCheckUpdatesForm::UpgraderFileEnd(const QString& localFile) {
    lastLocalFile_ = localFile;
}

void TCheckUpdatesForm::UpgraderFinish() {
    SetBusy(false);
    // The dialog is accepted first, and the file is opened only if a file was reported.
    accept();
    if (openFile_ && !lastLocalFile_.isEmpty())
        openFile_(lastLocalFile_);
}

void TCheckUpdatesForm::SetRole(Role role, const QString& caption) {
    buttonCheck_->setProperty("Tag", static_cast<int>(role));
    buttonCheck_->setText(caption);
}

void TCheckUpdatesForm::PostToUi(std::function<void()> call) {
    // The queued call runs later on this object's thread, the UI thread, whichever thread posts
    // it.
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void TCheckUpdatesForm::SetBusy(bool busy) {
    // The busy cursor covers only this dialog.
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

}  // namespace quenvar::ui
