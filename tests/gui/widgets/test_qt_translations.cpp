// Qt's own dialogs speak Chinese like the rest of the program: the file dialog's captions, its
// buttons and the kind of each entry.
#include <QAbstractItemModel>
#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "gui/widgets/qt_translations.h"

using namespace korvane;

class QtTranslationsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() {
        QVERIFY(installChineseQtTexts(*QCoreApplication::instance()));
        QVERIFY(QDir(m_dir.path()).mkdir("tiles"));
        QFile file(m_dir.filePath("area.kml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    void theFileDialogIsChinese() {
        QFileDialog dialog(nullptr, QString(), m_dir.path());
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setViewMode(QFileDialog::Detail);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        // Captions beside the fields and the buttons.
        QCOMPARE(dialog.labelText(QFileDialog::LookIn), QStringLiteral("查找范围："));
        QCOMPARE(dialog.labelText(QFileDialog::Reject), QStringLiteral("取消"));
        QCOMPARE(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->text(),
                 QStringLiteral("保存(&S)"));

        // The list of the folder: column headers, an entry's kind and date.
        auto* model = dialog.findChild<QFileSystemModel*>();
        QVERIFY(model != nullptr);
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("名称"));
        const QModelIndex folder = model->index(m_dir.filePath("tiles"));
        QTRY_VERIFY(folder.isValid() && !model->data(folder.siblingAtColumn(2)).toString().isEmpty());
        QCOMPARE(model->data(folder.siblingAtColumn(2)).toString(), QStringLiteral("文件夹"));
    }
};

QTEST_MAIN(QtTranslationsTest)
#include "test_qt_translations.moc"
