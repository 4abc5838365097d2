/*
 * Builds the program's modal message box on top of QDialog. The constructor lays out an optional
 * style icon, a plain-text label inside a scroll area and a row of buttons picked from a fixed
 * table, then chooses a default button. Every way of closing the box ends in done(), which stores
 * the result that execModal() returns. Text changes go through setMessageText(), which resizes the
 * scroll area. place() positions the box before exec() and again when it is shown. The free
 * functions wrap a stack-allocated MessageForm, and DontAskForm adds a check box footer that is
 * read after the box closes.
 */
#include "gui/widgets/message_box.h"

#include "gui/widgets/application_title.h"

#include <algorithm>

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace korvane {
namespace {

// One row per possible button: the flag tested against the caller's set, the object name that
// findChild lookups use, the visible caption, and the result passed to done().
struct ButtonSpec {
    MsgDlgBtn button;
    const char* name;
    const char* caption;
    // MsgResult::None marks a button that is given no click handler and so never closes the box.
    MsgResult result;
};

// In the order the buttons appear in a box.
constexpr ButtonSpec kButtonTable[] = {
    {MsgDlgBtn::Yes, "Yes", "是(&Y)", MsgResult::Yes},
    {MsgDlgBtn::No, "No", "否(&N)", MsgResult::No},
    {MsgDlgBtn::OK, "OK", "确定", MsgResult::OK},
    {MsgDlgBtn::Cancel, "Cancel", "取消", MsgResult::Cancel},
    {MsgDlgBtn::Abort, "Abort", "终止(&A)", MsgResult::Abort},
    {MsgDlgBtn::Retry, "Retry", "重试(&R)", MsgResult::Retry},
    {MsgDlgBtn::Ignore, "Ignore", "忽略(&I)", MsgResult::Ignore},
    {MsgDlgBtn::All, "All", "全部(&A)", MsgResult::All},
    {MsgDlgBtn::NoToAll, "NoToAll", "全否(&O)", MsgResult::NoToAll},
    {MsgDlgBtn::YesToAll, "YesToAll", "全是(&A)", MsgResult::YesToAll},
    {MsgDlgBtn::Help, "Help", "帮助(&H)", MsgResult::None},
};

// The widest a message may be before it wraps, as a share of the screen's width.
constexpr int kTextWidthDivisor = 2;
// Room left on the screen for the caption, the buttons and the footer under a tall text.
constexpr int kChromeHeight = 160;

// Falls back to the primary screen when the widget is null or not on a screen yet; the result can
// still be null, and callers check for that.
QScreen* screenOf(const QWidget* widget) {
    if (widget != nullptr && widget->screen() != nullptr) {
        return widget->screen();
    }
    return QGuiApplication::primaryScreen();
}

// The style's icon for a kind; false for a kind without one.
bool iconOf(MsgDlgType kind, QStyle::StandardPixmap* icon) {
    switch (kind) {
        case MsgDlgType::Warning:
            *icon = QStyle::SP_MessageBoxWarning;
            return true;
        case MsgDlgType::Error:
            *icon = QStyle::SP_MessageBoxCritical;
            return true;
        case MsgDlgType::Information:
            *icon = QStyle::SP_MessageBoxInformation;
            return true;
        case MsgDlgType::Confirmation:
            *icon = QStyle::SP_MessageBoxQuestion;
            return true;
        // Custom gets no icon: the function returns false and the constructor hides the image
        // label.
        case MsgDlgType::Custom:
            break;
    }
    return false;
}

// Messages are written with Windows line ends; a lone "\r" would show as a stray glyph.
QString normaliseLineEnds(QString text) {
    // The "\r\n" pairs must be replaced first; running the lone '\r' pass first would turn
    // "a\r\nb" into "a\n\nb", an extra blank line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

}  // namespace

MessageForm::MessageForm(const QString& text, MsgDlgType kind, MsgDlgButtons buttons, QWidget* parent)
    : QDialog(parent) {
    // The caption follows the kind; callers with their own caption overwrite it afterwards with
    // setWindowTitle.
    setWindowTitle(defaultCaption(kind));
    setModal(true);

    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image"));
    image->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    QStyle::StandardPixmap icon{};
    if (iconOf(kind, &icon)) {
        // Scaled to the style's message box icon size, so it matches the platform's own boxes.
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        image->setPixmap(style()->standardIcon(icon, nullptr, this).pixmap(QSize(size, size)));
    } else {
        // Hidden so the text row leaves no space for an icon.
        image->hide();
    }

    // The text scrolls only when it is taller than the screen allows.
    m_messageArea = new QScrollArea(this);
    m_messageArea->setFrameShape(QFrame::NoFrame);
    // With no horizontal bar and a resizable widget, the label wraps to the area's width, so only
    // vertical scrolling can happen.
    m_messageArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_messageArea->setWidgetResizable(true);
    m_messageArea->viewport()->setAutoFillBackground(false);
    // Created without a parent; setWidget reparents it to the scroll area.
    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("Message"));
    // Plain text, so angle brackets or tags in a message are shown literally.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->setAutoFillBackground(false);
    m_messageArea->setWidget(m_message);

    auto* textRow = new QHBoxLayout;
    textRow->setSpacing(12);
    image->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    textRow->addWidget(image, 0, Qt::AlignTop);
    textRow->addWidget(m_messageArea, 0, Qt::AlignVCenter);
    textRow->addStretch(1);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    // Walking the table rather than the flag set fixes the button order. For example, No|Yes still
    // shows Yes before No.
    for (const ButtonSpec& spec : kButtonTable) {
        if (!buttons.testFlag(spec.button)) {
            continue;
        }
        auto* button = new QPushButton(QString::fromUtf8(spec.caption), this);
        button->setObjectName(QString::fromLatin1(spec.name));
        buttonRow->addWidget(button);
        const MsgResult result = spec.result;
        // Help has no result: like a help button anywhere else it leaves the box open.
        if (result != MsgResult::None) {
            // Goes through the done() override, which records the result before the dialog closes.
            connect(button, &QPushButton::clicked, this, [this, result] { done(static_cast<int>(result)); });
        }
    }
    buttonRow->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    // The dialog takes the layout's size hint and cannot be resized by the user; it grows when
    // sizeMessage enlarges the scroll area.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(textRow);
    layout->addSpacing(8);
    layout->addLayout(buttonRow);

    // OK is preferred, then Yes. A Yes|No box therefore defaults to Yes, and an Abort|Retry box
    // falls back to any push button below.
    for (const char* name : {"OK", "Yes"}) {
        if (auto* button = findChild<QPushButton*>(QString::fromLatin1(name))) {
            m_defaultButton = button;
            break;
        }
    }
    if (m_defaultButton == nullptr) {
        // With no OK or Yes button, any push button of the box becomes the default; with no
        // buttons at all, none does.
        m_defaultButton = findChild<QPushButton*>();
    }
    if (m_defaultButton != nullptr) {
        m_defaultButton->setDefault(true);
        m_defaultButton->setFocus();
    }

    // Called last, once the layout exists, so sizing uses the finished widget tree.
    setMessageText(text);
}

QString MessageForm::defaultCaption(MsgDlgType kind) {
    switch (kind) {
        case MsgDlgType::Warning:
            return QStringLiteral("警告");
        case MsgDlgType::Error:
            return QStringLiteral("错误");
        case MsgDlgType::Information:
            return QStringLiteral("提示");
        case MsgDlgType::Confirmation:
            return QStringLiteral("信息");
        case MsgDlgType::Custom:
            break;
    }
    // Custom, and any value outside the listed cases, uses the application title.
    return QString::fromUtf8(kApplicationTitle);
}

void MessageForm::setPlacement(int top, int left) {
    // A negative value leaves that axis centred; place() reads these values.
    m_top = top;
    m_left = left;
}

MsgResult MessageForm::execModal() {
    // Reset so that a reused box cannot return the result of its previous run.
    m_result = MsgResult::None;
    // Placed before exec() so the box opens where it belongs; showEvent places it again once it is
    // shown.
    place();
    exec();
    return m_result;
}

void MessageForm::done(int result) {
    // Buttons, reject(), closeOpenQuestion and the count-down all arrive here, so m_result always
    // holds the last code passed.
    m_result = static_cast<MsgResult>(result);
    QDialog::done(result);
}

void MessageForm::reject() {
    // Escape and the window's close button reach reject(). Mapping them to Cancel means a Yes/No
    // box answers Cancel, which the ask helpers count as "not Yes".
    done(static_cast<int>(MsgResult::Cancel));
}

QString MessageForm::buttonText(const QString& name) const {
    const auto* button = findChild<QPushButton*>(name);
    // Returns an empty string when no button has that name, such as "Help" on a box built without
    // Help.
    return button != nullptr ? button->text() : QString();
}

void MessageForm::setButtonText(const QString& name, const QString& text) {
    // An unknown name is ignored.
    if (auto* button = findChild<QPushButton*>(name)) {
        button->setText(text);
    }
}

void MessageForm::setDefaultButton(const QString& name) {
    auto* button = findChild<QPushButton*>(name);
    // An unknown name leaves the current default in place.
    if (button == nullptr) {
        return;
    }
    if (m_defaultButton != nullptr) {
        // The old default is cleared so that only one button answers Enter.
        m_defaultButton->setDefault(false);
    }
    m_defaultButton = button;
    m_defaultButton->setDefault(true);
    m_defaultButton->setFocus();
}

void MessageForm::addFooter(QWidget* footer) {
    // The constructor installed a QVBoxLayout, so the cast holds; the footer lands below the
    // button row.
    footer->setParent(this);
    static_cast<QVBoxLayout*>(layout())->addWidget(footer);
}

void MessageForm::setMessageText(const QString& text) {
    // Line ends are normalised before sizing, so the measured lines are the ones displayed.
    m_message->setText(normaliseLineEnds(text));
    sizeMessage();
}

// Sizes the text to its lines, wrapping only lines wider than half the screen and scrolling only
// text taller than the screen. It never shrinks, so a box whose text is rewritten (a count-down)
// keeps its place.
void MessageForm::sizeMessage() {
    const QScreen* screen = screenOf(this);
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Worked example: an available area of 1920x1040 gives maxWidth 960 and maxHeight 880. The
    // floors of 200 and 100 apply only on tiny screens.
    const int maxWidth = std::max(200, available.width() / kTextWidthDivisor);
    const int maxHeight = std::max(100, available.height() - kChromeHeight);
    // With an unbounded rect and no wrap flag, this measures the widest line of the text
    // unwrapped.
    const QRect natural = m_message->fontMetrics().boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX),
                                                                Qt::AlignLeft, m_message->text());
    // Adds 2 pixels of slack. A 300-pixel line gives a width of 302; a 1500-pixel line is capped
    // at 960 and wraps.
    const int width = std::min(natural.width() + 2, maxWidth);
    // The word-wrapped label's height at the chosen width.
    const int height = m_message->heightForWidth(width);
    QSize size(width, height);
    if (height > maxHeight) {
        const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        // When the text is too tall, the height is capped and the width grows by the scroll bar,
        // so the bar does not narrow the text. For example, height 1200 > 880 gives (960 + bar,
        // 880).
        size = QSize(width + scrollBar, maxHeight);
    }
    // setFixedSize also raises the minimum size, and each call expands from that minimum. A
    // count-down going from "10" to "9" therefore keeps its width.
    m_messageArea->setFixedSize(m_messageArea->minimumSize().expandedTo(size));
}

