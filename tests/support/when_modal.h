#pragma once
// For tests that run a real modal show: `inspect` gets the modal window once the show's event
// loop is up, and a window that never comes up is closed after a few seconds, so the test
// fails instead of hanging.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

inline void WhenModal(std::function<void(QWidget&)> inspect)
{
    static int calls = 0;
    const int call = ++calls;
    QTimer::singleShot(0, [inspect] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        inspect(*modal);
    });
    // Only the latest call's guard acts, so a stale one never closes a later test's window.
    QTimer::singleShot(5000, [call] {
        QWidget* modal = QApplication::activeModalWidget();
        if (call == calls && modal) {
            ADD_FAILURE() << "modal window left open: " << modal->objectName().toStdString();
            // Hidden rather than closed: some windows refuse a close from outside.
            modal->hide();
        }
    });
}
