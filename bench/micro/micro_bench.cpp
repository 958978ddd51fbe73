// Microbenchmarks, each next to its baseline: Teilomat's window and a plain Qt window of the same
// layout (bare/BareWindow), both shown on Qt's offscreen platform, and our JPEG decoding next to
// a plain libjpeg loop. run_bench.py runs them with repetitions in random interleaved order and
// compares medians.
#include "Unit1.h"
#include "bare/BareWindow.h"
#include "vcl/Application.h"
#include "vcl/JpegImage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QResource>
#include <QWindow>
#include <benchmark/benchmark.h>
#include <cstdio> // jpeglib.h needs size_t and FILE declared before it
#include <jpeglib.h>
#include <span>
#include <vector>

namespace {

BareWindow* g_bare = nullptr;

QByteArray resourceBytes(const char* path)
{
    QResource r(QString::fromLatin1(path));
    QByteArray bytes = r.uncompressedData();
    if (bytes.isEmpty()) {
        std::fprintf(stderr, "bench_micro: no resource %s\n", path);
        std::exit(1);
    }
    return bytes;
}

std::span<const std::uint8_t> bytesOf(const QByteArray& data)
{
    return {reinterpret_cast<const std::uint8_t*>(data.constData()),
            static_cast<std::size_t>(data.size())};
}

// Counts the paint events of the window and of every control in it, and the pixels they cover,
// to show what a change costs in area, not only in time: a moved control paints itself as well as
// what it uncovered, and both sides of a comparison must be seen to paint the same area.
class PaintMeter : public QObject {
public:
    explicit PaintMeter(QWidget& window) : m_widgets(window.findChildren<QWidget*>())
    {
        m_widgets.prepend(&window);
        for (QWidget* widget : m_widgets) {
            widget->installEventFilter(this);
        }
    }
    ~PaintMeter() override
    {
        for (QWidget* widget : m_widgets) {
            widget->removeEventFilter(this);
        }
    }
    PaintMeter(const PaintMeter&) = delete;
    PaintMeter& operator=(const PaintMeter&) = delete;

    long paints = 0;
    long pixels = 0;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) {
                pixels += static_cast<long>(r.width()) * r.height();
            }
        }
        return false;
    }

private:
    QList<QWidget*> m_widgets;
};

void report(benchmark::State& state, const PaintMeter& meter)
{
    state.counters["paints"] =
        benchmark::Counter(static_cast<double>(meter.paints), benchmark::Counter::kAvgIterations);
    state.counters["painted_px"] =
        benchmark::Counter(static_cast<double>(meter.pixels), benchmark::Counter::kAvgIterations);
}

// Paints what is pending now, as the event loop would on its next update request.
void processRepaint(QWidget& window)
{
    QEvent update(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&window, &update);
}

// ---- JPEG decoding ----

void BM_JpegDecode_Teilomat(benchmark::State& state, const char* resource)
{
    const QByteArray data = resourceBytes(resource);
    for (auto _ : state) {
        auto image = vcl::DecodeJpeg(bytesOf(data), vcl::PixelDepth::TrueColour);
        if (!image) {
            state.SkipWithError("decoding failed");
            return;
        }
        benchmark::DoNotOptimize(image.value().constBits());
    }
}

// What any program does with libjpeg: the same output format (32-bit rows), one fresh buffer a
// picture, libjpeg's default error handling.
void BM_JpegDecode_PlainLibjpeg(benchmark::State& state, const char* resource)
{
    const QByteArray data = resourceBytes(resource);
    for (auto _ : state) {
        jpeg_decompress_struct cinfo{};
        jpeg_error_mgr errors{};
        cinfo.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.constData()),
                     static_cast<unsigned long>(data.size()));
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_EXT_BGRA;
        jpeg_start_decompress(&cinfo);
        const std::size_t stride = std::size_t{cinfo.output_width} * 4;
        std::vector<unsigned char> pixels(stride * cinfo.output_height);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = pixels.data() + stride * cinfo.output_scanline;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels.data());
    }
}