void MessageForm::place() {
    // adjustSize first, so width() and height() reflect the layout before centring.
    adjustSize();
    const QScreen* screen = screenOf(this);
    if (screen == nullptr) {
        return;
    }
    const QRect available = screen->availableGeometry();
    // Centred, then clamped to the area's top-left. A 2000-pixel-wide box on a 1920-pixel area
    // gives x = -40, which becomes 0, keeping the caption reachable.
    QPoint position = available.center() - QPoint(width() / 2, height() / 2);
    position.setX(std::max(position.x(), available.left()));
    position.setY(std::max(position.y(), available.top()));
    // An explicit coordinate replaces the centred one on its axis, without clamping.
    if (m_left >= 0) {
        position.setX(m_left);
    }
    if (m_top >= 0) {
        position.setY(m_top);
    }
    move(position);
}

void MessageForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Placed again after showing, when the wrapped text has its final size.
    place();
}

MsgResult showMessageBox(const QString& text, const QString& caption, MsgDlgType kind, MsgDlgButtons buttons,
                         int top, int left, QWidget* parent) {
    // A stack object: exec() runs a local event loop, and the box is destroyed when the function
    // returns.
    MessageForm box(text, kind, buttons, parent);
    if (!caption.isEmpty()) {
        box.setWindowTitle(caption);
    }
    box.setPlacement(top, left);
    return box.execModal();
}

