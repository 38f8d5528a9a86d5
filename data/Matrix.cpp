/*
 * TMatrix keeps rows x cols Extended values row-major in items_, where item (r, c) is at r * cols
 * + c. SetSize and Resize build new storage first and change rows_, cols_ and items_ only when
 * that succeeds. On failure they return false and the matrix is left as it was.
 */
#include "data/Matrix.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace {

// Allocates rows x cols zeros into storage; false when that is impossible.
bool allocateZeros(int rows, int cols, std::vector<Extended>& storage)
{
    if (rows < 0 || cols < 0)
        return false;
    try {
        // The count is multiplied in size_t so that it cannot overflow int. Both failures leave
        // storage untouched.
        std::vector<Extended> items(std::size_t(rows) * std::size_t(cols), 0.0L);
        storage.swap(items);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

}  // namespace

TMatrix::TMatrix(int rows, int cols)
{
    SetSize(rows, cols);
}

bool TMatrix::SetSize(int rows, int cols)
{
    // When the size is unchanged, the old values stay and are not zeroed.
    if (rows == rows_ && cols == cols_)
        return true;
    if (!allocateZeros(rows, cols, items_))
        return false;
    rows_ = rows;
    cols_ = cols;
    return true;
}

bool TMatrix::Resize(int rows, int cols)
{
    if (rows == rows_ && cols == cols_)
        return true;
    std::vector<Extended> items;
    if (!allocateZeros(rows, cols, items))
        return false;
    // Going from 3x4 to 2x5 keeps the top-left 2x4 block, and the fifth column is zero.
    int keptRows = std::min(rows, rows_);
    int keptCols = std::min(cols, cols_);
    for (int r = 0; r < keptRows; ++r)
        for (int c = 0; c < keptCols; ++c)
            items[std::size_t(r) * std::size_t(cols) + std::size_t(c)] = GetItem(r, c);
    items_.swap(items);
    rows_ = rows;
    cols_ = cols;
    return true;
}

void TMatrix::Fill(Extended value)
{
    std::fill(items_.begin(), items_.end(), value);
}

void TMatrix::Scale(Extended factor)
{
    for (Extended& item : items_)
        item *= factor;
}

bool TMatrix::Assign(const TMatrix& source)
{
    if (&source == this)
        return true;
    if (!SetSize(source.rows_, source.cols_))
        return false;
    // The copy is only reached once SetSize has made items_ as long as source's.
    std::copy(source.items_.begin(), source.items_.end(), items_.begin());
    return true;
}
