// Engine errors as the windows show them: a Chinese sentence naming the file or folder, with
// the system's reason in parentheses; what is already Chinese stays as it is.
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

#include "core/error.h"
#include "io/atomic_file_writer.h"
#include "gui/widgets/error_text.h"

namespace korvane {

// Each row feeds an engine message and its kind to errorSentence and compares the result with the
// exact sentence a window would show.
class TestErrorText : public QObject {
    Q_OBJECT

private slots:
    void engineErrorsBecomeSentences_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        // Most rows use Io, so the message text picks the wording. The two rows without a path
        // show the kind picking the fallback: Io gives a general read/write error, Network a
        // failed network request.
        const int io = static_cast<int>(ErrorKind::Io);
        // A known system reason is put into Chinese, with the original kept in parentheses after
        // it. The path is wrapped in Chinese quotes.
        QTest::newRow("disk full") << "cannot write /data/maps/guilin.tif: No space left on device" << io
                                   << QStringLiteral(
                                          "无法写入文件“/data/maps/guilin.tif”：磁盘空间不足"
                                          "（No space left on device）。");
        // The blank in "my task.vpx" must stay inside the quotes, so the path must not be cut at
        // whitespace. Naming a task profile changes the noun to 任务文件.
        QTest::newRow("named thing, blank in the path")
            << "cannot read the task profile /home/a/Vendaplex/Profiles/my task.vpx: Permission denied" << io
            << QStringLiteral(
                   "无法读取任务文件“/home/a/Vendaplex/Profiles/my task.vpx”：没有权限（Permission "
                   "denied）。");
        // With no colon and no reason, the sentence ends right after the quoted folder, with no
        // parentheses.
        QTest::newRow("folder without a reason") << "cannot create the folder /srv/out/guilin_L9" << io
                                                 << QStringLiteral("无法创建文件夹“/srv/out/guilin_L9”。");
        // The single quotes around the path are replaced by Chinese ones. The Failure kind gets
        // the same verb-and-path treatment.
        QTest::newRow("quoted folder")
            << "cannot create the output folder '/srv/out'" << static_cast<int>(ErrorKind::Failure)
            << QStringLiteral("无法创建输出文件夹“/srv/out”。");
        // An unknown reason gets no Chinese gloss and no colon before it, only the parentheses.
        QTest::newRow("reason of its own")
            << "cannot write /tmp/a.png: Some odd failure" << io
            << QStringLiteral("无法写入文件“/tmp/a.png”（Some odd failure）。");
        // With no recognisable verb and path, the whole message goes into the parentheses after
        // the kind's general sentence.
        QTest::newRow("no file named") << "TIFFAppendToStrip: Write error at scanline 7" << io
                                       << QStringLiteral(
                                              "读写文件时出错（TIFFAppendToStrip: Write error at "
                                              "scanline 7）。");
        QTest::newRow("network") << "Couldn't connect to server" << static_cast<int>(ErrorKind::Network)
                                 << QStringLiteral("网络请求失败（Couldn't connect to server）。");
        // Text that already holds Chinese comes back untouched rather than wrapped in a second
        // sentence.
        QTest::newRow("already Chinese")
            << QStringLiteral("任务“a”不存在。") << io << QStringLiteral("任务“a”不存在。");
    }

    void engineErrorsBecomeSentences() {
        QFETCH(QString, engine);
        QFETCH(int, kind);
        QFETCH(QString, shown);
        // The kind is stored as int in the table so the column needs no metatype for ErrorKind. It
        // is cast back here.
        QCOMPARE(errorSentence(Error(engine.toStdString(), static_cast<ErrorKind>(kind))), shown);
    }

    // What the atomic writer really throws for a folder that is missing, and an error from
    // outside the engine.
    void realErrorsReadAsSentences() {
        QTemporaryDir dir;
        // The folder "missing" does not exist inside the temporary directory, so the write has to
        // fail.
        const QString target = dir.filePath("missing/task.vpx");
        try {
            writeFileAtomically(target, QByteArray("x"));
            // Reached only if writeFileAtomically returned normally instead of throwing an Error.
            QFAIL("the write should fail");
        } catch (const Error& e) {
            const QString shown = errorSentence(e);
            // Only the start, the quoted path and the translated reason are checked, which leaves
            // the verb after 无法 open. The full sentence is printed when the check fails.
            QVERIFY2(shown.startsWith(QStringLiteral("无法")) && shown.contains("“" + target + "”") &&
                         shown.contains(QStringLiteral("文件或文件夹不存在（No such file or directory）")),
                     qPrintable(shown));
        }
        // An exception that is not an engine Error gets a generic sentence with its what() text in
        // parentheses.
        QCOMPARE(errorSentence(std::runtime_error("bad thing")),
                 QStringLiteral("操作未能完成（bad thing）。"));
    }
};

}  // namespace korvane

QTEST_MAIN(korvane::TestErrorText)
#include "test_error_text.moc"
