#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

// Processes Qt events until `done()` holds, for at most `capMs` (the cap only bounds a failure;
// the wait ends on the event). Returns `done()`.
template <class Done>
bool processEventsUntil(Done&& done, int capMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < capMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}
