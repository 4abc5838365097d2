// The clip window over GDAL's own programs: a clip along a GeoJSON triangle with a background
// colour, clips along the outlines the boundary export writes, and closing the window while its
// program runs.
#include <QtTest>

#include <unistd.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>

#include "boundary/boundary_export.h"
#include "config/settings.h"
#include "support/fake_prompts.h"
#include "gui/merge/colour_box.h"
#include "gui/merge/gdal_warp_window.h"
#include "platform/secret_store.h"

using namespace korvane;

namespace {

// Runs one GDAL program and returns its standard output with surrounding whitespace trimmed. If
// the program runs past two minutes or exits non-zero, it logs standard error and returns an empty
// string, so the QCOMPARE that follows fails on the value and does not hang.
QString gdal(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        qWarning() << program << process.readAllStandardError();
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A GeoTIFF of one colour (200, 100, 50) over 10..11 east, 19..20 north.
bool makeImage(const QString& file, int size) {
    // gdal_create takes the pixel size as text, and the same number is given for width and height,
    // so the image is square. For example, a size of 64 gives 64 x 64 pixels over one degree,
    // which is 1/64 degree per pixel.
    const QString pixels = QString::number(size);
    QProcess process;
    process.start("gdal_create",
                  {"-of",       "GTiff",   "-outsize", pixels,  pixels, "-bands", "3",  "-ot",
                   "Byte",      "-burn",   "200",      "-burn", "100",  "-burn",  "50", "-a_srs",
                   "EPSG:4326", "-a_ullr", "10",       "20",    "11",   "19",     file});
    // False both when the program does not finish within two minutes and when it exits non-zero,
    // so the callers' QVERIFY stops the test before any clip starts.
    return process.waitForFinished(120000) && process.exitCode() == 0;
}

// Processes whose parent is this one.
QStringList childProcesses() {
    // Reads the Linux /proc tree, so this helper only works where /proc exists.
    QStringList children;
    const QString self = QString::number(getpid());
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
        QFile stat("/proc/" + pid + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QString text = QString::fromLatin1(stat.readAll());
        // pid (name) state ppid ...
        const QStringList fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1] == self) {
            children << text.section(' ', 1, 1);
        }
    }
    return children;
}

}  // namespace

class GdalWarpWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // A private folder that initTestCase sets as TMPDIR. An empty folder after a run shows that
    // the window removed its intermediate file.
    QString m_temp;
    QString m_cutline;
    std::unique_ptr<Settings> m_settings;
    testutil::FakePrompts m_prompts;
    std::unique_ptr<GdalWarpWindow> m_window;
    QStringList m_opened;