BENCHMARK_CAPTURE(BM_JpegDecode_Teilomat, wall, ":/wall.jpg");
BENCHMARK_CAPTURE(BM_JpegDecode_PlainLibjpeg, wall, ":/wall.jpg");
BENCHMARK_CAPTURE(BM_JpegDecode_Teilomat, shelf, ":/shelf.jpg");
BENCHMARK_CAPTURE(BM_JpegDecode_PlainLibjpeg, shelf, ":/shelf.jpg");

// ---- one full repaint of the window at its design size, pictures already decoded ----

void fullRepaint(benchmark::State& state, QWidget& window)
{
    window.repaint();
    PaintMeter meter(window);
    for (auto _ : state) {
        window.repaint();
    }
    report(state, meter);
}

void BM_FullRepaint_Teilomat(benchmark::State& state)
{
    fullRepaint(state, *Form1);
}

void BM_FullRepaint_BareQt(benchmark::State& state)
{
    fullRepaint(state, *g_bare);
}

BENCHMARK(BM_FullRepaint_Teilomat);
BENCHMARK(BM_FullRepaint_BareQt);

// ---- one strip moved by one pixel, and the repaint that follows ----

template <class Move> void stripMove(benchmark::State& state, QWidget& window, Move move)
{
    processRepaint(window);
    PaintMeter meter(window);
    int step = 1;
    for (auto _ : state) {
        move(step);
        processRepaint(window);
        step = -step;
    }
    report(state, meter);
}

void BM_StripMove_Teilomat(benchmark::State& state)
{
    vcl::TPanel& strip = *Form1->Strips[0];
    stripMove(state, *Form1, [&](int dx) { strip.SetLeft(strip.Left() + dx); });
}

void BM_StripMove_BareQt(benchmark::State& state)
{
    QWidget& strip = *g_bare->Strip(0);
    stripMove(state, *g_bare, [&](int dx) { strip.move(strip.x() + dx, strip.y()); });
}

BENCHMARK(BM_StripMove_Teilomat);
BENCHMARK(BM_StripMove_BareQt);

// ---- the frame ("Rahmen") and the values ("Werte"), each with its repaint ----

template <class Act> void handler(benchmark::State& state, QWidget& window, Act act)
{
    processRepaint(window);
    PaintMeter meter(window);
    for (auto _ : state) {
        act();
        processRepaint(window);
    }
    report(state, meter);
}

void BM_Frame_Teilomat(benchmark::State& state)
{
    handler(state, *Form1, [] { Form1->Button4Click(nullptr); });
}

void BM_Frame_BareQt(benchmark::State& state)
{
    handler(state, *g_bare, [] { g_bare->DrawFrame(); });
}

void BM_Values_Teilomat(benchmark::State& state)
{
    handler(state, *Form1, [] { Form1->Button1Click(nullptr); });
}

void BM_Values_BareQt(benchmark::State& state)
{
    handler(state, *g_bare, [] { g_bare->ToggleValues(); });
}

BENCHMARK(BM_Frame_Teilomat);
BENCHMARK(BM_Frame_BareQt);
BENCHMARK(BM_Values_Teilomat);
BENCHMARK(BM_Values_BareQt);

bool awaitExposed(QWidget& window)
{
    QElapsedTimer clock;
    clock.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed())) {
        if (clock.elapsed() > 10000) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    vcl::TApplication application(argc, argv, "TEILOMAT_READY_FD");
    vcl::Application->Initialize();
    if (!vcl::Application->CreateForm(Form1)) {
        return 1;
    }
    BareWindow bare;
    g_bare = &bare;
    Form1->show();
    bare.show();
    if (!awaitExposed(*Form1) || !awaitExposed(bare)) {
        std::fputs("bench_micro: the windows were never exposed (QT_QPA_PLATFORM=offscreen?)\n",
                   stderr);
        return 1;
    }
    // The first paint decodes and scales the pictures; every benchmark starts after it.
    Form1->repaint();
    bare.repaint();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
