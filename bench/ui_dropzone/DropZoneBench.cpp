// drop_zone_bench [--servers 50] [--paints 500]
//
// One paint of the drop zone strip as the window system asks for it each second: the bands are
// fetched from their source (each server's 200 values copied), composed on the off-screen buffer
// and copied to the window. Measured for the smallest band height (25) and the designed one (44),
// each server with a full, lively series. Runs on the offscreen platform unless another is set;
// QT_SCALE_FACTOR=2 measures a HiDPI screen. Wall time counts what other programs take from the
// processor meanwhile; the thread's processor time does not, so on a busy machine it is the
// steadier figure.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "dropzone/SuspendForm.h"
#include "support/ScratchProfile.h"
#include "windows/DropZoneSeries.h"

using namespace quenvar;
using namespace quenvar::ui;

namespace {

struct BenchOptions {
    int servers = 50;
    int paints = 500;
};

BenchOptions ParseOptions(int argc, char** argv) {
    BenchOptions options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const int value = std::clamp(std::atoi(argv[i + 1]), 1, 100000);
        if (flag == "--servers")
            options.servers = value;
        else if (flag == "--paints")
            options.paints = value;
    }
    return options;
}

// What each server's view keeps: its name and its last 200 values.
struct Server {
    QString name;
    TDropZoneSeries series;
};

std::vector<Server> LivelyServers(int count) {
    std::vector<Server> servers(static_cast<size_t>(count));
    for (int s = 0; s < count; ++s) {
        Server& server = servers[static_cast<size_t>(s)];
        server.name = QStringLiteral("SQLPROD%1\\INSTANCE").arg(s, 2, 10, QLatin1Char('0'));
        for (int i = 0; i < TDropZoneSeries::kCapacity; ++i)
            server.series.Append(std::round(std::abs(std::sin((i + s * 7) / 9.0)) * (s % 23)));
    }
    return servers;
}

// Built afresh at every paint, as the main window's band source does.
QList<TDropZoneBand> Bands(const std::vector<Server>& servers) {
    QList<TDropZoneBand> bands;
    bands.reserve(static_cast<qsizetype>(servers.size()));
    for (const Server& server : servers) {
        const auto& values = server.series.Values();
        bands.push_back(TDropZoneBand{server.name, false, {values.begin(), values.end()}});
    }
    return bands;
}

double ThreadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Figures {
    double mean, median, p95, max;
};

Figures Summarise(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double t : times)
        sum += t;
    const auto at = [&](double q) {
        return times[std::min(times.size() - 1, static_cast<size_t>(q * times.size()))];
    };
    return {sum / times.size(), at(0.5), at(0.95), times.back()};
}

void Measure(const char* label, TSuspendForm& strip, int paints) {
    const qreal ratio = strip.devicePixelRatioF();
    QImage window(strip.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    window.setDevicePixelRatio(ratio);
    std::vector<double> wall, processor;
    wall.reserve(static_cast<size_t>(paints));
    processor.reserve(static_cast<size_t>(paints));
    strip.render(&window);  // warm-up: the buffer is allocated once
    for (int i = 0; i < paints; ++i) {
        QElapsedTimer timer;
        const double cpuStart = ThreadMilliseconds();
        timer.start();
        strip.render(&window);
        wall.push_back(timer.nsecsElapsed() / 1e6);
        processor.push_back(ThreadMilliseconds() - cpuStart);
    }
    const Figures w = Summarise(wall);
    const Figures p = Summarise(processor);
    std::printf("%-28s %4dx%-5d wall: mean %.3f median %.3f p95 %.3f max %.3f ms\n", label,
                strip.width(), strip.height(), w.mean, w.median, w.p95, w.max);
    std::printf("%-28s %10s processor: mean %.3f median %.3f p95 %.3f max %.3f ms\n", "", "",
                p.mean, p.median, p.p95, p.max);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const BenchOptions options = ParseOptions(argc, argv);
    ScratchProfile profile;  // the strip stores its placement when it goes
    QApplication app(argc, argv);

    const std::vector<Server> servers = LivelyServers(options.servers);
    TSuspendForm strip;
    strip.SetBandSource([&servers] { return Bands(servers); });
    std::printf(
        "drop zone strip, %d servers, %d paints each, scale %.1f (target: 2 ms or less "
        "per paint)\n",
        options.servers, options.paints, strip.devicePixelRatioF());
    strip.SetRowCount(options.servers);

    strip.resize(TSuspendForm::kMaxWidth, options.servers * TSuspendForm::kMinRowHeight + 6);
    Measure("bands of 25, widest", strip, options.paints);
    strip.resize(TSuspendForm::kMaxWidth, options.servers * 44 + 6);
    Measure("bands of 44, widest", strip, options.paints);
    strip.resize(198, options.servers * 44 + 6);
    Measure("bands of 44, designed width", strip, options.paints);
    return 0;
}
