#pragma once

#include <functional>
#include <memory>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace korvane::testing {

// Runs `action` once on the next modal window, as soon as the event loop of its exec() shows
// it. Keep the returned object alive until the box has closed; it stops waiting when destroyed.
// `action` should end by closing the box, or the test waits for ever.
[[nodiscard]] inline std::unique_ptr<QTimer> whenModalShown(std::function<void(QWidget*)> action) {
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(10);
    QTimer* raw = timer.get();
    QObject::connect(raw, &QTimer::timeout, raw, [raw, action = std::move(action)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) {
            return;
        }
        raw->stop();
        action(modal);
    });
    timer->start();
    return timer;
}

// Clicks the button with this object name, as the user would. False when there is none.
inline bool clickButton(QWidget* box, const QString& name) {
    auto* button = box->findChild<QPushButton*>(name);
    if (button == nullptr) {
        return false;
    }
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

// How a test ends a box: a button by its object name, or "close" for the window's close button.
inline void finishBox(QWidget* box, const QString& how) {
    if (how == QLatin1String("close")) {
        box->close();
    } else if (!clickButton(box, how)) {
        box->close();  // a missing button fails the test's checks, never hangs it
    }
}

}  // namespace korvane::testing
