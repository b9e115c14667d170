// The drop zone strip on its own: band sizes, what it paints, the mouse, closing, transparency
// and its placement in the registry.
#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "TempProfile.h"
#include "dropzone/ScreenPlacement.h"
#include "dropzone/SuspendForm.h"
#include "platform/registry/RegistryKey.h"
#include "platform/registry/RegistryStore.h"

using namespace quenvar;
using namespace quenvar::ui;

namespace {

// Registry path, below HKEY_CURRENT_USER, where the strip keeps its placement. StorePosition
// writes a placement there before a strip is built.
const std::string kPositionKey = "Ostrel Software\\Quenvar\\Monitor\\Position";

// The loose thresholds also count anti-aliased edge pixels of the red bars.
bool IsRed(QRgb pixel) {
    return qRed(pixel) > 150 && qGreen(pixel) < 70 && qBlue(pixel) < 70;
}

// Text in the strip's greys, anti-aliased against its light blue background.
bool IsGreyText(QRgb pixel, int darkerThan) {
    // Near-equal channels make a grey. darkerThan separates lighter text from darker text: 200
    // catches both the loading text and the title, while 100 catches only the darker title.
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    return std::abs(r - g) < 12 && std::abs(g - b) < 12 && r < darkerThan;
}

double RedShare(const QImage& image, const QRect& area) {
    // Counts red pixels over the area including its right and bottom edges, then divides by the
    // area's pixel count. The area must be non-empty and inside the image.
    int red = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            red += IsRed(image.pixel(x, y));
    return static_cast<double>(red) / (area.width() * area.height());
}

int GreyTextPixels(const QImage& image, const QRect& area, int darkerThan = 200) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += IsGreyText(image.pixel(x, y), darkerThan);
    return count;
}

QImage Picture(TSuspendForm& strip) {
    // grab() renders the widget into a pixmap, so the strip does not have to be shown to be
    // painted.
    return strip.grab().toImage();
}

// The values follow TDropZoneBand's field order: name, connecting flag, then the series.
TDropZoneBand Band(const QString& name, std::vector<double> values, bool connecting = false) {
    return TDropZoneBand{name, connecting, std::move(values)};
}

std::vector<double> Repeat(double value, int count) {
    return std::vector<double>(static_cast<size_t>(count), value);
}

QString RegistryText() {
    QFile file(QString::fromStdString(RegistryStore::DefaultPath()));
    // Returns an empty string when the registry file cannot be opened, so a missing file makes
    // every contains() check fail.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Every value is written as a string, the same form the placement test finds in the file.
void StorePosition(int left, int top, int width, int height) {
    RegistryKey key = RegistryKey::Create(kPositionKey);
    key.WriteString("Left", std::to_string(left));
    key.WriteString("Top", std::to_string(top));
    key.WriteString("Width", std::to_string(width));
    key.WriteString("Height", std::to_string(height));
}

}  // namespace

class SuspendFormTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempProfile> profile_;

