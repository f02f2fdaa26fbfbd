// Shared set-up of the tests that run against the development server: its development token, a
// live portal signed in over a real care client (signed_in_session.h), and a window that shows one
// widget offscreen.
#pragma once

#include "fakes/signed_in_session.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace corvane::testing {

// A window holding one widget, shown under the offscreen platform.
struct TestWindow {
    QWidget window;
    explicit TestWindow(QWidget *content, QSize size = {1000, 720})
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    template<typename T>
    T *find(const QString &key) const
    {
        return window.findChild<T *>(key);
    }
};

} // namespace corvane::testing
