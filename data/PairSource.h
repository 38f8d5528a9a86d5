#pragma once

#include <string>
#include <vector>

#include "data/Matrix.h"

// Whatever holds the program's dataset as an input matrix and an output
// matrix with one row per pair: the training data editor. The windows that
// train or plot on the editor's data see it through this, not the editor.
class PairSource {
public:
    virtual TMatrix& InputMatrix() = 0;
    virtual TMatrix& OutputMatrix() = 0;
    // The names of the columns, inputs first, when the data came with them;
    // empty otherwise.
    virtual std::vector<std::string> ColumnTitles() const { return {}; }

protected:
    ~PairSource() = default;
};
