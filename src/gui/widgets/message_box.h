#pragma once

#include <QDialog>
#include <QFlags>
#include <QString>

class QLabel;
class QPushButton;
class QScrollArea;

namespace korvane {

// The kinds of message box; each brings its caption (used when the caller gives none) and icon.
enum class MsgDlgType {
    Warning,       // "警告", exclamation
    Error,         // "错误", stop
    Information,   // "提示", information
    Confirmation,  // "信息", question
    Custom,        // the application's title, no icon
};

// The buttons a box can carry. They always appear in this order, whatever order they are named in.
enum class MsgDlgBtn : unsigned {
    Yes = 1u << 0,
    No = 1u << 1,
    OK = 1u << 2,
    Cancel = 1u << 3,
    Abort = 1u << 4,
    Retry = 1u << 5,
    Ignore = 1u << 6,
    All = 1u << 7,
    NoToAll = 1u << 8,
    YesToAll = 1u << 9,
    Help = 1u << 10,
};
Q_DECLARE_FLAGS(MsgDlgButtons, MsgDlgBtn)
Q_DECLARE_OPERATORS_FOR_FLAGS(MsgDlgButtons)

// What a box answers. A box closed with its window's close button (or Escape) answers Cancel,
// whatever buttons it has; Help does not close the box and has no result of its own.
enum class MsgResult : int {
    None = 0,
    OK = 1,
    Cancel = 2,
    Abort = 3,
    Retry = 4,
    Ignore = 5,
    Yes = 6,
    No = 7,
    All = 8,
    NoToAll = 9,
    YesToAll = 10,
};

// The modal message box: an icon (object name "Image"), the text (a label named "Message") and
// the buttons in a centred row under it, each button named after its MsgDlgBtn ("Yes", "NoToAll").
// The text is shown as plain text, never as markup.
class MessageForm : public QDialog {
    Q_OBJECT

public:
    MessageForm(const QString& text, MsgDlgType kind, MsgDlgButtons buttons, QWidget* parent = nullptr);

    // Places the box at left/top (each only when >= 0); otherwise it is centred on the screen.
    void setPlacement(int top, int left);

    // Shows the box modally and returns the result it closed with.
    MsgResult execModal();
    MsgResult modalResult() const { return m_result; }

    // The caption of the button with this object name; empty when the box has no such button.
    QString buttonText(const QString& name) const;
    void setButtonText(const QString& name, const QString& text);
    // Makes the button with this object name the one Enter presses (OK or Yes unless told).
    void setDefaultButton(const QString& name);

    // The caption a kind uses when the caller gives none.
    static QString defaultCaption(MsgDlgType kind);

    void done(int result) override;
    void reject() override;

protected:
    // Adds a row under the buttons (the "do not show again" check box, the count-down).
    void addFooter(QWidget* footer);
    // Sets the message text, keeping the box's placement rules.
    void setMessageText(const QString& text);
    // Places the box again once its layout has its final size (word-wrapped text may grow).
    void showEvent(QShowEvent* event) override;

private:
    void sizeMessage();
    void place();

    QScrollArea* m_messageArea = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_defaultButton = nullptr;
    MsgResult m_result = MsgResult::None;
    int m_top = -1;
    int m_left = -1;
};

// Shows a modal box and returns its result. An empty caption uses the kind's caption; top or
// left >= 0 place the box there, otherwise it is centred on the screen.
MsgResult showMessageBox(const QString& text, const QString& caption, MsgDlgType kind, MsgDlgButtons buttons,
                         int top = -1, int left = -1, QWidget* parent = nullptr);

// Boxes of their kind with the OK button.
void showInfo(const QString& text, const QString& caption = QString(), QWidget* parent = nullptr);
void showWarning(const QString& text, const QString& caption = QString(), QWidget* parent = nullptr);
void showError(const QString& text, const QString& caption = QString(), QWidget* parent = nullptr);

// Yes/No questions (information and warning boxes). True only when the user chose Yes; closing
// the box any other way answers false.
bool askYesNo(const QString& text, const QString& caption = QString(), QWidget* parent = nullptr);
bool askYesNoWarning(const QString& text, const QString& caption = QString(), QWidget* parent = nullptr);
// A warning question before something is destroyed or a costly job starts: No is the button
// Enter presses.
bool askYesNoWarningDefaultNo(const QString& text, const QString& caption = QString(),
                              QWidget* parent = nullptr);

// A box with the check box "不再显示此对话框。" (object name "DontShow"). True when the user
// chose OK or Yes. The check box's state is stored in *dontShow (when given) however the box
// was closed.
bool showWithDontAsk(MsgDlgType kind, MsgDlgButtons buttons, const QString& caption, const QString& text,
                     bool* dontShow, QWidget* parent = nullptr);

// The check box text of the boxes that can be silenced.
inline constexpr const char* kDontShowText = "不再显示此对话框。";

}  // namespace korvane
