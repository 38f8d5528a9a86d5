#pragma once

#include <functional>
#include <memory>

#include <QUndoCommand>

#include "engine/Network.h"

// One change of the network on the undo stack. It holds the network of the
// other side of the change: undo and redo each swap it with the current one,
// so a step keeps one network, not two.
class TNetworkChange : public QUndoCommand {
public:
    using Swap = std::function<void(std::unique_ptr<TNeuroNet>&)>;

    // other is the network before the change, which has already been made.
    TNetworkChange(const QString& name, std::unique_ptr<TNeuroNet> other, Swap swap);

    void undo() override;
    void redo() override;

private:
    std::unique_ptr<TNeuroNet> other_;
    Swap swap_;
    bool done_ = true;  // the change was made before the step was pushed
};