private slots:
    void initTestCase() {
        // missingPrograms() is static and is asked before any window exists, so every test in the
        // class is skipped together when GDAL is absent.
        if (!GdalWarpWindow::missingPrograms().isEmpty()) {
            QSKIP("GDAL's programs are not installed");
        }
        // The intermediate file goes to the temporary folder; a private one shows it go.
        m_temp = m_dir.path() + "/temp";
        QVERIFY(QDir().mkpath(m_temp));
        // This is set here, before init() builds any window, so every program the window starts
        // inherits this temporary folder.
        qputenv("TMPDIR", m_temp.toUtf8());
        // The space in the file name checks that the cut line path reaches GDAL as a single
        // argument.
        m_cutline = m_dir.path() + "/cut line.json";
        QFile line(m_cutline);
        QVERIFY(line.open(QIODevice::WriteOnly));
        // The ring (10.1,19.9), (10.9,19.9), (10.1,19.1), closed by repeating its first point, is
        // a right triangle. Its right angle is at the upper-left corner and its diagonal edge runs
        // from upper right to lower left.
        line.write(R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},)"
                   R"("geometry":{"type":"Polygon","coordinates":)"
                   R"([[[10.1,19.9],[10.9,19.9],[10.1,19.1],[10.1,19.9]]]}}]})");
    }

    void init() {
        // A fresh in-memory store for each test, so a colour stored by one test never reaches the
        // next.
        m_settings = std::make_unique<Settings>(QString(), makeMemorySecretStore());
        m_prompts = testutil::FakePrompts();
        m_opened.clear();
        m_window = std::make_unique<GdalWarpWindow>(*m_settings, m_prompts);
        // The opener records folders instead of opening a file browser. The tests compare m_opened
        // to see which folder a finished clip would show.
        m_window->setFolderOpener([this](const QString& folder) { m_opened << folder; });
    }

    // Destroying the window after each test also ends any clip that is still running, so no GDAL
    // process outlives its test.
    void cleanup() { m_window.reset(); }

    void clipsWithTheBackgroundColour() {
        const QString image = m_dir.path() + "/a b.tif";
        QVERIFY(makeImage(image, 64));
        // 0xFFFFFF is stored as decimal text (16777215). The colour box is expected to read it
        // back as the integer colour value.
        m_settings->setText("NoDataValue", QString::number(0xFFFFFF));
        m_window->showWindow();
        auto* colour = m_window->findChild<ColourBox*>("ColorBox");
        QCOMPARE(colour->colourValue(), 0xFFFFFFu);
        QVERIFY(!colour->isEnabled());  // "透明" is checked at first
        // With transparency unchecked, the area outside the cut line gets the colour box's colour:
        // the next lines expect three bands and 255 255 255. With transparency on, as in the next
        // test, the output gets a fourth band that is 0 outside the triangle.
        m_window->findChild<QCheckBox*>("chkTransparent")->setChecked(false);
        QVERIFY(colour->isEnabled());
        m_window->setImageFile(image);
        m_window->setCutlineFile(m_cutline);

        // The spy is attached before the click so that a clipEnded emitted during the run is still
        // recorded.
        QSignalSpy ended(m_window.get(), &GdalWarpWindow::clipEnded);
        m_window->findChild<QPushButton*>("btnClip")->click();
        // The clip button is disabled while a run is in progress, which blocks a second run from
        // starting.
        QVERIFY(!m_window->findChild<QPushButton*>("btnClip")->isEnabled());
        QVERIFY(ended.wait(120000));
        // The output goes next to the input image, with a prefix added before the input's own file
        // name.
        const QString output = m_dir.path() + "/裁剪_a b.tif";
        QCOMPARE(ended.first().first().toString(), output);
        QVERIFY(m_window->findChild<QPushButton*>("btnClip")->isEnabled());
        // The log is passed as the failure message so a failing run shows GDAL's own output.
        QVERIFY2(m_window->logText().contains("100 - done"), qPrintable(m_window->logText()));
        QCOMPARE(m_opened, QStringList{m_dir.path()});
        // Inside the triangle the image, outside it the background colour.
        QCOMPARE(gdal("gdallocationinfo", {"-valonly", output, "3", "3"}).replace('\n', ' '),
                 QStringLiteral("200 100 50"));
        QCOMPARE(gdal("gdallocationinfo", {"-valonly", output, "48", "48"}).replace('\n', ' '),
                 QStringLiteral("255 255 255"));
        // Checks that the intermediate file written under TMPDIR was removed once the clip
        // finished.
        QVERIFY(QDir(m_temp).isEmpty());
        QVERIFY(m_prompts.calls.isEmpty());

        // Closing keeps the colour.
        colour->setColourValue(0x0000FF);
        // Closing the window writes the colour box's current value back to the NoDataValue
        // setting.
        m_window->close();
        QCOMPARE(m_settings->intValue("NoDataValue"), 0x0000FF);
    }

    // Both outline formats must give the same result as the hand-written GeoJSON triangle.
    void clipsAlongAnExportedOutline() {
        // The triangle of the GeoJSON cut line, written by the outline export (outside China
        // the datums agree).
        const std::string triangle = "10.1,19.9,10.9,19.9,10.1,19.1";
        const struct {
            BoundaryFormat format;
            const char* name;
        } cases[] = {{BoundaryFormat::Kml, "k"}, {BoundaryFormat::GeoJson, "g"}};
        m_window->showWindow();
        for (const auto& c : cases) {
            const QString image = m_dir.path() + "/" + c.name + ".tif";
            QVERIFY(makeImage(image, 64));
            // The file extension comes from the format, so GDAL can recognise each outline file by
            // its name.
            const QString cutline = m_dir.path() + "/" + c.name + "." + boundaryFormatExtension(c.format);
            exportBoundary(triangle, cutline, c.format, Datum::Wgs84);
            m_window->setImageFile(image);
            m_window->setCutlineFile(cutline);
            QSignalSpy ended(m_window.get(), &GdalWarpWindow::clipEnded);
            m_window->findChild<QPushButton*>("btnClip")->click();
            // A new spy is made for each case, so ended.first() always belongs to this case's
            // clip.
            QVERIFY(ended.wait(120000));
            const QString output = m_dir.path() + "/裁剪_" + c.name + ".tif";
            QVERIFY2(ended.first().first().toString() == output, qPrintable(m_window->logText()));
            // Transparency is left at its default here, so a fourth alpha band is expected: 255
            // inside the triangle and 0 outside it.
            QCOMPARE(gdal("gdallocationinfo", {"-valonly", output, "3", "3"}).replace('\n', ' '),
                     QStringLiteral("200 100 50 255"));
            QVERIFY(
                gdal("gdallocationinfo", {"-valonly", output, "48", "48"}).replace('\n', ' ').endsWith(" 0"));
        }
        QVERIFY(m_prompts.calls.isEmpty());
    }

    void closingEndsTheRunningClip() {
        const QString image = m_dir.path() + "/big.tif";
        // 6000 x 6000 pixels makes the clip long enough to be closed while it is still running.
        QVERIFY(makeImage(image, 6000));
        m_window->showWindow();
        m_window->setImageFile(image);
        m_window->setCutlineFile(m_cutline);
        m_window->findChild<QPushButton*>("btnClip")->click();
        // The click only starts the program; it returns before the clip has finished.
        QVERIFY(m_window->isClipping());
        // The program has started once it has written its first line.
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->logText().isEmpty() || !m_window->isClipping(), 60000);
        QVERIFY2(m_window->isClipping(), "the clip ended before it could be closed");
        // Closing while clipping is expected to stop the program, leave no output, empty TMPDIR
        // and leave no child process of this test behind.
        m_window->close();
        QVERIFY(!m_window->isClipping());
        QVERIFY(!QFileInfo::exists(m_dir.path() + "/裁剪_big.tif"));
        QVERIFY(QDir(m_temp).isEmpty());
        QCOMPARE(childProcesses(), QStringList());
    }

    // A missing image file makes the click do nothing: no run starts and the button stays enabled.
    void nothingHappensWithoutAnImageOrACutLine() {
        m_window->showWindow();
        m_window->setImageFile(m_dir.path() + "/missing.tif");
        m_window->setCutlineFile(m_cutline);
        m_window->findChild<QPushButton*>("btnClip")->click();
        QVERIFY(!m_window->isClipping());
        QVERIFY(m_window->findChild<QPushButton*>("btnClip")->isEnabled());
    }
};

QTEST_MAIN(GdalWarpWindowTest)
#include "test_gdal_warp_window.moc"
