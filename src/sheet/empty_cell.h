// Whether a cell shows anything: a cell is empty when drawing it leaves the
// screen as it was, every pixel wholly transparent or of the colour its
// graphic leaves out (black until a transparent colour is picked).
#pragma once

// Cell index of the cell array.
bool cellIsEmpty(int index);
