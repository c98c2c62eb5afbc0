#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>

namespace corvane::testing {

// Turns the event loop a number of times, each turn polling every socket notifier once, as the loop
// of a modal box would. No time is waited on.
inline void TurnEventLoop(int turns = 20) {
    QEventLoop loop;
    QTimer timer;
    int left = turns;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (--left == 0) {
            loop.quit();
        }
    });
    timer.start(0);
    loop.exec();
}

}  // namespace corvane::testing
