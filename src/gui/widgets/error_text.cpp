/*
 * Turns engine error text into a Chinese sentence. sentence() keeps empty or already-Chinese text
 * as it is, then tries fileSentence, which parses the "cannot …" form and rebuilds it from the
 * verb, object and reason tables. When that yields nothing, the error kind picks a general wording
 * with the original text in parentheses.
 */
#include "gui/widgets/error_text.h"

#include <QRegularExpression>

#include "core/error.h"

namespace korvane {
namespace {

struct Words {
    const char* english;
    const char* chinese;
};

// What the engine could not do, as it says it.
constexpr Words kVerbs[] = {
    {"create", "创建"}, {"write", "写入"}, {"read", "读取"},  {"open", "打开"}, {"remove", "删除"},
    {"delete", "删除"}, {"copy", "复制"},  {"store", "保存"}, {"save", "保存"},
};

// The thing named before the path; %1 stands for the path. Unknown words read as a file, or as a
// folder when they name one.
constexpr Words kObjects[] = {
    {"", "文件“%1”"},
    {"folder", "文件夹“%1”"},
    {"the folder", "文件夹“%1”"},
    {"the output folder", "输出文件夹“%1”"},
    {"the log folder", "日志文件夹“%1”"},
    {"the task profile", "任务文件“%1”"},
    {"the log", "日志文件“%1”"},
    {"the secret file", "密钥文件“%1”"},
    {"the region tree", "行政区划数据“%1”"},
    {"the GPS recording", "GPS 记录“%1”"},
    {"the GPS recording folder", "GPS 记录文件夹“%1”"},
    {"a temporary file in", "“%1”中的临时文件"},
    {"a folder next to", "“%1”旁边的文件夹"},
};

// The system's usual reasons, in the words of the C library and of Qt's file classes.
constexpr Words kReasons[] = {
    {"No space left on device", "磁盘空间不足"},
    {"Disk quota exceeded", "超出磁盘配额"},
    {"Permission denied", "没有权限"},
    {"Access denied", "没有权限"},
    {"Read-only file system", "磁盘只读"},
    {"No such file or directory", "文件或文件夹不存在"},
    {"File exists", "已有同名的文件"},
    {"Is a directory", "这是一个文件夹"},
    {"Not a directory", "路径中有一段不是文件夹"},
    {"File too large", "文件太大"},
    {"File name too long", "文件名太长"},
    {"Input/output error", "磁盘读写出错"},
    {"Too many open files", "打开的文件太多"},
};

bool speaksChinese(const QString& text) {
    for (const QChar c : text) {
        // Only the CJK Unified Ideographs block counts, and one such character anywhere keeps the
        // whole text as it is.
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) {
            return true;
        }
    }
    return false;
}

QString objectSentence(const QString& words, const QString& path) {
    const QString trimmed = words.trimmed();
    for (const Words& object : kObjects) {
        if (trimmed.compare(QLatin1String(object.english), Qt::CaseInsensitive) == 0) {
            return QString::fromUtf8(object.chinese).arg(path);
        }
    }
    // Words not in the table read as 文件夹 when they mention "folder" anywhere, and as 文件 otherwise.
    return (trimmed.contains(QLatin1String("folder"), Qt::CaseInsensitive) ? QStringLiteral("文件夹“%1”")
                                                                           : QStringLiteral("文件“%1”"))
        .arg(path);
}

QString reasonText(const QString& reason) {
    if (reason.isEmpty()) {
        return QString();
    }
    for (const Words& known : kReasons) {
        // Reasons match by substring and the first entry found wins; an unknown reason gets the
        // parentheses only, without the colon.
        if (reason.contains(QLatin1String(known.english), Qt::CaseInsensitive)) {
            return QStringLiteral("：%1（%2）").arg(QString::fromUtf8(known.chinese), reason);
        }
    }
    return QStringLiteral("（%1）").arg(reason);
}

// "cannot <verb> [words] <path>[: <reason>]"; empty when the text is not of that form.
QString fileSentence(const QString& text) {
    // Group 1 is the verb, group 2 the shortest words before the path, group 3 a path starting
    // with /, ~/ or a drive letter with optional single quotes around it, and group 4 the reason
    // after ": ". Example: "cannot open the log '/var/k.log': Permission denied" gives open, "the
    // log ", /var/k.log and the reason, so the result is 无法打开日志文件“/var/k.log”：没有权限（Permission
    // denied）。
    static const QRegularExpression form(
        QStringLiteral(R"(^cannot (\w+) (.*?)'?((?:/|~/|[A-Za-z]:[\\/])[^']*?)'?(?:: (.*))?$)"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch()) {
        return QString();
    }
    const QString verb = match.captured(1);
    for (const Words& known : kVerbs) {
        if (verb.compare(QLatin1String(known.english), Qt::CaseInsensitive) == 0) {
            return QStringLiteral("无法%1%2%3。")
                .arg(QString::fromUtf8(known.chinese), objectSentence(match.captured(2), match.captured(3)),
                     reasonText(match.captured(4).trimmed()));
        }
    }
    // A sentence of this form whose verb is not in the table also yields empty, so sentence()
    // falls back to the kind's wording.
    return QString();
}

QString sentence(const QString& text, ErrorKind kind) {
    if (text.isEmpty() || speaksChinese(text)) {
        return text;
    }
    if (const QString file = fileSentence(text); !file.isEmpty()) {
        return file;
    }
    switch (kind) {
        case ErrorKind::Io:
            return QStringLiteral("读写文件时出错（%1）。").arg(text);
        case ErrorKind::Network:
            return QStringLiteral("网络请求失败（%1）。").arg(text);
        case ErrorKind::Config:
            return QStringLiteral("配置有误（%1）。").arg(text);
        case ErrorKind::BadInput:
            return QStringLiteral("输入有误（%1）。").arg(text);
        case ErrorKind::Failure:
        // Neither kind has a wording of its own; both take the general sentence.
        case ErrorKind::Cancelled:
            break;
    }
    return QStringLiteral("操作未能完成（%1）。").arg(text);
}

}  // namespace

QString errorSentence(const std::exception& error) {
    // Exceptions that are not the engine's Error count as Failure, so they get the general wording
    // unless their text names a file.
    const auto* engineError = dynamic_cast<const Error*>(&error);
    return sentence(QString::fromUtf8(error.what()),
                    engineError != nullptr ? engineError->kind() : ErrorKind::Failure);
}

QString errorSentence(const QString& engineText) {
    return sentence(engineText, ErrorKind::Failure);
}

}  // namespace korvane