void showInfo(const QString& text, const QString& caption, QWidget* parent) {
    // Passing -1, -1 keeps the box centred.
    showMessageBox(text, caption, MsgDlgType::Information, MsgDlgBtn::OK, -1, -1, parent);
}

void showWarning(const QString& text, const QString& caption, QWidget* parent) {
    showMessageBox(text, caption, MsgDlgType::Warning, MsgDlgBtn::OK, -1, -1, parent);
}

void showError(const QString& text, const QString& caption, QWidget* parent) {
    showMessageBox(text, caption, MsgDlgType::Error, MsgDlgBtn::OK, -1, -1, parent);
}

bool askYesNo(const QString& text, const QString& caption, QWidget* parent) {
    return showMessageBox(text, caption, MsgDlgType::Information, MsgDlgBtn::Yes | MsgDlgBtn::No, -1, -1,
                          parent) == MsgResult::Yes;
}

bool askYesNoWarning(const QString& text, const QString& caption, QWidget* parent) {
    return showMessageBox(text, caption, MsgDlgType::Warning, MsgDlgBtn::Yes | MsgDlgBtn::No, -1, -1,
                          parent) == MsgResult::Yes;
}

bool askYesNoWarningDefaultNo(const QString& text, const QString& caption, QWidget* parent) {
    // Built directly rather than through showMessageBox, because the default button must change
    // before exec().
    MessageForm box(text, MsgDlgType::Warning, MsgDlgBtn::Yes | MsgDlgBtn::No, parent);
    if (!caption.isEmpty()) {
        box.setWindowTitle(caption);
    }
    box.setDefaultButton(QStringLiteral("No"));
    return box.execModal() == MsgResult::Yes;
}

