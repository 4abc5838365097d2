// The read-only window for the log and the help texts where the desktop has no opener.
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

#include "gui/widgets/text_file_window.h"

using namespace korvane;

class TextFileWindowTest : public QObject {
    Q_OBJECT

private slots:
    // A long log shows its end, where the last download is; nothing can be typed into it.
    void showsTheEndOfALongFileReadOnly() {
        QTemporaryDir dir;
        const QString name = dir.filePath("download.log");
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("first line\n");
        file.write(QByteArray(TextFileWindow::kShownBytes, 'x'));
        file.write("\nlast download 完毕\n");
        file.close();
        TextFileWindow window(name);
        const QString shown = window.textBox()->toPlainText();
        QVERIFY(shown.endsWith(QStringLiteral("last download 完毕\n")));
        QVERIFY(!shown.contains("first line"));
        QVERIFY(window.textBox()->isReadOnly());
        QCOMPARE(window.windowTitle(), QStringLiteral("download.log"));
    }

    void saysWhenTheFileCannotBeRead() {
        TextFileWindow window(QStringLiteral("/no/such/folder/readme.txt"));
        QVERIFY(window.textBox()->toPlainText().startsWith(QStringLiteral("无法读取文件 ")));
    }
};

QTEST_MAIN(TextFileWindowTest)
#include "test_text_file_window.moc"