private slots:
    void init() { profile_ = std::make_unique<test::TempProfile>(); }
    void cleanup() { profile_.reset(); }

    // The first placement is 198 pixels wide, starting 180 pixels before the screen's right edge.
    // One band is 50 minus the 6 frame pixels, that is 44. Worked heights: 3 bands give
    // 3*44+6=138; 4 give 182; a resize to 126 gives (126-6)/4=30 per band, and 2 bands then give
    // 66. With one band the window is held at 50, so the band shrinks from 48 to 44.
    void firstReportDividesTheHeightAndLaterReportsKeepTheBand() {
        TSuspendForm strip;
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(strip.geometry(), QRect(screen.width() - 180, 30, 198, 50));
        QCOMPARE(strip.RowCount(), -1);

        // Three servers reported into the designed height: the 44 pixels inside the frame are
        // one band, and the window grows to hold three of them.
        strip.SetRowCount(3);
        QCOMPARE(strip.RowHeight(), 44);
        QCOMPARE(strip.height(), 138);
        QCOMPARE(strip.minimumHeight(), 75);
        QCOMPARE(strip.maximumHeight(), 150);

        // A fourth server keeps the band height.
        strip.SetRowCount(4);
        QCOMPARE(strip.RowHeight(), 44);
        QCOMPARE(strip.height(), 4 * 44 + 6);

        // The user's resizing sets the band height, which the next report keeps.
        strip.show();
        strip.resize(strip.width(), 4 * 30 + 6);
        QCOMPARE(strip.RowHeight(), 30);
        strip.SetRowCount(2);
        QCOMPARE(strip.height(), 2 * 30 + 6);

        // When the limits cut the height, the bands share what the window got: nothing is
        // painted past its bottom edge.
        strip.resize(strip.width(), 2 * 48 + 6);
        strip.SetRowCount(1);
        QCOMPARE(strip.height(), 50);
        QCOMPARE(strip.RowHeight(), 44);
        QVERIFY(strip.BandRect(0).bottom() < strip.height() - TSuspendForm::kFrame);
    }

    // With no row count set yet, mid-grey text fills the centre and the corner stays blank. After
    // SetRowCount(0), only the darker title in the top-left corner is painted.
    void paintsLoadingUntilTheServersAreKnownAndTheNameWithoutThem() {
        TSuspendForm strip;
        strip.resize(198, 50);
        const QRect centre(60, 10, 78, 30);
        const QRect topLeft(3, 3, 50, 14);

        QImage loading = Picture(strip);
        QVERIFY(GreyTextPixels(loading, centre) > 10);
        QCOMPARE(GreyTextPixels(loading, topLeft), 0);
        QCOMPARE(GreyTextPixels(loading, centre, 100), 0);  // grey 128, not the dark title

        strip.SetRowCount(0);
        QImage none = Picture(strip);
        QVERIFY(GreyTextPixels(none, topLeft, 100) > 10);  // "Quenvar" in dark grey
        QCOMPARE(GreyTextPixels(none, centre), 0);
    }

    // The source lists Alpha, Beta, Gamma, and BandRect(0) is the top band. Gamma, the last
    // server, is drawn first, so the bands appear in reverse list order.
    void bandsRunFromTheLastServerToTheFirstNewestAtTheLeft() {
        TSuspendForm strip;
        // In list order: "Alpha" constantly at 4 of a range up to 9.5, "Beta" at 9 for its
        // newest 100 values and 0 before, "Gamma" connecting (its old values are not drawn).
        strip.SetBandSource([] {
            std::vector<double> beta = Repeat(9, 100);
            const std::vector<double> idle = Repeat(0, 100);
            beta.insert(beta.end(), idle.begin(), idle.end());
            return QList<TDropZoneBand>{Band("Alpha", Repeat(4, 200)), Band("Beta", beta),
                                        Band("Gamma", Repeat(9, 200), true)};
        });
        strip.SetRowCount(3);
        const QImage picture = Picture(strip);

        const QRect gamma = strip.BandRect(0);
        const QRect beta = strip.BandRect(1);
        const QRect alpha = strip.BandRect(2);
        QCOMPARE(RedShare(picture, gamma), 0.0);
        // A connecting band paints no bars, only grey text in its upper half.
        QVERIFY(GreyTextPixels(picture, gamma.adjusted(0, 0, 0, -gamma.height() / 2)) > 10);

        // The two halves keep a few pixels away from the centre column, so bars on the boundary do
        // not count toward either share.
        const QRect betaNewer(beta.left(), beta.top(), beta.width() / 2 - 2, beta.height());
        const QRect betaOlder(beta.center().x() + 2, beta.top(), beta.width() / 2 - 4,
                              beta.height());
        QVERIFY2(RedShare(picture, betaNewer) > 0.85, "the newest values are at the left");
        QVERIFY(RedShare(picture, betaOlder) < 0.1);

        // 4 in the range -0.5 to 9.5 fills 45 % of the band.
        const double alphaShare = RedShare(picture, alpha);
        // 4 above the bottom of a 10-wide range is 4.5/10 = 45 %. The bounds allow for frame and
        // edge pixels.
        QVERIFY2(alphaShare > 0.38 && alphaShare < 0.52, qPrintable(QString::number(alphaShare)));
    }

    // A right press opens the menu, and the drag that follows moves nothing. A left drag from
    // (60,20) to (90,35) moves the strip by (30,15) to (130,115), and a middle drag by -10 in x
    // gives (120,115). x=197 is the last column of the 198-wide strip and grabs the right frame.
    // x=1 grabs the left frame, which narrows the strip by 100 while its right edge stays put.
    void dragsByTheBodySizesByTheFrameAndTheRightButtonOpensTheMenu() {
        TSuspendForm strip;
        strip.setGeometry(100, 100, 198, 50);
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));

        QTest::mousePress(&strip, Qt::RightButton, {}, QPoint(60, 20));
        QVERIFY(strip.PopupSuspend()->isVisible());
        QTest::mouseMove(&strip, QPoint(90, 35));
        QTest::mouseRelease(&strip, Qt::RightButton, {}, QPoint(90, 35));
        QCOMPARE(strip.pos(), QPoint(100, 100));
        strip.PopupSuspend()->hide();

        QTest::mousePress(&strip, Qt::LeftButton, {}, QPoint(60, 20));
        QTest::mouseMove(&strip, QPoint(90, 35));
        QTest::mouseRelease(&strip, Qt::LeftButton, {}, QPoint(90, 35));
        // QTRY waits because a shown window's new position may only come back through the event
        // loop.
        QTRY_COMPARE(strip.pos(), QPoint(130, 115));
        // The mouse goes on moving after the release: the strip stays.
        QTest::mouseMove(&strip, QPoint(20, 20));
        QCOMPARE(strip.pos(), QPoint(130, 115));

        // The middle button drags too.
        QTest::mousePress(&strip, Qt::MiddleButton, {}, QPoint(60, 20));
        QTest::mouseMove(&strip, QPoint(50, 20));
        QTest::mouseRelease(&strip, Qt::MiddleButton, {}, QPoint(50, 20));
        QTRY_COMPARE(strip.pos(), QPoint(120, 115));

        // The right frame widens the strip up to its limit; the left frame keeps the right edge.
        QTest::mousePress(&strip, Qt::LeftButton, {}, QPoint(197, 20));
        QTest::mouseMove(&strip, QPoint(197 + 40, 20));
        QTRY_COMPARE(strip.geometry(), QRect(120, 115, 238, 50));
        QTest::mouseMove(&strip, QPoint(197 + 400, 20));
        QTest::mouseRelease(&strip, Qt::LeftButton, {}, QPoint(197 + 400, 20));
        QTRY_COMPARE(strip.geometry(), QRect(120, 115, TSuspendForm::kMaxWidth, 50));
        const int right = strip.geometry().right();
        QTest::mousePress(&strip, Qt::LeftButton, {}, QPoint(1, 20));
        QTest::mouseMove(&strip, QPoint(101, 20));
        QTest::mouseRelease(&strip, Qt::LeftButton, {}, QPoint(101, 20));
        QTRY_COMPARE(strip.width(), TSuspendForm::kMaxWidth - 100);
        QCOMPARE(strip.geometry().right(), right);
    }

    // close() is refused while Tag is 0 and accepted once SetTag(1) is called.
    void closesOnlyOnceTheProgramEnds() {
        TSuspendForm strip;
        strip.show();
        QVERIFY(!strip.close());
        QVERIFY(strip.isVisible());
        strip.SetTag(1);
        QVERIFY(strip.close());
        QVERIFY(!strip.isVisible());
    }

    // High maps to 128, shown as 128/255 window opacity. Setting 224 checks Low, and 100 falls
    // back to High. A new strip starts at 255 with None checked, so the choice is not stored.
    void transparencyFromTheMenuIsNotKept() {
        {
            TSuspendForm strip;
            strip.findChild<QAction*>("btnTransparenceHigh")->trigger();
            QCOMPARE(strip.Opacity(), 128);
            QCOMPARE(strip.windowOpacity(), 128 / 255.0);
            QVERIFY(!strip.findChild<QAction*>("btnTransparenceNone")->isChecked());
            strip.SetOpacity(224);
            QVERIFY(strip.findChild<QAction*>("btnTransparenceLow")->isChecked());
            strip.SetOpacity(100);  // a value of no choice counts as "High"
            QVERIFY(strip.findChild<QAction*>("btnTransparenceHigh")->isChecked());
        }
        TSuspendForm restarted;
        QCOMPARE(restarted.Opacity(), 255);
        QCOMPARE(restarted.windowOpacity(), 1.0);
        QVERIFY(restarted.findChild<QAction*>("btnTransparenceNone")->isChecked());
    }

    // VisibilityChanged fires once for show and once for hide, and the last value is false.
    void hideFromTheMenuHidesTheStrip() {
        TSuspendForm strip;
        QSignalSpy visibility(&strip, &TSuspendForm::VisibilityChanged);
        strip.show();
        strip.findChild<QAction*>("btnHide")->trigger();
        QVERIFY(!strip.isVisible());
        QCOMPARE(visibility.count(), 2);
        QCOMPARE(visibility.last().first().toBool(), false);
    }

    // Once the strip's scope ends, the file holds its Left, Top, Width and Height under the
    // Monitor Position key directly below HKEY_CURRENT_USER, with no Software level in front. A
    // restarted strip takes back the geometry, and 3 bands in 138 pixels give (138-6)/3=44 again.
    void placementComesBackFromTheMonitorKeyWithTheSameBands() {
        {
            TSuspendForm strip;
            strip.SetRowCount(3);
            strip.setGeometry(300, 200, 250, 138);
        }
        const QString text = RegistryText();
        QVERIFY2(text.contains("[HKEY_CURRENT_USER\\Ostrel Software\\Quenvar\\Monitor\\Position]"),
                 qPrintable(text));
        QVERIFY(!text.contains("Software\\Ostrel Software"));
        QVERIFY(text.contains("\"Left\"=\"300\""));
        QVERIFY(text.contains("\"Height\"=\"138\""));

        TSuspendForm restarted;
        QCOMPARE(restarted.geometry(), QRect(300, 200, 250, 138));
        // The stored height holds the three bands it held before: no growth from run to run.
        restarted.SetRowCount(3);
        QCOMPARE(restarted.RowHeight(), 44);
        QCOMPARE(restarted.height(), 138);
    }

    // Worked rows: a window past the right edge (2500) or barely overlapping it (1900) is pulled
    // to 1920-198=1722, keeping y. At x=2000 the window sits on the right screen, which is 1024
    // high, so y becomes 1024-138=886. A 1250-high window is cut to 600 and placed at 0. With no
    // screens the rectangle comes back unchanged.
    void placementOffEveryScreenComesBackOnTheNearest_data() {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("expected");
        const QRect wide(0, 0, 1920, 1080);
        const QRect right(1920, 0, 1280, 1024);
        QTest::newRow("on the screen")
            << QRect(100, 30, 198, 138) << QList<QRect>{wide} << QRect(100, 30, 198, 138);
        QTest::newRow("first place, partly past the right edge")
            << QRect(1740, 30, 198, 50) << QList<QRect>{wide} << QRect(1740, 30, 198, 50);
        QTest::newRow("unplugged monitor on the right")
            << QRect(2500, 300, 198, 138) << QList<QRect>{wide} << QRect(1722, 300, 198, 138);
        QTest::newRow("only a sliver left on screen")
            << QRect(1900, 300, 198, 138) << QList<QRect>{wide} << QRect(1722, 300, 198, 138);
        QTest::newRow("above and left of everything")
            << QRect(-900, -500, 198, 50) << QList<QRect>{wide, right} << QRect(0, 0, 198, 50);
        QTest::newRow("below the shorter of two screens")
            << QRect(2000, 1040, 198, 138) << QList<QRect>{wide, right}
            << QRect(2000, 886, 198, 138);
        QTest::newRow("taller than the screen")
            << QRect(0, 2000, 198, 1250) << QList<QRect>{QRect(0, 0, 800, 600)}
            << QRect(0, 0, 198, 600);
        QTest::newRow("no screen at all")
            << QRect(5000, 5000, 198, 50) << QList<QRect>{} << QRect(5000, 5000, 198, 50);
    }

    void placementOffEveryScreenComesBackOnTheNearest() {
        QFETCH(QRect, window);
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, expected);
        QCOMPARE(ScreenPlacement::Reachable(window, screens), expected);
    }

    // A stored position at 5000,3000 is moved inside the primary screen's available area, keeping
    // its 220x138 size. A move off-screen while hidden is corrected again when the strip is shown.
    void storedPlacementOffTheScreenIsBroughtBackBeforeShowing() {
        StorePosition(5000, 3000, 220, 138);
        TSuspendForm strip;
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(screen.contains(strip.geometry()),
                 qPrintable(QString("%1,%2").arg(strip.x()).arg(strip.y())));
        QCOMPARE(strip.size(), QSize(220, 138));

        // A screen lost while the strip was hidden: it comes back when shown.
        strip.move(-4000, 100);
        strip.show();
        QVERIFY(screen.contains(strip.geometry()));
    }
};

QTEST_MAIN(SuspendFormTest)
#include "SuspendFormTest.moc"
