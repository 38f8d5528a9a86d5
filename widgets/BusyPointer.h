#pragma once

#include <QGuiApplication>

// The busy pointer for as long as it lives, when asked for: a computation on
// the window's thread that may take seconds shows at least that it is working.
class BusyPointer {
public:
    explicit BusyPointer(bool on = true) : on_(on)
    {
        if (on_)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyPointer()
    {
        if (on_)
            QGuiApplication::restoreOverrideCursor();
    }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    bool on_;
};