namespace {

// A MessageForm with the "do not show again" check box under its buttons.
class DontAskForm final : public MessageForm {
public:
    // The check box is added after the base constructor has built the layout; addFooter gives it
    // its parent.
    DontAskForm(const QString& text, MsgDlgType kind, MsgDlgButtons buttons, QWidget* parent)
        : MessageForm(text, kind, buttons, parent) {
        m_check = new QCheckBox(QString::fromUtf8(kDontShowText));
        m_check->setObjectName(QStringLiteral("DontShow"));
        addFooter(m_check);
    }
    // Read after execModal() returns, while the box still exists.
    bool checked() const { return m_check->isChecked(); }

private:
    QCheckBox* m_check = nullptr;
};

}  // namespace

bool showWithDontAsk(MsgDlgType kind, MsgDlgButtons buttons, const QString& caption, const QString& text,
                     bool* dontShow, QWidget* parent) {
    DontAskForm box(text, kind, buttons, parent);
    if (!caption.isEmpty()) {
        box.setWindowTitle(caption);
    }
    const MsgResult result = box.execModal();
    if (dontShow != nullptr) {
        *dontShow = box.checked();
    }
    // Any other result, including Cancel from Escape, returns false.
    return result == MsgResult::OK || result == MsgResult::Yes;
}

}  // namespace korvane
