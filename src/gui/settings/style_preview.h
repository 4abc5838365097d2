#pragma once

// A small sample window drawn in a visual style other than the application's, so the user
// sees a style before choosing it.

#include <memory>

#include <QString>
#include <QWidget>

class QStyle;

namespace korvane {

class StylePreview : public QWidget {
    Q_OBJECT

public:
    // `caption` is the sample window's title.
    explicit StylePreview(const QString& caption, QWidget* parent = nullptr);
    ~StylePreview() override;

    // Draws the sample in the Qt style `name` (see QStyleFactory::keys()). False, and nothing
    // changes, for a name that is no style.
    bool setPreviewStyle(const QString& name);
    QString previewStyle() const { return m_name; }

private:
    std::unique_ptr<QStyle> m_style;
    QString m_name;
};

// Makes the Qt style `name` the whole application's, with its own palette. False, and nothing
// changes, for a name that is no style (such as an empty one).
bool applyApplicationStyle(const QString& name);

}  // namespace korvane
