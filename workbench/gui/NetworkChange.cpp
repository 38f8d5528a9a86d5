#include "workbench/gui/NetworkChange.h"

#include <utility>

TNetworkChange::TNetworkChange(const QString& name, std::unique_ptr<TNeuroNet> other, Swap swap)
    : QUndoCommand(name), other_(std::move(other)), swap_(std::move(swap))
{
}

void TNetworkChange::undo()
{
    swap_(other_);
    done_ = false;
}

void TNetworkChange::redo()
{
    // QUndoStack::push calls redo at once; the change itself is made already.
    if (std::exchange(done_, true))
        return;
    swap_(other_);
}
