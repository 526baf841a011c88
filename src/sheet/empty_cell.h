// Whether a cell shows anything: a cell is empty when drawing it leaves the
// screen as it was, every pixel wholly transparent or, when drawn with the
// transparent colour left out, of that colour (black until one is picked).
#pragma once

// Cell index of the cell array; keyed: drawn with the transparent colour left out.
bool cellIsEmpty(int index, bool keyed);
