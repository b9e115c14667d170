/*
 * Tests load every icon from its resource path and through Icons::Get, and check that the numbered
 * lookups Tree, Menu, Row and Info give the same drawings as the named ids. Out-of-range numbers
 * must give null icons, and the busy frames must follow the base tree images. Icons are compared
 * by their rendered images, using the two helpers below.
 */
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

#include "ui/windows/BusyFrames.h"
#include "ui/windows/Icons.h"

using quenvar::ui::BusyFrames;
using quenvar::ui::Icons;

namespace {

// True when the image has any pixel that is not fully transparent.
bool HasInk(const QImage& image) {
    // Stops at the first pixel with nonzero alpha; an image with no rows yields false.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return true;
    return false;
}

QImage Render(const QIcon& icon, int side) {
    // Renders at a square size so that two icons can be compared pixel by pixel.
    return icon.pixmap(QSize(side, side)).toImage();
}

}  // namespace

class IconsTest : public QObject {
    Q_OBJECT
private slots:
    void everyIconIsAValidDrawing() {
        for (Icons::Id id : Icons::All()) {
            const QString path = Icons::ResourcePath(id);
            // The path is checked only after this call, so the order of these two lines matters.
            Icons::Get(id);  // registers the resources
            QVERIFY2(QFile::exists(path), qPrintable(path));
            QSvgRenderer renderer(path);
            QVERIFY2(renderer.isValid(), qPrintable(path));
            // Ink at 16 pixels catches a drawing that parses as SVG but paints nothing visible.
            QVERIFY2(HasInk(Render(Icons::Get(id), 16)), qPrintable(path));
        }
    }

    void imageNumbersNameTheImagesTheWindowsUse_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("id");
        // Each case pairs a list name and image number with the id it must show; tree numbers 5 to
        // 8 are not listed.
        const QList<std::tuple<const char*, int, Icons::Id>> cases{
            {"tree", 0, Icons::Id::Group},
            {"tree", 1, Icons::Id::Server},
            {"tree", 2, Icons::Id::ServerNotSysadmin},
            {"tree", 3, Icons::Id::ServerFailed},
            {"tree", 4, Icons::Id::ServerPasswordNeeded},
            {"tree", 9, Icons::Id::ServerReady},
            {"tree", 11, Icons::Id::PathArrow},
            {"tree", 12, Icons::Id::PageMonitor},
            {"tree", 16, Icons::Id::PageAlerts},
            {"menu", 0, Icons::Id::AddGroup},
            {"menu", 1, Icons::Id::AddServer},
            {"menu", 4, Icons::Id::Start},
            {"menu", 5, Icons::Id::Stop},
            {"menu", 7, Icons::Id::Help},
            {"row", 0, Icons::Id::HeadBlocker},
            {"row", 1, Icons::Id::BlockedProcess},
            {"row", 2, Icons::Id::Alert},
            {"info", 9, Icons::Id::ServerProblem},
            {"info", 10, Icons::Id::LoginFailure},
        };
        for (const auto& [list, index, id] : cases)
            QTest::addRow("%s %d", list, index) << QString(list) << index << int(id);
    }
    void imageNumbersNameTheImagesTheWindowsUse() {
        QFETCH(QString, list);
        QFETCH(int, index);
        QFETCH(int, id);
        // Any list name other than tree, menu or row falls through to Info.
        QIcon icon = list == "tree"   ? Icons::Tree(index)
                     : list == "menu" ? Icons::Menu(index)
                     : list == "row"  ? Icons::Row(index)
                                      : Icons::Info(index);
        // Equal 32-pixel renderings are taken as proof that the number names that icon.
        QCOMPARE(Render(icon, 32), Render(Icons::Get(Icons::Id(id)), 32));
    }

    void unknownImageNumbersGiveNoImage() {
        QVERIFY(Icons::Tree(-1).isNull());
        // Tree 5 must be null although tree 4 and tree 9 exist, so the tree numbers have gaps;
        // Row(3) and Info(11) sit just past the last listed numbers.
        QVERIFY(Icons::Tree(5).isNull());
        QVERIFY(Icons::Row(3).isNull());
        QVERIFY(Icons::Info(11).isNull());
    }

    void busyFramesFollowTheTreeImagesAndDifferFromEachOther() {
        QImage previous;
        for (int frame = 0; frame < BusyFrames::kCount; ++frame) {
            // Busy frames take the tree numbers from kTreeBaseImageCount upward, one per frame.
            QImage image = Render(Icons::Tree(Icons::kTreeBaseImageCount + frame), 16);
            QVERIFY(HasInk(image));
            // Each frame must differ from the one before it; the first is compared with a null
            // image.
            QVERIFY(image != previous);
            previous = image;
        }
        // One past the last frame must be null, fixing the end of the numbered range.
        QVERIFY(Icons::Tree(Icons::kTreeBaseImageCount + BusyFrames::kCount).isNull());
    }
};

QTEST_MAIN(IconsTest)
#include "IconsTest.moc"
